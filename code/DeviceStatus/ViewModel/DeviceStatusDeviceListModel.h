#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class DeviceStatusDeviceFeatureListModel;
class DeviceStatusInterfaceObject;

// The dashboard's devices, one row each, with the device's state texts and
// its row model ("childModel"). The devices are not owned. Each device has
// one row model for its whole life (a child of the device), reset in place at
// every rebuild, so views never hold a model that has gone.
class DeviceStatusDeviceListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        DisplayTitleRole = Qt::UserRole + 1,
        NetworkStateRole,
        EnumNetworkStateRole,
        IsExpandedRole,
        ChildModelRole,
        EnumDeviceTypeRole,
        IpAddressRole,
        StatusMessageRole,
        DeviceStatusImageForSplitViewRole,
        ObjectRole,
        NetworkStatusColorRole,
        SecondaryTextRole
    };

    explicit DeviceStatusDeviceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Shows these devices (with reset: inside a model reset).
    void setDeviceStatusInterfaceObjectList(const QList<DeviceStatusInterfaceObject*>& list, bool reset);
    /// Points each device's row model at its device again.
    void updateDeviceFeatureModelList();
    /// Folds or unfolds the device's card.
    void updateCollapsePropertyForIndex(const QModelIndex& index);

private:
    QList<QPointer<DeviceStatusInterfaceObject>> m_devices;
    QList<QPointer<DeviceStatusDeviceFeatureListModel>> m_featureModels;
};
