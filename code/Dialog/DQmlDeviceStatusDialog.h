#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class DeviceStatusInterfaceObject;
class QQmlContext;

// Controller of the device-status dashboard: builds its list model from the model's device list and opens
// the dashboard's QML view without waiting for it to close.
class DQmlDeviceStatusDialog : public QObject
{
    Q_OBJECT
public:
    explicit DQmlDeviceStatusDialog(QObject* parent = nullptr);
    ~DQmlDeviceStatusDialog() override;

    void setPath(const QString& path) { m_path = path; }
    void setContext(QQmlContext* context) { m_context = context; }
    bool doModal(QList<DeviceStatusInterfaceObject*>& devices);
    // Closes an open dashboard; nothing when none is open.
    void close();

private:
    QString m_path;
    QQmlContext* m_context = nullptr;
    QList<DeviceStatusInterfaceObject*> m_devices;
    QTimer m_pollTimer;
};
