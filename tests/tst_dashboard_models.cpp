// The dashboard's list models over hand-made device records: roles, family filter, order by state, folding
// cards, one row model per device, and the pie-chart slices per family.
#include "TestSupport.h"

#include "DeviceStatusDeviceFeatureListModel.h"
#include "DeviceStatusDeviceListModel.h"
#include "DeviceStatusInterfaceObject.h"
#include "DeviceStatusProxyListModel.h"

#include <QAbstractItemModelTester>

namespace {

using Device = DeviceStatusInterfaceObject;
using Row = DeviceStatusInterfaceFeatureDisplayObject;

// Devices as a chassis would hold them; each given a type, a title and a state.
struct Devices
{
    // Parent of the devices, which are deleted with it; list holds plain pointers to the same
    // objects. The tests declare Devices before Models, so the models are destroyed first, while
    // the devices they refer to still exist.
    QObject owner;
    QList<Device*> list;

    Device* add(const QString& type, const QString& title, int status)
    {
        auto* device = new Device(&owner);
        device->setDeviceType(type);
        device->setDisplayTitle(title);
        device->setIpAddress(QStringLiteral("127.0.0.1"));
        // Connecting is not reported, because a device that has had no status yet is expected to
        // count as Connecting already. The tests rely on this: the eight-state pie below must show
        // one Connecting slice although no such status was ever sent.
        if (status != Device::Connecting)
            device->processDeviceOverallStatus(status);
        list.append(device);
        return device;
    }
};

// Models wired as the dashboard wires them, each watched by a model tester.
struct Models
{
    DeviceStatusDeviceListModel source;
    DeviceStatusProxyListModel proxy;
    // The testers take the address of the models, so they must be declared after them. In QtTest
    // mode a broken model rule, such as rows that change without the matching signals, fails the
    // running test.
    QAbstractItemModelTester sourceTester{&source, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};

    // The constructor body runs after the member initialisers, so both testers already listen when
    // the proxy gets its source and the models fill up.
    Models() { proxy.setSourceModel(&source); }

    // Reads through the proxy, so the result shows the filter and the sort order together.
    QStringList titles() const
    {
        QStringList result;
        for (int i = 0; i < proxy.rowCount(); ++i)
            result << proxy.index(i, 0).data(DeviceStatusDeviceListModel::DisplayTitleRole).toString();
        return result;
    }
};

// Flattens each slice to label, value and colour, for example "Connected 2 #009944", so that one
// list comparison checks grouping, counts, colours and order.
QStringList slices(const QList<PieChartSliceData*>& list)
{
    QStringList result;
    for (const PieChartSliceData* slice : list)
        result << QStringLiteral("%1 %2 %3").arg(slice->label()).arg(slice->value()).arg(slice->color());
    return result;
}

} // namespace

class TestDashboardModels : public QObject
{
    Q_OBJECT

private slots:
    void familyFilterAndOrder()
    {
        Devices devices;
        devices.add("VRA60", "Left", Device::Connected);
        devices.add("KVEX", "Amp", Device::Standby);
        devices.add("VRA60", "Right", Device::FaultDetected);
        devices.add("VRA60", "Centre", Device::Connecting);
        Models models;
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        QCOMPARE(models.source.rowCount(), 4);
        QCOMPARE(models.proxy.rowCount(), 0); // no family chosen yet

        models.proxy.filterByVRA60(true);
        // Order by state: connecting, then fault, then connected. The devices were added as Left,
        // Right, Centre, and the alphabet would give Centre, Left, Right, so neither of those
        // orders could pass here.
        QCOMPARE(models.titles(), (QStringList{"Centre", "Right", "Left"}));
        // Choosing a family replaces the earlier choice; the filters do not add up, so the three
        // arrays disappear.
        models.proxy.filterByKVEX(true);
        QCOMPARE(models.titles(), QStringList{"Amp"});

        // A state that changes moves its device when the list is given again.
        models.proxy.filterByVRA60(true);
        // Device 0 is Left. Going from Connected to RestartRequired lifts it from the last place
        // to the one before the faulty Right.
        devices.list.at(0)->processDeviceOverallStatus(Device::RestartRequired);
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        QCOMPARE(models.titles(), (QStringList{"Centre", "Left", "Right"}));
    }

