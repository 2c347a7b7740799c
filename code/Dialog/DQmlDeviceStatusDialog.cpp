#include "DQmlDeviceStatusDialog.h"

#include <QDebug>

DQmlDeviceStatusDialog::DQmlDeviceStatusDialog(QObject* parent)
    : QObject(parent)
{
    m_pollTimer.setInterval(10000);
    m_pollTimer.setSingleShot(true);
}

DQmlDeviceStatusDialog::~DQmlDeviceStatusDialog() { close(); }

bool DQmlDeviceStatusDialog::doModal(QList<DeviceStatusInterfaceObject*>& devices)
{
    qDebug() << "Device Status Dialog DoModal called.";
    m_devices = devices;
    return true;
}

void DQmlDeviceStatusDialog::close()
{
    m_pollTimer.stop();
    m_devices.clear();
}
