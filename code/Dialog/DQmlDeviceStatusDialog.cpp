/*
 * Runs the device status view: it loads the QML, starts a status cycle over the devices and
 * repeats it by timer while polling is on. populateChildItems starts a cycle, each device's ready
 * signal refreshes the models, and the last one leads to finishRefresh, which stamps the time and
 * arms the next poll. m_isReloading keeps cycles from overlapping, and an open reboot dialog holds
 * new ones back. closeDeviceStatusDialog stops it all; it also runs at destruction, at application
 * quit and before a second opening. Devices can vanish meanwhile, so list entries are checked for
 * null.
 */
#include "DQmlDeviceStatusDialog.h"

#include "DeviceStatusInterfaceObject.h"
#include "USettings.h"
#include "VModeManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>

namespace {
// The switch is stored under this exact text; with another text a saved choice would not be found
// and polling would fall back to off.
const char PollingSwitchKey[] = "healthDashboardollingEnabled";
} // namespace

DQmlDeviceStatusDialog::DQmlDeviceStatusDialog(QObject* parent) : QObject(parent)
{
    m_pollingTimer.setInterval(PollingIntervalMs);
    // Single shot: the wait is started anew when a cycle ends or is put off, so a slow cycle is
    // not overtaken by its own timer.
    m_pollingTimer.setSingleShot(true);
    connect(&m_pollingTimer, &QTimer::timeout, this, &DQmlDeviceStatusDialog::onPollingTimerDispatch);
    m_rebootRefreshTimer.setInterval(RefreshAfterRebootMs);
    m_rebootRefreshTimer.setSingleShot(true);
    connect(&m_rebootRefreshTimer, &QTimer::timeout, this, &DQmlDeviceStatusDialog::refreshDataNow);
}

DQmlDeviceStatusDialog::~DQmlDeviceStatusDialog()
{
    closeDeviceStatusDialog();
}

bool DQmlDeviceStatusDialog::doModal(QList<DeviceStatusInterfaceObject*>& devices)
{
    qDebug() << "Device Status Dialog DoModal called.";
    // A second press of the icon while the dashboard is shown opens no second view over it.
    if (m_rootItem)
        closeDeviceStatusDialog();
    m_deviceList.clear();
    for (DeviceStatusInterfaceObject* device : devices)
        m_deviceList.append(device);
    initializeModel();
    initializeUI();
    return true;
}

void DQmlDeviceStatusDialog::initializeModel()
{
    // Without devices there is no refresh here, though initializeUI still opens the view.
    if (m_deviceList.isEmpty())
        return;
    if (m_proxyModel.sourceModel() != &m_deviceListModel)
        m_proxyModel.setSourceModel(&m_deviceListModel);
    populateChildItems();
}

void DQmlDeviceStatusDialog::initializeUI()
{
    if (!m_qmlContext || !m_qmlContext->engine())
        return;
    // Set before the component is created, so its bindings find the model when they are first
    // evaluated.
    if (!m_deviceList.isEmpty())
        m_qmlContext->setContextProperty(QStringLiteral("deviceStatusListProxyModel"), &m_proxyModel);
    QQmlComponent component(m_qmlContext->engine(), QUrl(m_qmlPath));
    QObject* object = component.create(m_qmlContext);
    if (object) {
        object->setProperty("visible", true);
        // Laid on the canvas, it goes with the canvas; otherwise it is the controller's.
        VModeManager* modes = VModeManager::instance();
        object->setParent(modes->showModal(object) ? modes->getQMLCanvas() : this);
        m_rootItem = object;
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &DQmlDeviceStatusDialog::closeDeviceStatusDialog, Qt::UniqueConnection);
    }
    qDebug() << "component status" << component.status();
    if (component.status() == QQmlComponent::Error)
        qWarning() << "Error loading component:" << component.errorString();
}

void DQmlDeviceStatusDialog::populateChildItems()
{
    m_pollingTimer.stop();
    // A request during a running cycle or an open reboot dialog starts nothing. It is put off by
    // one polling interval if polling is on or the dialog is open; otherwise it is dropped, as the
    // running cycle already brings new data.
    if (!m_isReloading && !m_isRebootDialogOpen) {
        QList<DeviceStatusInterfaceObject*> devices;
        for (const auto& device : std::as_const(m_deviceList)) {
            if (device)
                devices.append(device);
        }
        // Raised before any device is asked, so a request arriving meanwhile cannot start a second
        // cycle.
        m_isReloading = true;
        emit isReloadingChanged();
        m_finishedCount = 0;
        for (DeviceStatusInterfaceObject* device : std::as_const(devices)) {
            device->fetchDataForInterfaceObject();
            connect(device, SIGNAL(interfaceObjectDataReady()), this, SLOT(onInterfaceObjectDataReady()));
            connect(device, SIGNAL(deviceRebooted(bool)), this, SLOT(onDeviceRebooted(bool)));
        }
        m_proxyModel.setDeviceStatusInterfaceObjectList(devices, true);
        // With nothing to ask, the refresh is complete at once rather than never.
        if (devices.isEmpty())
            finishRefresh();
        return;
    }
    if (getCurrentPollingSwitchState() || m_isRebootDialogOpen) {
        if (!m_pollingTimer.isActive())
            m_pollingTimer.start();
    }
}