    void roles()
    {
        Devices devices;
        Device* array = devices.add("VRA60", "Left", Device::DeviceUnreachable);
        Models models;
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        const QModelIndex index = models.source.index(0, 0);
        const QHash<int, QByteArray> names = models.source.roleNames();
        // Roles are checked by number, not by enumerator, so inserting or reordering a role fails
        // here. Qt::UserRole is 256, so the numbers start at UserRole + 1; twelve roles from 257
        // end at 268, and 269 below must therefore give an invalid value.
        QCOMPARE(names.value(257), QByteArray("displayTitle"));
        QCOMPARE(names.value(268), QByteArray("secondaryText"));
        QCOMPARE(names.size(), 12);
        QCOMPARE(index.data(258).toString(), QString("Device Unreachable"));
        QCOMPARE(index.data(259).toInt(), 2);
        QCOMPARE(index.data(262).toInt(), 1);
        QCOMPARE(index.data(263).toString(), QString("127.0.0.1"));
        QCOMPARE(index.data(264).toString(),
                 QString("Unable to connect to the device. Please check network settings or try again later"));
        QCOMPARE(index.data(265).toString(), QString("qrc:/images/warning.png"));
        QCOMPARE(index.data(266).value<Device*>(), array);
        QCOMPARE(index.data(267).toString(), QString("#eaeaea"));
        QCOMPARE(index.data(268).toString(), QString()); // an array without modules
        QVERIFY(!index.data(269).isValid());
        // The model has one row, so row 1 lies past the end and must yield an invalid variant.
        QVERIFY(!models.source.index(1, 0).data(257).isValid());
    }

    void rowsOfADevice()
    {
        Devices devices;
        Device* array = devices.add("VRA60", "Left", Device::Connecting);
        array->addDisplayItemIndicator("Amplifier Limit", Row::gray, Row::AmplifierClipLimit);
        array->addDisplayItemTextWithWarning("Firmware Version", "1.50", "Firmaware update recommended",
                                             Row::FirmwareVersion);
        array->addDisplayItemForWarningAndFault(2, true, "1101");
        Models models;
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        // The role hands the row model out as a plain QObject pointer. The cast gives null for any
        // other type, which the check below catches before rows is used.
        auto* rows = qobject_cast<DeviceStatusDeviceFeatureListModel*>(
            models.source.index(0, 0).data(DeviceStatusDeviceListModel::ChildModelRole).value<QObject*>());
        QVERIFY(rows);
        // This tester stays attached during the five rebuilds below, so it also checks the signals
        // of the row model while it is refilled.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->roleNames().size(), 6);
        // The rows do not keep the order of the add calls: the text with a warning was added
        // second but comes first, the indicator follows, and the fault stays last.
        QCOMPARE(rows->index(0, 0).data(257).toString(), QString("typeWarning"));
        QCOMPARE(rows->index(0, 0).data(262).toString(), QString("Firmaware update recommended"));
        QCOMPARE(rows->index(1, 0).data(258).toString(), QString("Amplifier Limit"));
        QCOMPARE(rows->index(1, 0).data(260).toString(), QString("gray"));
        QCOMPARE(rows->index(2, 0).data(261).toString(), QString("1101"));
        QCOMPARE(rows->index(2, 0).data(262).toString(), QString("Amp board detected driver failure"));
        QVERIFY(!rows->index(3, 0).data(257).isValid());

        // Every rebuild reuses the device's one row model.
        for (int i = 0; i < 5; ++i)
            models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        // The row models are children of the device, so a new one for each list would pile up: one
        // from the first call and five from the loop would make 6.
        QCOMPARE(array->findChildren<DeviceStatusDeviceFeatureListModel*>().size(), 1);
        QCOMPARE(models.source.index(0, 0).data(DeviceStatusDeviceListModel::ChildModelRole).value<QObject*>(),
                 static_cast<QObject*>(rows));
    }

