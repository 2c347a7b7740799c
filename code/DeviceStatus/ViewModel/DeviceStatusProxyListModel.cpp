/*
 * Filters the device rows to one family, orders them by state and groups the devices into
 * pie-chart slices by state text. A new list first folds the cards and fills the slices, then goes
 * to the source model, whose reset makes this proxy filter and sort anew. The charts count the
 * devices of both families whatever filter is on, because they are filled from the list and not
 * from the filtered rows. The slices are held here by shared pointers, and QML reads them through
 * list properties backed by the static functions.
 */
#include "DeviceStatusProxyListModel.h"

#include "DeviceStatusDeviceListModel.h"
#include "DeviceStatusInterfaceObject.h"

#include <QDebug>
#include <QMap>
#include <QQmlEngine>

namespace {

QSharedPointer<PieChartSliceData> newSlice(const QString& label, const QString& color)
{
    // With deleteLater, dropping the last reference inside a signal handler does not destroy the
    // slice at once.
    QSharedPointer<PieChartSliceData> slice(new PieChartSliceData, &QObject::deleteLater);
    // The views read the slices through a list property: the C++ side owns them.
    QQmlEngine::setObjectOwnership(slice.data(), QQmlEngine::CppOwnership);
    slice->setLabel(label);
    slice->setColor(color);
    // A slice is made for the first device with its label, so it starts at one.
    slice->setValue(1.0);
    return slice;
}

} // namespace

DeviceStatusProxyListModel::DeviceStatusProxyListModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // With a sort column set, and dynamic sorting on by default, rows are kept in the order of
    // lessThan without further calls.
    sort(0, Qt::AscendingOrder);
}

DeviceStatusProxyListModel::~DeviceStatusProxyListModel() = default;

// Both filters start off, so no row passes until filterByVRA60 or filterByKVEX is called with
// true. A device of any other type is left out under either filter.
bool DeviceStatusProxyListModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel() ? sourceModel()->index(sourceRow, 0, sourceParent) : QModelIndex();
    if (!index.isValid()) {
        qDebug() << "Invalid index at sourceRow:" << sourceRow;
        return false;
    }
    const int type = index.data(DeviceStatusDeviceListModel::EnumDeviceTypeRole).toInt();
    return (type == DeviceStatusInterfaceObject::LoudspeakerArray && m_filterVRA60) ||
           (type == DeviceStatusInterfaceObject::KvexAmplifier && m_filterKVEX);
}

// The lower state number comes first, so the order of the list rests on the numeric values of the
// device's status enum.
bool DeviceStatusProxyListModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return left.data(DeviceStatusDeviceListModel::EnumNetworkStateRole).toInt() <
           right.data(DeviceStatusDeviceListModel::EnumNetworkStateRole).toInt();
}

// Choosing one family switches the other off, so at most one is listed; passing false leaves the
// list empty.
void DeviceStatusProxyListModel::filterByVRA60(bool isSelected)
{
    m_filterKVEX = false;
    m_filterVRA60 = isSelected;
    reloadList();
}

void DeviceStatusProxyListModel::filterByKVEX(bool isSelected)
{
    m_filterVRA60 = false;
    m_filterKVEX = isSelected;
    reloadList();
}

void DeviceStatusProxyListModel::reloadList()
{
    // The reset drops the proxy's mapping, so rows are filtered and sorted from scratch.
    beginResetModel();
    endResetModel();
}

void DeviceStatusProxyListModel::updateCollapsePropertyForIndex(const QModelIndex& proxyIndex)
{
    auto* source = qobject_cast<DeviceStatusDeviceListModel*>(sourceModel());
    // mapToSource expects an index of this proxy, so any other is turned away first.
    if (!source || !proxyIndex.isValid() || proxyIndex.model() != this)
        return;
    source->updateCollapsePropertyForIndex(mapToSource(proxyIndex));
    emit dataChanged(proxyIndex, proxyIndex, {DeviceStatusDeviceListModel::IsExpandedRole});
}

void DeviceStatusProxyListModel::setDeviceStatusInterfaceObjectList(const QList<DeviceStatusInterfaceObject*>& list,
                                                                    bool reset)
{
    // Folded before the source resets, so the rebuilt rows already read as not expanded.
    for (DeviceStatusInterfaceObject* device : list) {
        if (device)
            device->setExpanded(false);
    }
    populateDataForPieChart(list);
    if (auto* source = qobject_cast<DeviceStatusDeviceListModel*>(sourceModel()))
        source->setDeviceStatusInterfaceObjectList(list, reset);
}

