// The dashboard dialog with its QML view offscreen and two loopback arrays: opening, refreshing, polling,
// rebooting, closing and reopening; the view's cards, pie chart and Close button.
#include "TestSupport.h"

#include "DashboardRig.h"
#include "DashboardScene.h"
#include "USettings.h"

#include <QRegularExpression>
#include <QSettings>

using namespace DashboardTest;

namespace {

constexpr int Patience = 20000;

struct TwoArrays
{
    ArrayRig left{QStringLiteral("Left array")};
    ArrayRig right{QStringLiteral("Right array")};
    QList<DeviceStatusInterfaceObject*> list{left.record, right.record};
};

void setPollingSwitch(bool on)
{
    USettings::dashboardStore()->setValue(QStringLiteral("healthDashboardollingEnabled"), on);
}

// The slices the pie series of a family card shows: "label colour".
QStringList pieSlices(QObject* card)
{
    QStringList result;
    QObject* series = card ? card->property("pieSeries").value<QObject*>() : nullptr;
    if (!series)
        return {"no series"};
    for (int i = 0; i < series->property("count").toInt(); ++i) {
        // The series hands out its slices as QPieSlice pointers; they are QObjects with label and color.
        QObject* slice = nullptr;
        QMetaObject::invokeMethod(series, "at", QGenericReturnArgument("QPieSlice*", &slice), Q_ARG(int, i));
        if (slice)
            result << slice->property("label").toString() + " " + slice->property("color").value<QColor>().name();
    }
    return result;
}

} // namespace

class TestDashboardDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { setPollingSwitch(false); }

    void opensAndRefreshesTwoArrays()
    {
        TwoArrays arrays;
        arrays.right.sim.faultCode[0] = "1101";
        Scene scene;
        QVERIFY(scene.dialog.doModal(arrays.list));
        QVERIFY(scene.root());
        QVERIFY(scene.dialog.getIsReloading());
        QVERIFY(scene.dialog.getLastUpdatedTime().isEmpty());
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completed.wait(Patience));
        QVERIFY(!scene.dialog.getIsReloading());
        static const QRegularExpression stamp(
            QStringLiteral("^Last updated at: \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2} (AM|PM)$"));
        QVERIFY2(stamp.match(scene.dialog.getLastUpdatedTime()).hasMatch(), qPrintable(scene.dialog.getLastUpdatedTime()));
        QCOMPARE(arrays.left.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::Connected));
        QCOMPARE(arrays.right.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::FaultDetected));

        // The first page: the arrays' card with its count and a slice per state in the states' colours.
        auto* card = scene.find("vra60Card");
        QVERIFY(card);
        QVERIFY(card->property("visible").toBool());
        QVERIFY(!scene.find("kvexCard")->property("visible").toBool());
        QTRY_COMPARE(scene.find("countText")->property("text").toString(), QString("2 arrays discovered"));
        QCOMPARE(pieSlices(card), (QStringList{"Connected - 1 #009944", "Fault Detected - 1 #cf000f"}));
        QCOMPARE(scene.find("lastUpdated")->property("text").toString(), scene.dialog.getLastUpdatedTime());

        // The ring is drawn in those colours.
        const QImage image = scene.window.grabWindow();
        bool green = false;
        bool red = false;
        for (int y = 0; y < image.height() && !(green && red); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
                green = green || pixel == 0x009944;
                red = red || pixel == 0xcf000f;
            }
        }
        QVERIFY(green);
        QVERIFY(red);

        // A second refresh runs each cycle once more.
        scene.dialog.refreshDataNow();
        QVERIFY(completed.wait(Patience));
        QCOMPARE(arrays.left.sim.count("ARRAY"), 2);
    }

    void twoArraysAndAnAmplifier()
    {
        TwoArrays arrays;
        AmplifierRig amplifier;
        QVERIFY(amplifier.waitForTelemetry());
        QList<DeviceStatusInterfaceObject*> list = arrays.list;
        list.append(amplifier.record);
        Scene scene;
        scene.dialog.doModal(list);
        QSignalSpy ended(amplifier.record, &DeviceStatusInterfaceObject::interfaceObjectDataReady);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completed.wait(Patience));
        QCOMPARE(ended.count(), 1);
        // The amplifier's chain ended with its record: rows were made from it.
        QVERIFY(!describeRows(amplifier.record).isEmpty());
        const QString state = amplifier.record->getDeviceConnectionStatusForUI();
        QVERIFY(scene.find("kvexCard")->property("visible").toBool());
        QCOMPARE(scene.dialog.getProxyModel()->getKVEXCount(), QString("1"));
        QCOMPARE(pieSlices(scene.find("kvexCard")),
                 QStringList{state + " - 1 " + amplifier.record->getPieChartColorForCurrentDeviceStatus()});
    }

    void refreshWhileReloading()
    {
        TwoArrays arrays;
        Scene scene;
        scene.dialog.doModal(arrays.list);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        scene.dialog.refreshDataNow(); // dropped: the switch is off and no popup is open
        QVERIFY(!scene.dialog.getPollingTimer().isActive());
        QVERIFY(completed.wait(Patience));
        QCOMPARE(completed.count(), 1);
        QCOMPARE(arrays.left.sim.count("ARRAY"), 1);

        // With the switch on, a refresh asked during another is retried by the 10 s timer, and every
        // completed refresh starts the timer.
        setPollingSwitch(true);
        scene.dialog.refreshDataNow();
        scene.dialog.refreshDataNow();
        QVERIFY(scene.dialog.getPollingTimer().isActive());
        QCOMPARE(scene.dialog.getPollingTimer().interval(), 10000);
        QVERIFY(completed.wait(Patience));
        QVERIFY(scene.dialog.getPollingTimer().isActive());
    }

    void openingOfflineShowsUnreachable()
    {
        ArrayRig array(QStringLiteral("Array"), false);
        QList<DeviceStatusInterfaceObject*> list{array.record};
        Scene scene;
        scene.dialog.doModal(list);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completed.wait(Patience));
        QCOMPARE(array.record->getDeviceConnectionStatusForUI(), QString("Device Unreachable"));
        QVERIFY(array.sim.datagrams.isEmpty());
    }

    void closeSoonAfterRebootAndReopen()
    {
        TwoArrays arrays;
        Scene scene;
        scene.dialog.doModal(arrays.list);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completed.wait(Patience));
        QSignalSpy rebooted(&scene.dialog, &DQmlDeviceStatusDialog::deviceRebootedSuccessfully);
        scene.dialog.rebootDevice(arrays.left.record);
        QVERIFY(rebooted.wait(Patience));

        // Closed within 6 s of the reboot answer: the refresh it scheduled goes with the view.
        scene.dialog.closeDeviceStatusDialog();
        QVERIFY(!scene.root());
        QVERIFY(!scene.dialog.getIsReloading());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(scene.dialog.doModal(arrays.list));
        QVERIFY(scene.root());
        QSignalSpy completedAgain(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completedAgain.wait(Patience));
        QCOMPARE(arrays.left.sim.count("ARRAY"), 2);
        QCOMPARE(arrays.right.sim.count("ARRAY"), 2);
        QCOMPARE(completedAgain.count(), 1);
    }

    void closeButtonClosesTheView()
    {
        TwoArrays arrays;
        Scene scene;
        scene.dialog.doModal(arrays.list);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completed.wait(Patience));
        auto* close = scene.find<QQuickItem*>("closeButton");
        QVERIFY(close);
        const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY(!scene.root());
        QCOMPARE(VModeManager::instance()->getObject(), nullptr);
    }

    void detailsPageListsCards()
    {
        TwoArrays arrays;
        arrays.right.sim.moduleCount = "2";
        Scene scene(700, 900); // narrow: the rows fold out under each card
        scene.dialog.doModal(arrays.list);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(completed.wait(Patience));
        auto* card = scene.find<QQuickItem*>("vra60Card");
        QVERIFY(card);
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier,
                          card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QTRY_COMPARE(scene.find("title")->property("text").toString(), QString("VRA60 Details"));
        QTRY_VERIFY(scene.find("deviceList"));
        QObject* list = scene.find("deviceList");
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QCOMPARE(scene.dialog.getProxyModel()->rowCount(), 2);
        QVERIFY(scene.find("backButton"));
    }
};

VLR_TEST_MAIN(TestDashboardDialog)
#include "tst_dashboard_dialog.moc"