    void foldingCards()
    {
        Devices devices;
        devices.add("VRA60", "Left", Device::Connected);
        devices.add("VRA60", "Right", Device::Connected);
        Models models;
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        models.proxy.filterByVRA60(true);
        // Attached after the list and the filter are set, so the signals it records come from
        // folding and not from filling the model.
        QSignalSpy changed(&models.proxy, &QAbstractItemModel::dataChanged);
        models.proxy.updateCollapsePropertyForIndex(models.proxy.index(1, 0));
        // Cards start folded, so a single update opens this one and leaves its neighbour alone.
        // The index passed in belongs to the proxy, not to the source model.
        QVERIFY(models.proxy.index(1, 0).data(DeviceStatusDeviceListModel::IsExpandedRole).toBool());
        QVERIFY(!models.proxy.index(0, 0).data(DeviceStatusDeviceListModel::IsExpandedRole).toBool());
        QVERIFY(!changed.isEmpty());
        // Any device's end of cycle gives the list again: every card folds.
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        QVERIFY(!models.proxy.index(1, 0).data(DeviceStatusDeviceListModel::IsExpandedRole).toBool());
    }

    void pieSlices_data()
    {
        QTest::addColumn<QList<int>>("arrayStates");
        QTest::addColumn<QStringList>("expected");
        // A state that no device has gets no slice, and the expected slices are in alphabetical
        // order of their labels, whatever the order of the devices.
        QTest::newRow("two connected, one fault")
            << QList<int>{Device::Connected, Device::FaultDetected, Device::Connected}
            << QStringList{"Connected 2 #009944", "Fault Detected 1 #cf000f"};
        QTest::newRow("unreachable and restart share a colour")
            << QList<int>{Device::DeviceUnreachable, Device::RestartRequired}
            << QStringList{"Device Unreachable 1 #eaeaea", "Restart Required 1 #eaeaea"};
        QTest::newRow("every state") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                     << QStringList{"Connected 1 #009944",       "Connecting 1 #63c0df",
                                                    "Device Unreachable 1 #eaeaea", "Fault Detected 1 #cf000f",
                                                    "Restart Required 1 #eaeaea", "Standby 1 #f5c122",
                                                    "Unknown Status 1 #7975a9",   "Warning Detected 1 #f0541e"};
    }

    void pieSlices()
    {
        QFETCH(QList<int>, arrayStates);
        QFETCH(QStringList, expected);
        Devices devices;
        for (int state : arrayStates)
            devices.add("VRA60", "Array", state);
        // A connected amplifier beside the arrays shows that families are counted apart: in the
        // first data row Connected stays 2 for the arrays and does not become 3.
        devices.add("KVEX", "Amp", Device::Connected);
        Models models;
        QSignalSpy changed(&models.proxy, &DeviceStatusProxyListModel::sliceDataChanged);
        models.proxy.setDeviceStatusInterfaceObjectList(devices.list, true);
        // One signal for the whole list, however many devices it holds.
        QCOMPARE(changed.count(), 1);
        // No family filter is chosen in this test, so slices and counts must come from the full
        // list and not from the rows the proxy shows.
        QCOMPARE(slices(models.proxy.vra60Slices()), expected);
        QCOMPARE(slices(models.proxy.kvexSlices()), QStringList{"Connected 1 #009944"});
        QCOMPARE(models.proxy.getVRA60Count(), QString::number(arrayStates.size()));
        QCOMPARE(models.proxy.getKVEXCount(), QString("1"));
        QVERIFY(models.proxy.getIsVRA60Found());
        QVERIFY(models.proxy.getIsKVEXFound());
    }
};

VLR_TEST_MAIN(TestDashboardModels)
#include "tst_dashboard_models.moc"