void DeviceStatusProxyListModel::populateDataForPieChart(const QList<DeviceStatusInterfaceObject*>& list)
{
    // The old flags are kept so that the two found signals go out only on a real change;
    // sliceDataChanged goes out at every fill.
    const bool vra60Before = m_isVRA60Found;
    const bool kvexBefore = m_isKVEXFound;
    m_isKVEXFound = false;
    m_isVRA60Found = false;
    m_vra60Count = 0;
    m_kvexCount = 0;
    // QMap orders by key, so the slices come out sorted by state text.
    QMap<QString, QSharedPointer<PieChartSliceData>> arrays;
    QMap<QString, QSharedPointer<PieChartSliceData>> amplifiers;
    for (DeviceStatusInterfaceObject* device : list) {
        if (!device)
            continue;
        QMap<QString, QSharedPointer<PieChartSliceData>>* map = nullptr;
        if (device->getDeviceType() == DeviceStatusInterfaceObject::LoudspeakerArray) {
            m_isVRA60Found = true;
            ++m_vra60Count;
            map = &arrays;
        } else if (device->getDeviceType() == DeviceStatusInterfaceObject::KvexAmplifier) {
            m_isKVEXFound = true;
            ++m_kvexCount;
            map = &amplifiers;
        } else {
            continue;
        }
        const QString label = device->getDeviceConnectionStatusForUI();
        if (map->contains(label)) {
            // Three devices with the same label give 1, then 2, then 3; the colour stays that of
            // the first.
            PieChartSliceData* slice = map->value(label).data();
            slice->setValue(int(slice->value()) + 1);
        } else {
            map->insert(label, newSlice(label, device->getPieChartColorForCurrentDeviceStatus()));
        }
    }
    // Kept one more fill: a chart being rebuilt may still hold the old slices.
    m_previousSlices = m_vra60SliceList + m_kvexSliceList;
    m_vra60SliceList = arrays.values();
    m_kvexSliceList = amplifiers.values();
    if (vra60Before != m_isVRA60Found)
        emit isVRA60FoundChanged();
    if (kvexBefore != m_isKVEXFound)
        emit isKVEXFoundChanged();
    // Sent after both slice lists are replaced, because a view may read them during the signal.
    emit sliceDataChanged();
}

// The raw pointers stay valid through the next fill, when m_previousSlices holds them, and may go
// at the one after.
QList<PieChartSliceData*> DeviceStatusProxyListModel::vra60Slices() const
{
    QList<PieChartSliceData*> result;
    for (const auto& slice : m_vra60SliceList)
        result.append(slice.data());
    return result;
}

QList<PieChartSliceData*> DeviceStatusProxyListModel::kvexSlices() const
{
    QList<PieChartSliceData*> result;
    for (const auto& slice : m_kvexSliceList)
        result.append(slice.data());
    return result;
}

QQmlListProperty<PieChartSliceData> DeviceStatusProxyListModel::getVRA60Slices()
{
    // Only the count and at functions are supplied, so QML can read the list but not append to it
    // or clear it.
    return {this, nullptr, &DeviceStatusProxyListModel::vra60SlicesCount, &DeviceStatusProxyListModel::vra60SliceAt};
}

QQmlListProperty<PieChartSliceData> DeviceStatusProxyListModel::getKVEXSlices()
{
    return {this, nullptr, &DeviceStatusProxyListModel::kvexSlicesCount, &DeviceStatusProxyListModel::kvexSliceAt};
}

qsizetype DeviceStatusProxyListModel::vra60SlicesCount(QQmlListProperty<PieChartSliceData>* list)
{
    auto* proxy = qobject_cast<DeviceStatusProxyListModel*>(list->object);
    return proxy ? proxy->m_vra60SliceList.size() : 0;
}

PieChartSliceData* DeviceStatusProxyListModel::vra60SliceAt(QQmlListProperty<PieChartSliceData>* list,
                                                            qsizetype index)
{
    auto* proxy = qobject_cast<DeviceStatusProxyListModel*>(list->object);
    // For an index out of range value() gives an empty shared pointer, so the result is null.
    return proxy ? proxy->m_vra60SliceList.value(index).data() : nullptr;
}

qsizetype DeviceStatusProxyListModel::kvexSlicesCount(QQmlListProperty<PieChartSliceData>* list)
{
    auto* proxy = qobject_cast<DeviceStatusProxyListModel*>(list->object);
    return proxy ? proxy->m_kvexSliceList.size() : 0;
}

PieChartSliceData* DeviceStatusProxyListModel::kvexSliceAt(QQmlListProperty<PieChartSliceData>* list,
                                                           qsizetype index)
{
    auto* proxy = qobject_cast<DeviceStatusProxyListModel*>(list->object);
    return proxy ? proxy->m_kvexSliceList.value(index).data() : nullptr;
}
