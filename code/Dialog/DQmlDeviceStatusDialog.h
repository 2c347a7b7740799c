#pragma once

#include "DeviceStatusDeviceListModel.h"
#include "DeviceStatusProxyListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class DeviceStatusInterfaceObject;
class QQmlContext;

// Controller of the device-status dashboard. It opens the dashboard's QML
// view over the scene without waiting for it to close, starts one query cycle
// per device, keeps the list models and pie charts current as devices finish,
// polls every 10 s when the user's switch is on, reboots an array on request,
// and closes the view. Published to QML as "deviceStatusController".
class DQmlDeviceStatusDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString m_lastUpdatedTime READ getLastUpdatedTime NOTIFY lastUpdatedTimeChanged)
    Q_PROPERTY(bool m_isReloading READ getIsReloading NOTIFY isReloadingChanged)
    Q_PROPERTY(bool isRebootDialogOpen READ getIsRebootDialogOpen WRITE setIsRebootDialogOpen NOTIFY
                   isRebootDialogOpenChanged)

public:
    explicit DQmlDeviceStatusDialog(QObject* parent = nullptr);
    ~DQmlDeviceStatusDialog() override;

    void setPath(const QString& path) { m_qmlPath = path; }
    void setContext(QQmlContext* context) { m_qmlContext = context; }
    /// Shows the devices and starts their cycles; returns at once.
    bool doModal(QList<DeviceStatusInterfaceObject*>& devices);
    /// Closes an open dashboard (nothing when none is open).
    void close() { closeDeviceStatusDialog(); }

    QString getLastUpdatedTime() const { return m_lastUpdatedTime; }
    bool getIsReloading() const { return m_isReloading; }
    bool getIsRebootDialogOpen() const { return m_isRebootDialogOpen; }
    void setIsRebootDialogOpen(bool open);
    /// The view's root item while it is open.
    QObject* getRootItem() const { return m_rootItem; }
    DeviceStatusProxyListModel* getProxyModel() { return &m_proxyModel; }
    DeviceStatusDeviceListModel* getDeviceListModel() { return &m_deviceListModel; }
    const QTimer& getPollingTimer() const { return m_pollingTimer; }

    // --- seam (tests shorten the clock; production keeps the default) --
    /// Time from a completed refresh to the next one while polling is on (PollingIntervalMs).
    void setPollingInterval(int ms) { m_pollingTimer.setInterval(ms); }

    Q_INVOKABLE void closeDeviceStatusDialog();
    Q_INVOKABLE void refreshDataNow();
    Q_INVOKABLE void rebootDevice(DeviceStatusInterfaceObject* device);
    Q_INVOKABLE bool getCurrentPollingSwitchState();
    Q_INVOKABLE void setPollingSwitchState(bool on);

    static constexpr int PollingIntervalMs = 10000;
    /// How long after a reboot answer the dashboard asks every device again.
    static constexpr int RefreshAfterRebootMs = 6000;

signals:
    void lastUpdatedTimeChanged();
    void isReloadingChanged();
    void deviceListReloadingCompleted();
    void deviceRebootedSuccessfully();
    void deviceRebootingFailed();
    void isRebootDialogOpenChanged();

public slots:
    void onInterfaceObjectDataReady();
    void onDeviceRebooted(bool success);
    void onPollingTimerDispatch();

private:
    void initializeModel();
    void initializeUI();
    void populateChildItems();
    void finishRefresh();

    QPointer<QObject> m_rootItem;
    QString m_qmlPath;
    QQmlContext* m_qmlContext = nullptr; // not owned
    int m_finishedCount = 0;
    QList<QPointer<DeviceStatusInterfaceObject>> m_deviceList; // not owned
    DeviceStatusDeviceListModel m_deviceListModel;
    DeviceStatusProxyListModel m_proxyModel;
    QTimer m_pollingTimer;
    bool m_isRebootDialogOpen = false;
    QString m_lastUpdatedTime;
    bool m_isReloading = false;
    // The refresh after a reboot belongs to the open view: closing stops it.
    QTimer m_rebootRefreshTimer;
};