void DQmlDeviceStatusDialog::refreshDataNow()
{
    qDebug() << "Device Status dialog ReloadData Requested";
    populateChildItems();
}

void DQmlDeviceStatusDialog::onPollingTimerDispatch()
{
    refreshDataNow();
}

void DQmlDeviceStatusDialog::onInterfaceObjectDataReady()
{
    ++m_finishedCount;
    QList<DeviceStatusInterfaceObject*> devices;
    for (const auto& device : std::as_const(m_deviceList)) {
        if (device)
            devices.append(device);
    }
    m_proxyModel.setDeviceStatusInterfaceObjectList(devices, true);
    // With three devices present throughout, the third report ends the cycle; the models were
    // already refreshed for the first two.
    if (m_finishedCount == devices.size())
        finishRefresh();
}

void DQmlDeviceStatusDialog::finishRefresh()
{
    qDebug() << "Fin!!!";
    m_lastUpdatedTime = QStringLiteral("Last updated at: ") +
                        QDateTime::currentDateTime().toString(QStringLiteral("dd MMM yyyy hh:mm AP"));
    // Cleared before the signals, so a listener that asks for another refresh is not refused.
    m_isReloading = false;
    emit lastUpdatedTimeChanged();
    emit isReloadingChanged();
    emit deviceListReloadingCompleted();
    if (getCurrentPollingSwitchState())
        m_pollingTimer.start();
}

void DQmlDeviceStatusDialog::rebootDevice(DeviceStatusInterfaceObject* device)
{
    if (device)
        device->rebootDevice();
}

void DQmlDeviceStatusDialog::onDeviceRebooted(bool success)
{
    if (success)
        emit deviceRebootedSuccessfully();
    else
        emit deviceRebootingFailed();
    // Started after a failure too. Another reboot result within the wait restarts the timer, so
    // several reboots lead to one refresh after the last. If the reboot dialog is still open then,
    // populateChildItems puts the refresh off.
    m_rebootRefreshTimer.start();
}

bool DQmlDeviceStatusDialog::getCurrentPollingSwitchState()
{
    return USettings::dashboardStore()->value(PollingSwitchKey, false).toBool();
}

void DQmlDeviceStatusDialog::setPollingSwitchState(bool on)
{
    USettings::dashboardStore()->setValue(PollingSwitchKey, on);
}

// Closing the reboot dialog starts no refresh by itself; one that was put off runs when the
// polling timer fires.
void DQmlDeviceStatusDialog::setIsRebootDialogOpen(bool open)
{
    if (m_isRebootDialogOpen == open)
        return;
    m_isRebootDialogOpen = open;
    emit isRebootDialogOpenChanged();
}

void DQmlDeviceStatusDialog::closeDeviceStatusDialog()
{
    // Also when the view could not be made: the devices' cycles still run and must stop.
    if (!m_rootItem && m_deviceList.isEmpty())
        return;
    // The devices are reached through this list, so they are stopped before it is cleared.
    for (const auto& device : std::as_const(m_deviceList)) {
        if (device) {
            device->cleanInterfaceObject();
            device->cancelRebootRequest();
        }
    }
    m_pollingTimer.stop();
    m_rebootRefreshTimer.stop();
    m_isReloading = false;
    m_finishedCount = 0;
    // Cuts only the connections from this object's own signals. The timers are the senders of
    // theirs, so those survive and the next opening can poll again.
    disconnect(this, nullptr, nullptr, nullptr);
    setIsRebootDialogOpen(false);
    if (QObject* root = m_rootItem) {
        m_rootItem = nullptr;
        // Deferred, so a close called from one of the view's own handlers can return before the
        // view is destroyed.
        root->deleteLater();
        // The mode manager is cleared only if it still points at this view, not if another object
        // has taken its place.
        if (VModeManager::instance()->getObject() == root)
            VModeManager::instance()->setObject(nullptr);
    }
    m_deviceList.clear();
    // The views are gone: the models show nothing until the next opening.
    m_proxyModel.setDeviceStatusInterfaceObjectList({}, true);
}
