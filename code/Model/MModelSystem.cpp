// The system commands that the QML scene reaches through the bridge: dialogs, exit and the dashboard.
#include "MModel.h"

#include "DQmlMessageDialog.h"
#include "DeviceStatusInterfaceObject.h"
#include "HChassis.h"
#include "HRoot.h"
#include "IInterface.h"
#include "MProject.h"
#include "MQmlInterface.h"
#include "PKVEXProtocol.h"

#include <QNetworkInterface>
#include <QQmlContext>

namespace {
QList<QHostAddress> platformAddresses() { return QNetworkInterface::allAddresses(); }
QList<QHostAddress> (*s_addressProvider)() = platformAddresses;
} // namespace

void MModel::setAddressListProvider(QList<QHostAddress> (*provider)())
{
    s_addressProvider = provider ? provider : platformAddresses;
}

bool MModel::systemSettings(QString text)
{
    // The first key that the menu text begins with decides; the order is fixed.
    if (text.startsWith(tr("IP Address")))
        return networkAddressDialog(text);
    if (text.startsWith(tr("Network Status")))
        return networkStatusDialog(text);
    if (text.startsWith(tr("Project Information")))
        return projectInfoDialog(text);
    if (text.startsWith(tr("About")))
        return systemAbout(text);
    if (text.startsWith(tr("Receive")))
        return receivePanel();
    if (text.startsWith(tr("Exit")))
        return systemSettingsExit();
    if (text.startsWith(tr("Device Status")))
        return displayDeviceStatusDashboard(text);
    return false;
}

bool MModel::runMessageDialog(const QString& path, const QString& title, const QString& text, const QString& button)
{
    DQmlMessageDialog dialog;
    dialog.setPath(path);
    dialog.setButton(button);
    dialog.setContext(m_context);
    dialog.setTitle(title);
    dialog.setText(text);
    return dialog.doModal();
}

bool MModel::networkAddressDialog(QString text)
{
    return runMessageDialog("qrc:/qml/objects/QmlMessageDialog.qml", text, getNetworkAddressString(), tr("OK"));
}

bool MModel::networkStatusDialog(QString text)
{
    return runMessageDialog("qrc:/qml/objects/QmlMessageDialog.qml", text, getNetworkStatusString(), tr("OK"));
}

bool MModel::projectInfoDialog(QString text)
{
    if (!m_project)
        return false;
    return runMessageDialog("qrc:/qml/objects/QmlMessageDialog.qml", text, m_project->getDialogString(), tr("OK"));
}

bool MModel::systemAbout(QString text)
{
    return runMessageDialog("qrc:/qml/objects/QmlAboutDialog.qml", text, getVersionString(), QString());
}

bool MModel::systemSettingsExit()
{
    if (!m_userInterface)
        return true;
    // The open design's PIN guards the exit; with nothing open there is none.
    if (!m_project || m_project->getExitPIN().isEmpty())
        m_userInterface->exitApplication();
    else
        emit m_userInterface->showExitPasscodeDialog();
    return true;
}

bool MModel::displayDeviceStatusDashboard(QString text)
{
    Q_UNUSED(text)
    populateDeviceStatusArrayList();
    if (m_context)
        m_context->setContextProperty("deviceStatusController", &m_deviceStatusDialog);
    m_deviceStatusDialog.setPath("qrc:/qml/objects/deviceStatusObjects/QmlDeviceStatusRootView.qml");
    m_deviceStatusDialog.setContext(m_context);
    return m_deviceStatusDialog.doModal(m_deviceStatusList);
}

void MModel::clearProxySettings()
{
    HChassis::clearProxySettings();
    // The dialog otherwise works its text out from the open design, and the hold would leave no sign. The
    // sign lasts until going online writes the settings again (the amplifier's proxy decision).
    m_proxyCleared = true;
}

QString MModel::getProxyInfo() const
{
    return m_proxyCleared && HChassis::proxySettingsCleared() ? HChassis::clearedProxyInfo()
                                                             : HChassis::proxyInfo(m_root);
}

QString MModel::getProxyType() const
{
    return m_proxyCleared && HChassis::proxySettingsCleared() ? HChassis::clearedProxyType()
                                                             : HChassis::proxyType(m_root);
}

QString MModel::getNetworkAddressString() const
{
    const QList<QHostAddress> addresses = s_addressProvider();
    if (addresses.isEmpty())
        return "No network interfaces found.";
    QString result;
    for (const QHostAddress& address : addresses) {
        const QString text = address.toString();
        if (text.contains(':') || text.startsWith("127.0.0"))
            continue;
        result += text + "\n";
    }
    return result.isEmpty() ? QString("No network connection detected.") : result;
}

QString MModel::getNetworkStatusString() const
{
    QString result;
    QList<HNode*> nodes;
    if (m_root && m_root->getNodeList("Chassis", &nodes)) {
        for (HNode* node : std::as_const(nodes)) {
            auto* chassis = qobject_cast<HChassis*>(node);
            if (chassis && chassis->getInterface())
                result += chassis->getLabel() + chassis->getInterface()->getStatusLabel() + "\n\n";
        }
    }
    return result.isEmpty() ? tr("No network information available.") : result;
}

QString MModel::getVersionString()
{
    return tr("Version 3.1.18.0\n\n"
              "Copyright (c) 2026 Quorvan Professional.\n"
              "All rights reserved.");
}

void MModel::populateDeviceStatusArrayList()
{
    m_deviceStatusList.clear();
    QList<HNode*> nodes;
    if (!m_root || !m_root->getNodeListForHealthDashBoard(&nodes))
        return;
    for (HNode* node : std::as_const(nodes)) {
        auto* chassis = qobject_cast<HChassis*>(node);
        if (!chassis)
            continue;
        // A KVEX amplifier is listed with its dashboard protocol; one whose protocol is not made yet (its node
        // never completed) is left out.
        PProtocol* protocol = chassis->isKvexChassis() ? chassis->getKVEXProtocol() : chassis->getProtocol();
        if (chassis->isKvexChassis() && !protocol)
            continue;
        const QString type = chassis->isKvexChassis() ? QStringLiteral("KVEX") : chassis->getPlatform();
        // The tool bar asks for this list each time it is built: one record per chassis, kept as its child.
        auto* device = chassis->findChild<DeviceStatusInterfaceObject*>(QString(), Qt::FindDirectChildrenOnly);
        if (!device)
            device = new DeviceStatusInterfaceObject(chassis);
        device->setDeviceType(type);
        device->setProtocol(protocol);
        device->setDisplayTitle(chassis->getLabel());
        device->setIpAddress(chassis->getIPAddress());
        m_deviceStatusList.append(device);
    }
}

void MModel::closeDeviceStatusDashboard()
{
    // The dashboard's records are children of the chassis: nothing may refer to them once the chassis go.
    m_deviceStatusDialog.close();
    m_deviceStatusList.clear();
}

bool MModel::shouldDisplayDeviceStatusDashboard()
{
    populateDeviceStatusArrayList();
    return !m_deviceStatusList.isEmpty();
}
