#pragma once

#include <QList>
#include <QQmlListProperty>
#include <QSharedPointer>
#include <QSortFilterProxyModel>

#include "PieChartSliceData.h"

class DeviceStatusInterfaceObject;

// What the dashboard's views list: the devices of one family (arrays or
// amplifiers), most troubled first, and per family the pie-chart slices of
// the devices' states.
class DeviceStatusProxyListModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool isKVEXFound READ getIsKVEXFound NOTIFY isKVEXFoundChanged)
    Q_PROPERTY(bool isVRA60Found READ getIsVRA60Found NOTIFY isVRA60FoundChanged)
    Q_PROPERTY(QQmlListProperty<PieChartSliceData> kvexSlices READ getKVEXSlices NOTIFY sliceDataChanged)
    Q_PROPERTY(QQmlListProperty<PieChartSliceData> vra60Slices READ getVRA60Slices NOTIFY sliceDataChanged)

public:
    explicit DeviceStatusProxyListModel(QObject* parent = nullptr);
    ~DeviceStatusProxyListModel() override;

    bool getIsKVEXFound() const { return m_isKVEXFound; }
    bool getIsVRA60Found() const { return m_isVRA60Found; }
    QQmlListProperty<PieChartSliceData> getKVEXSlices();
    QQmlListProperty<PieChartSliceData> getVRA60Slices();
    QList<PieChartSliceData*> vra60Slices() const;
    QList<PieChartSliceData*> kvexSlices() const;

    Q_INVOKABLE void filterByVRA60(bool isSelected);
    Q_INVOKABLE void filterByKVEX(bool isSelected);
    /// Folds or unfolds the card at this proxy index.
    Q_INVOKABLE void updateCollapsePropertyForIndex(const QModelIndex& proxyIndex);
    Q_INVOKABLE QString getVRA60Count() const { return QString::number(m_vra60Count); }
    Q_INVOKABLE QString getKVEXCount() const { return QString::number(m_kvexCount); }

    /// A new device list: every card folds, the pie charts are filled, the source model is reset.
    void setDeviceStatusInterfaceObjectList(const QList<DeviceStatusInterfaceObject*>& list, bool reset);
    /// Filters and sorts again.
    void reloadList();

signals:
    void isVRA60FoundChanged();
    void isKVEXFoundChanged();
    void sliceDataChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void populateDataForPieChart(const QList<DeviceStatusInterfaceObject*>& list);
    static qsizetype vra60SlicesCount(QQmlListProperty<PieChartSliceData>* list);
    static PieChartSliceData* vra60SliceAt(QQmlListProperty<PieChartSliceData>* list, qsizetype index);
    static qsizetype kvexSlicesCount(QQmlListProperty<PieChartSliceData>* list);
    static PieChartSliceData* kvexSliceAt(QQmlListProperty<PieChartSliceData>* list, qsizetype index);

    bool m_filterVRA60 = false;
    bool m_filterKVEX = false;
    bool m_isKVEXFound = false;
    bool m_isVRA60Found = false;
    int m_vra60Count = 0;
    int m_kvexCount = 0;
    QList<QSharedPointer<PieChartSliceData>> m_vra60SliceList;
    QList<QSharedPointer<PieChartSliceData>> m_kvexSliceList;
    // The slices of the fill before: a view may still read them while it rebuilds its chart.
    QList<QSharedPointer<PieChartSliceData>> m_previousSlices;
};
