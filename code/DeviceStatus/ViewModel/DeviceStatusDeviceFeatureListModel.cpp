/*
 * Maps one device's sorted display items to list rows and named roles, asking the device for the
 * list again on each call. The device is held by a weak pointer, so once it is deleted the model
 * reports no rows and empty values. A change in the device's rows raises no signal here; views
 * learn of it when the device is set again, even if it is the same one.
 */
#include "DeviceStatusDeviceFeatureListModel.h"

#include "DeviceStatusInterfaceObject.h"

DeviceStatusDeviceFeatureListModel::DeviceStatusDeviceFeatureListModel(QObject* parent) : QAbstractListModel(parent)
{
}

void DeviceStatusDeviceFeatureListModel::setDeviceStatusInterfaceObject(const DeviceStatusInterfaceObject* device)
{
    beginResetModel();
    m_device = device;
    endResetModel();
}

int DeviceStatusDeviceFeatureListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_device)
        return 0;
    return int(m_device->getSortedDisplayItemList().size());
}

QVariant DeviceStatusDeviceFeatureListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_device)
        return {};
    const auto rows = m_device->getSortedDisplayItemList();
    // The list may have shrunk since the view took its index, so the row is checked against the
    // list just read.
    if (index.row() < 0 || index.row() >= rows.size())
        return {};
    const DeviceStatusInterfaceFeatureDisplayObject* row = rows.at(index.row());
    switch (role) {
    case DisplayTypeRole: return row->getItemDisplayType();
    case DisplayNameRole: return row->displayName;
    case DisplayValueRole: return row->displayValue;
    case IndicatorColorRole: return row->getIndicatorColorValue();
    case ErrorCodeRole: return row->errorCode;
    case ErrorDisplayValueRole: return row->errorDisplayValue;
    default: return {};
    }
}

QHash<int, QByteArray> DeviceStatusDeviceFeatureListModel::roleNames() const
{
    return {{DisplayTypeRole, "displayType"},     {DisplayNameRole, "displayName"},
            {DisplayValueRole, "displayValue"},   {IndicatorColorRole, "indicatorColor"},
            {ErrorCodeRole, "errorCode"},         {ErrorDisplayValueRole, "errorDisplayValue"}};
}
