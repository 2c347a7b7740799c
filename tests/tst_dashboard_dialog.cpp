// The dashboard dialog with its QML view offscreen and two loopback arrays: opening, refreshing, polling,
// rebooting, closing and reopening; the view's cards, pie chart and Close button.
#include "TestSupport.h"

#include "DashboardRig.h"
#include "DashboardScene.h"
#include "USettings.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTimer>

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

// The colours of the ring as the chart draws it: the exact pixel colours along the chart's horizontal middle,
// left and right of its centre. Slices run clockwise from 12 o'clock, so the first fills the right half.
struct Ring
{
    QSet<QRgb> left;
    QSet<QRgb> right;
};

Ring ringColours(QQuickWindow& window, QQuickItem* chart)
{
    Ring ring;
    const QImage image = window.grabWindow();
    const qreal scale = image.devicePixelRatio();
    const QRectF area = chart->mapRectToScene(QRectF(0, 0, chart->width(), chart->height()));
    const int centre = qRound(area.center().x() * scale);
    for (int dy = -8; dy <= 8; dy += 4) {
        const int y = qRound(area.center().y() * scale) + dy;
        for (int x = qCeil(area.left() * scale); x < qFloor(area.right() * scale); ++x) {
            if (!image.valid(x, y))
                continue;
            (x < centre ? ring.left : ring.right).insert(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    return ring;
}

// The ring shows one colour on the left of its centre and the other on the right, and neither on the wrong side.
bool ringShows(QQuickWindow& window, QQuickItem* chart, QRgb left, QRgb right)
{
    const Ring ring = ringColours(window, chart);
    return ring.left.contains(left) && ring.right.contains(right) && !ring.left.contains(right) &&
           !ring.right.contains(left);
}

// The earliest a timer of this period may fire: Qt's default (coarse) timers fire up to 5 % early.
qint64 earliest(int periodMs)
{
    return periodMs - periodMs / 20 - 50;
}

// When the dialog's refreshes start, each timed from the last time the dialog emitted the mark signal.
class RefreshStarts : public QObject
{
public:
    template <typename Signal> RefreshStarts(DQmlDeviceStatusDialog* dialog, Signal mark)
    {
        QObject::connect(dialog, mark, this, [this] {
            ++marks;
            sinceMark.start();
        });
        QObject::connect(dialog, &DQmlDeviceStatusDialog::isReloadingChanged, this, [this, dialog] {
            if (dialog->getIsReloading() && sinceMark.isValid())
                after << sinceMark.elapsed();
        });
    }

    int marks = 0;
    QElapsedTimer sinceMark;
    QList<qint64> after; // per refresh started after a mark: the time since that mark
};

// Opens the dashboard over the devices and waits for its first refresh to complete.
bool openAndRefresh(Scene& scene, QList<DeviceStatusInterfaceObject*>& devices)
{
    QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
    scene.dialog.doModal(devices);
    return completed.wait(Patience) || completed.count() > 0;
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

        // The ring is drawn in those colours, one half each (read inside the chart: the legend's squares
        // beside it have the same colours). The chart draws a frame or so after its slices change.
        auto* chart = card->findChild<QQuickItem*>("chart");
        QVERIFY(chart);
        QTRY_VERIFY_WITH_TIMEOUT(ringShows(scene.window, chart, 0xcf000f, 0x009944), Patience);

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

    // The switch is off unless the user turned it on; polling waits 10 s after a refresh.
    void pollingDefaults()
    {
        USettings::dashboardStore()->remove(QStringLiteral("healthDashboardollingEnabled"));
        {
            DQmlDeviceStatusDialog dialog;
            QVERIFY(!dialog.getCurrentPollingSwitchState());
            QCOMPARE(dialog.getPollingTimer().interval(), 10000);
            QVERIFY(dialog.getPollingTimer().isSingleShot());
            QVERIFY(!dialog.getPollingTimer().isActive());
        }

        // With the switch on, a completed refresh starts the 10 s wait for the next one there and then.
        setPollingSwitch(true);
        ArrayRig array;
        QList<DeviceStatusInterfaceObject*> list{array.record};
        Scene scene;
        RefreshStarts refreshes(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        QVERIFY(openAndRefresh(scene, list));
        QVERIFY(scene.dialog.getPollingTimer().isActive());
        QCOMPARE(scene.dialog.getPollingTimer().interval(), 10000);
        const int remaining = scene.dialog.getPollingTimer().remainingTime();
        QVERIFY2(remaining >= earliest(10000) - refreshes.sinceMark.elapsed() && remaining <= 10000 + 10000 / 20,
                 qPrintable(QString::number(remaining)));
    }

    // After a completed refresh: with the switch off nothing more is asked; with it on the next refresh starts
    // one polling period after each completed one (a shortened period here; its default is checked above). A
    // loaded machine may start it later than that, never sooner: what is checked beside the earliest start is
    // that each completed refresh left the period's wait running.
    void pollingAfterEachCompletedRefresh_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::newRow("switch off") << false;
        QTest::newRow("switch on") << true;
    }

    void pollingAfterEachCompletedRefresh()
    {
        QFETCH(bool, switchOn);
        constexpr int Period = 2000;
        setPollingSwitch(switchOn);
        ArrayRig array;
        QList<DeviceStatusInterfaceObject*> list{array.record};
        Scene scene;
        scene.dialog.setPollingInterval(Period);
        RefreshStarts refreshes(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        // The wait after each completed refresh, looked at once the completion has been handled.
        QList<int> waits;
        QObject::connect(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted, &scene.dialog, [&] {
            QTimer::singleShot(0, &scene.dialog, [&] {
                const QTimer& timer = scene.dialog.getPollingTimer();
                waits << (timer.isActive() ? timer.interval() : 0);
            });
        });
        QVERIFY(openAndRefresh(scene, list));

        if (!switchOn) {
            QTest::qWait(Period + 1000);
            QCOMPARE(refreshes.after, QList<qint64>{});
            QVERIFY(!scene.dialog.getPollingTimer().isActive());
            QCOMPARE(array.sim.count("ARRAY"), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.marks, 3, Patience);
        QCOMPARE(array.sim.count("ARRAY"), 3);
        QCOMPARE(refreshes.after.size(), 2);
        for (qint64 after : std::as_const(refreshes.after))
            QVERIFY2(after >= earliest(Period), qPrintable(QString::number(after)));
        QTRY_COMPARE_WITH_TIMEOUT(waits.size(), 3, Patience);
        QCOMPARE(waits, QList<int>(3, Period));
    }

    // A refresh with no device to ask completes there and then: it never leaves the dashboard reloading.
    void refreshWithoutDevicesCompletesAtOnce()
    {
        DQmlDeviceStatusDialog dialog;
        QSignalSpy completed(&dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        dialog.refreshDataNow();
        QCOMPARE(completed.count(), 1);
        QVERIFY(!dialog.getIsReloading());
    }

    // Going offline (the arrays' links close) during a refresh: the arrays it was asking end their cycles as
    // unreachable and the dashboard stops reloading.
    void linkClosedMidRefreshEndsIt()
    {
        TwoArrays arrays;
        arrays.left.sim.setFault(Vra60Simulator::Fault::Silent, "STATUS");
        bool closed = false;
        QObject::connect(&arrays.left.sim, &Vra60Simulator::datagramReceived, &arrays.left.sim,
                         [&](const QByteArray& datagram) {
                             if (!closed && datagram.startsWith("STATUS")) {
                                 closed = true;
                                 arrays.left.client.close();
                             }
                         });
        Scene scene;
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        scene.dialog.doModal(arrays.list);
        QVERIFY(completed.wait(Patience));
        QVERIFY(closed);
        QVERIFY(!scene.dialog.getIsReloading());
        QCOMPARE(arrays.left.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::DeviceUnreachable));
        QCOMPARE(arrays.right.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::Connected));
        QCOMPARE(arrays.left.protocol.pendingRequestCount(), 0);
        QTRY_COMPARE(scene.find("countText")->property("text").toString(), QString("2 arrays discovered"));
        QCOMPARE(pieSlices(scene.find("vra60Card")),
                 (QStringList{"Connected - 1 #009944", "Device Unreachable - 1 #eaeaea"}));
    }

    void rebootAnswerRefreshesSixSecondsLater()
    {
        TwoArrays arrays;
        Scene scene;
        QVERIFY(openAndRefresh(scene, arrays.list));
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        RefreshStarts refreshes(&scene.dialog, &DQmlDeviceStatusDialog::deviceRebootedSuccessfully);
        scene.dialog.rebootDevice(arrays.left.record);
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.after.size(), 1, Patience);
        const qint64 startedAfter = refreshes.after.first();
        QVERIFY2(startedAfter >= earliest(6000), qPrintable(QString::number(startedAfter)));
        // A loaded machine may start it late, but not a whole wait late.
        QVERIFY2(startedAfter < 2 * 6000, qPrintable(QString::number(startedAfter)));
        QVERIFY(completed.wait(Patience));
        QCOMPARE(arrays.left.sim.count("ARRAY"), 2);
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
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();

        // Closed within 6 s of the reboot answer: the refresh it scheduled goes with the view.
        scene.dialog.closeDeviceStatusDialog();
        QVERIFY(!scene.root());
        QVERIFY(!scene.dialog.getIsReloading());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Past the time of that refresh: the closed dashboard asked nothing and is not left reloading.
        QTest::qWait(int(qMax<qint64>(0, DQmlDeviceStatusDialog::RefreshAfterRebootMs + 1000 - sinceAnswer.elapsed())));
        QVERIFY(!scene.dialog.getIsReloading());
        QCOMPARE(arrays.left.sim.count("ARRAY"), 1);
        QCOMPARE(arrays.right.sim.count("ARRAY"), 1);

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

    // The time of the last refresh, in the bar or (narrow windows) on a line of its own under it, is never
    // covered by the details page's cards.
    void timeOfLastRefreshIsNotCovered_data()
    {
        QTest::addColumn<int>("width");
        for (int width : {1280, 900, 800, 700, 600})
            QTest::addRow("%d px", width) << width;
    }

    void timeOfLastRefreshIsNotCovered()
    {
        QFETCH(int, width);
        TwoArrays arrays;
        Scene scene(width, 900);
        QVERIFY(openAndRefresh(scene, arrays.list));
        auto* card = scene.find<QQuickItem*>("vra60Card");
        QVERIFY(card);
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier,
                          card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QTRY_VERIFY(scene.find("deviceList"));
        auto* list = scene.find<QQuickItem*>("deviceList");
        QTRY_COMPARE(list->property("count").toInt(), 2);

        auto* time = scene.find<QQuickItem*>("lastUpdated");
        if (!time || !time->isVisible())
            time = scene.find<QQuickItem*>("lastUpdatedBelow");
        QVERIFY(time && time->isVisible());
        QCOMPARE(time->property("text").toString(), scene.dialog.getLastUpdatedTime());
        auto* root = qobject_cast<QQuickItem*>(scene.root());
        const QRectF text = time->mapRectToItem(root, QRectF(0, 0, time->width(), time->height()));
        // The list and the page that holds it (with the split detail beside the list in wider windows).
        for (QQuickItem* item : {list, list->parentItem()}) {
            const QRectF area = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(text.bottom() <= area.top(),
                     qPrintable(QStringLiteral("text bottom %1, cards from %2").arg(text.bottom()).arg(area.top())));
        }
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
