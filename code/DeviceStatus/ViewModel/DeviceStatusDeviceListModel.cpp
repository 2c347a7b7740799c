/*
 * Presents the dashboard's devices as rows and gives each row a nested model of that device's
 * display items. A new list arrives through setDeviceStatusInterfaceObjectList, which rebuilds
 * both parallel lists inside one model reset; data then asks the device itself, so no values are
 * cached. Devices are held weakly: one deleted between resets keeps its row but yields empty
 * values. An entry must have the same position in m_devices and m_featureModels, since data looks
 * up the nested model by row.
 */
#include "DeviceStatusDeviceListModel.h"

#include "DeviceStatusDeviceFeatureListModel.h"
#include "DeviceStatusInterfaceObject.h"

DeviceStatusDeviceListModel::DeviceStatusDeviceListModel(QObject* parent) : QAbstractListModel(parent) {}

int DeviceStatusDeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant DeviceStatusDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_devices.size())
        return {};
    DeviceStatusInterfaceObject* device = m_devices.at(index.row());
    if (!device)
        return {};
    switch (role) {
    case DisplayTitleRole: return device->getDisplayTitle();
    case NetworkStateRole: return device->getDeviceConnectionStatusForUI();
    case EnumNetworkStateRole: return device->getDeviceStatus();
    case IsExpandedRole: return device->isExpanded();
    case ChildModelRole:
        // The cast hands QML a plain QObject pointer; a row without a nested model yields null.
        return QVariant::fromValue(static_cast<QObject*>(m_featureModels.value(index.row()).data()));
    case EnumDeviceTypeRole: return device->getDeviceType();
    case IpAddressRole: return device->getIpAddress();
    case StatusMessageRole: return device->getDeviceConnectionStatusForSplitViewUI();
    case DeviceStatusImageForSplitViewRole: return device->getDeviceConnectionStatusImagePath();
    case ObjectRole: return QVariant::fromValue(device);
    case NetworkStatusColorRole: return device->getPieChartColorForCurrentDeviceStatus();
    case SecondaryTextRole:
        // An array with three modules reads "Module Count: 3"; an array with a count of zero, or a
        // device of another type, gives an empty text.
        if (device->getDeviceType() == DeviceStatusInterfaceObject::LoudspeakerArray && device->getModuleCount() > 0)
            return QStringLiteral("Module Count: %1").arg(device->getModuleCount());
        return QString();
    default: return {};
    }
}

QHash<int, QByteArray> DeviceStatusDeviceListModel::roleNames() const
{
    return {{DisplayTitleRole, "displayTitle"},
            {NetworkStateRole, "networkState"},
            {EnumNetworkStateRole, "enumNetworkState"},
            {IsExpandedRole, "isExpanded"},
            {ChildModelRole, "childModel"},
            {EnumDeviceTypeRole, "enumDeviceType"},
            {IpAddressRole, "ipAddress"},
            {StatusMessageRole, "statusMessage"},
            {DeviceStatusImageForSplitViewRole, "deviceStatusImageForSplitView"},
            {ObjectRole, "object"},
            {NetworkStatusColorRole, "networkStatusColor"},
            {SecondaryTextRole, "secondaryText"}};
}

void DeviceStatusDeviceListModel::setDeviceStatusInterfaceObjectList(const QList<DeviceStatusInterfaceObject*>& list,
                                                                     bool reset)
{
    if (!reset)
        return;
    beginResetModel();
    m_devices.clear();
    for (DeviceStatusInterfaceObject* device : list)
        m_devices.append(device);
    // Done before the reset ends, so views that read the rows again find the matching nested
    // models.
    updateDeviceFeatureModelList();
    endResetModel();
}

void DeviceStatusDeviceListModel::updateDeviceFeatureModelList()
{
    m_featureModels.clear();
    for (const QPointer<DeviceStatusInterfaceObject>& device : std::as_const(m_devices)) {
        if (!device) {
            // A null entry holds the place of a deleted device and keeps later rows aligned with
            // m_devices.
            m_featureModels.append(nullptr);
            continue;
        }
        // The model made at an earlier rebuild is a child of the device, so it is found here and
        // used again; it also goes when the device goes.
        auto* model =
            device->findChild<DeviceStatusDeviceFeatureListModel*>(QString(), Qt::FindDirectChildrenOnly);
        if (!model)
            model = new DeviceStatusDeviceFeatureListModel(device);
        model->setDeviceStatusInterfaceObject(device);
        m_featureModels.append(model);
    }
}

void DeviceStatusDeviceListModel::updateCollapsePropertyForIndex(const QModelIndex& index)
{
    // An index of the proxy is refused here; it has to be mapped to this model first.
    if (!index.isValid() || index.model() != this || index.row() >= m_devices.size())
        return;
    DeviceStatusInterfaceObject* device = m_devices.at(index.row());
    if (!device)
        return;
    device->setExpanded(!device->isExpanded());
    // An empty role list tells views that any role may have changed.
    emit dataChanged(index, index, {});
}
