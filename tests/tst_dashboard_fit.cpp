// Every text of the dashboard is whole where the application shows it for every example (the canvas below the
// menu and tool bars, 282 x 501 on a desktop screen of about 96 dpi, as under Xvfb) and in larger windows: on
// the first page, on both details pages with every card unfolded or selected, and in the reboot popup. The
// family cards' legends lie clear of their charts, and "Refresh now" keeps its width. Loopback devices give
// every kind of row: an array with faults, warnings, a hot module and old firmware, an array that cannot be
// reached, and an amplifier with its simulator's faults; the titles are as long as a design's.
#include "TestSupport.h"

#include "DashboardRig.h"
#include "DashboardScene.h"
#include "DeviceStatusProxyListModel.h"
#include "USettings.h"

#include <QFontInfo>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>

using namespace DashboardTest;

namespace {

constexpr int Patience = 20000;
// No text of the dashboard is drawn smaller than this (pixels).
constexpr int SmallestText = 9;
// Text layout is in fractions of a pixel; a text may touch its frame.
constexpr qreal Slack = 0.5;
// "Refresh now" is never narrower than this (pixels): a narrower button is hard to hit on a touch screen.
constexpr qreal LeastRefreshWidth = 100;

struct Devices
{
    ArrayRig faulty{QStringLiteral("VRA60 Main Array Left (Hall A)")};
    ArrayRig unreachable{QStringLiteral("VRA60 Balcony Delay Array (Hall A)"), false};
    AmplifierRig amplifier{QStringLiteral("KVEX 4:1000 Amplifier Rack 2 (Stage)")};
    QList<DeviceStatusInterfaceObject*> list{faulty.record, unreachable.record, amplifier.record};

    Devices()
    {
        Vra60Simulator& sim = faulty.sim;
        sim.firmware = QStringLiteral("1.55");            // the firmware row with its warning
        sim.faultCode[0] = QStringLiteral("1101");         // a module fault
        sim.warningCode[1] = QStringLiteral("18");         // a module warning
        sim.driverFaults[2] = QStringLiteral("0x00000010"); // a driver fault
        sim.temperatures[2][0] = QStringLiteral("97");      // a temperature fault
    }
};

bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText");
}

bool isFlickable(const QQuickItem* item)
{
    return item->inherits("QQuickFlickable");
}

// A rectangle with a visible border is a card or a button, and a device's row is a line of the card: what is
// drawn in either stays inside it.
bool isFramed(const QQuickItem* item)
{
    if (item->property("displayType").isValid())
        return true;
    if (!item->inherits("QQuickRectangle"))
        return false;
    const QObject* border = item->property("border").value<QObject*>();
    return border && border->property("width").toReal() > 0 && border->property("color").value<QColor>().alpha() > 0;
}

int pixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

bool inside(const QRectF& inner, const QRectF& outer, bool horizontalOnly)
{
    const bool across = inner.left() >= outer.left() - Slack && inner.right() <= outer.right() + Slack;
    const bool down = inner.top() >= outer.top() - Slack && inner.bottom() <= outer.bottom() + Slack;
    return across && (horizontalOnly || down);
}

QString where(const QRectF& rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// What is wrong with one visible text: elided, larger than its own box, out of a card, a clipping parent or
// the window, or smaller than the smallest size. Inside a list or page that scrolls, only the horizontal
// extent is checked above the scrolling item (the rest is scrolled into view).
QStringList faultsOf(QQuickItem* text, QQuickWindow& window)
{
    QStringList faults;
    const QString name = QStringLiteral("\"%1\"").arg(text->property("text").toString());
    if (text->property("truncated").toBool())
        faults << name + QStringLiteral(" is elided");
    const int size = pixelSize(text->property("font").value<QFont>());
    if (size < SmallestText)
        faults << name + QStringLiteral(" is drawn at %1 px").arg(size);
    const qreal contentWidth = text->property("contentWidth").toReal();
    const qreal contentHeight = text->property("contentHeight").toReal();
    if (contentWidth > text->width() + Slack || contentHeight > text->height() + Slack)
        faults << name + QStringLiteral(" needs %1x%2 in a box of %3x%4")
                             .arg(contentWidth)
                             .arg(contentHeight)
                             .arg(text->width())
                             .arg(text->height());

    const QRectF painted = text->mapRectToScene(text->boundingRect());
    bool scrolled = false;
    for (QQuickItem* above = text->parentItem(); above; above = above->parentItem()) {
        const QRectF area = above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
        if (isFlickable(above)) {
            if (!inside(painted, area, true))
                faults << name + QStringLiteral(" %1 runs out of the sides of the scrolling %2 %3")
                                     .arg(where(painted), above->objectName(), where(area));
            scrolled = true;
        } else if (above->clip() || isFramed(above)) {
            if (!inside(painted, area, scrolled))
                faults << name + QStringLiteral(" %1 runs out of %2 %3 %4")
                                     .arg(where(painted), QString::fromLatin1(above->metaObject()->className()),
                                          above->objectName(), where(area));
        }
    }
    if (!inside(painted, QRectF(0, 0, window.width(), window.height()), scrolled))
        faults << name + QStringLiteral(" %1 runs out of the window").arg(where(painted));
    return faults;
}

// Walks every visible item under the root: the faults of its texts, and the kinds of rows shown.
void walk(QQuickItem* item, QQuickWindow& window, const QString& page, QStringList& faults, QSet<QString>& kinds)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (isText(item) && !item->property("text").toString().isEmpty()) {
        for (const QString& fault : faultsOf(item, window))
            faults << page + QStringLiteral(": ") + fault;
    }
    const QVariant kind = item->property("displayType"); // a row of a device
    if (kind.isValid())
        kinds << kind.toString();
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        walk(child, window, page, faults, kinds);
}

// What is wrong with the first page's layout beyond its texts: a family card whose legend lies over its
// chart (beside the chart or under it, never on the doughnut), or a "Refresh now" button narrower than its
// least width.
QStringList layoutFaultsOf(QQuickItem* root)
{
    QStringList faults;
    for (const QString& name : {QStringLiteral("vra60Card"), QStringLiteral("kvexCard")}) {
        QQuickItem* card = findVisible(root, name);
        if (!card) {
            faults << name + QStringLiteral(" is not shown");
            continue;
        }
        QQuickItem* chart = findVisible(card, QStringLiteral("chart"));
        QQuickItem* legend = findVisible(card, QStringLiteral("legend"));
        if (!chart || !legend) {
            faults << name + QStringLiteral(" shows no chart or no legend");
            continue;
        }
        const QRectF chartArea = chart->mapRectToScene(QRectF(0, 0, chart->width(), chart->height()));
        const QRectF legendArea = legend->mapRectToScene(QRectF(0, 0, legend->width(), legend->height()));
        const QRectF common = chartArea.intersected(legendArea);
        if (common.width() > Slack && common.height() > Slack)
            faults << name + QStringLiteral("'s legend %1 lies over its chart %2")
                                 .arg(where(legendArea), where(chartArea));
    }
    QQuickItem* refresh = findVisible(root, QStringLiteral("refreshButton"));
    if (!refresh)
        faults << QStringLiteral("\"Refresh now\" is not shown");
    else if (refresh->width() < LeastRefreshWidth)
        faults << QStringLiteral("\"Refresh now\" is %1 px wide").arg(refresh->width());
    return faults;
}

// The reboot popup: the root's child that asks about a device.
QQuickItem* rebootPopup(QQuickItem* root)
{
    for (QQuickItem* child : root->childItems()) {
        if (child->isVisible() && child->property("deviceTitle").isValid())
            return child;
    }
    return nullptr;
}

// Lets the scene lay itself out and draw once.
void settle(QQuickWindow& window)
{
    QTest::qWait(50);
    window.grabWindow();
    QCoreApplication::processEvents();
}

} // namespace

class TestDashboardFit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        USettings::dashboardStore()->setValue(QStringLiteral("healthDashboardollingEnabled"), false);
        // A layout that does not settle is a fault of its own.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
    }

    void everyTextIsWhole_data()
    {
        QTest::addColumn<QSize>("window");
        // The application gives the dashboard the canvas below the menu and tool bars: for every example
        // 282x501 on a desktop screen of about 96 dpi, as under Xvfb (a window of 284x565).
        QTest::newRow("every example's dashboard 282x501") << QSize(282, 501);
        QTest::newRow("every example's whole window 284x565") << QSize(284, 565);
        QTest::newRow("480x800") << QSize(480, 800);
        QTest::newRow("768x600, the widest with folded rows") << QSize(768, 600);
        QTest::newRow("800x600, split view") << QSize(800, 600);
        QTest::newRow("1280x800, two columns") << QSize(1280, 800);
    }

    void everyTextIsWhole()
    {
        QFETCH(QSize, window);
        Devices devices;
        QVERIFY(devices.amplifier.waitForTelemetry());
        Scene scene(window.width(), window.height());
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        scene.dialog.doModal(devices.list);
        QVERIFY(completed.wait(Patience) || completed.count() > 0);
        auto* root = qobject_cast<QQuickItem*>(scene.root());
        QVERIFY(root);
        QCOMPARE(devices.unreachable.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::DeviceUnreachable));

        QStringList faults;
        QSet<QString> kinds;
        settle(scene.window);
        walk(root, scene.window, QStringLiteral("first page"), faults, kinds);
        for (const QString& fault : layoutFaultsOf(root))
            faults << QStringLiteral("first page: ") + fault;

        DeviceStatusProxyListModel* proxy = scene.dialog.getProxyModel();
        const bool split = window.width() > 768;
        for (const QString& family : {QStringLiteral("VRA60"), QStringLiteral("KVEX")}) {
            QMetaObject::invokeMethod(root, "back");
            QMetaObject::invokeMethod(root, "openDetails", Q_ARG(QVariant, family));
            const int expected = family == QLatin1String("VRA60") ? 2 : 1;
            QTRY_COMPARE(proxy->rowCount(), expected);
            QQuickItem* list = nullptr;
            QTRY_VERIFY((list = findVisible(root, QStringLiteral("deviceList"))));
            QTRY_COMPARE(list->property("count").toInt(), expected);
            for (int row = 0; row < expected; ++row) {
                const QString page = QStringLiteral("%1 details, card %2").arg(family).arg(row + 1);
                if (split) {
                    list->setProperty("currentIndex", row);
                } else {
                    const QModelIndex index = proxy->index(row, 0);
                    if (!proxy->data(index, 260).toBool())
                        proxy->updateCollapsePropertyForIndex(index);
                    QVERIFY(proxy->data(index, 260).toBool());
                    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0)));
                }
                settle(scene.window);
                walk(root, scene.window, page, faults, kinds);
            }

            if (family == QLatin1String("VRA60")) {
                // The reboot popup, asking and after the answer.
                QVERIFY(QMetaObject::invokeMethod(root, "createAndOpenRebootPopup",
                                                  Q_ARG(QVariant, devices.faulty.record->getDisplayTitle()),
                                                  Q_ARG(QVariant, devices.faulty.record->getIpAddress()),
                                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(devices.faulty.record))));
                QQuickItem* popup = nullptr;
                QTRY_VERIFY((popup = rebootPopup(root)));
                settle(scene.window);
                walk(root, scene.window, QStringLiteral("reboot popup"), faults, kinds);
                popup->setProperty("sent", true);
                settle(scene.window);
                walk(root, scene.window, QStringLiteral("reboot popup, answered"), faults, kinds);
                QVERIFY(QMetaObject::invokeMethod(popup, "close"));
                QTRY_VERIFY(!rebootPopup(root));
            }
        }

        // The pages showed every kind of row.
        for (const char* kind : {"typeIndicator", "typeText", "typeError", "typeWarning", "typeHeader"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
        // Each on a line of its own: a failure message is cut short after a kilobyte.
        for (const QString& fault : std::as_const(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("%1 faults of texts or layout (listed above), the first: %2")
                                .arg(faults.size())
                                .arg(faults.value(0))));
    }

    // The searches for the title's and the legend's sizes find smaller sizes the narrower the window; below
    // the smallest example's width they would reach 1 px. The floor holds them at the smallest size.
    void sizesStopAtTheFloor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("atFloor"); // the searches alone would go below the floor
        QTest::newRow("100 px") << 100 << true;
        QTest::newRow("160 px") << 160 << true;
        QTest::newRow("282 px, every example's dashboard") << 282 << false;
        QTest::newRow("284 px, every example's window") << 284 << false;
        QTest::newRow("1280 px") << 1280 << false;
    }

    void sizesStopAtTheFloor()
    {
        QFETCH(int, width);
        QFETCH(bool, atFloor);
        ArrayRig array;
        QList<DeviceStatusInterfaceObject*> list{array.record};
        Scene scene(width, 565);
        QSignalSpy completed(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        scene.dialog.doModal(list);
        QVERIFY(completed.wait(Patience) || completed.count() > 0);
        QObject* root = scene.root();
        QVERIFY(root);
        QObject* card = scene.find("vra60Card");
        QVERIFY(card);
        settle(scene.window);
        const int title = root->property("titleSize").toInt();
        const int legend = card->property("legendSize").toInt();
        if (atFloor) {
            QCOMPARE(title, SmallestText);
            QCOMPARE(legend, SmallestText);
        } else {
            QVERIFY2(title > SmallestText, qPrintable(QString::number(title)));
            QVERIFY2(legend > SmallestText, qPrintable(QString::number(legend)));
        }
    }
};

VLR_TEST_MAIN(TestDashboardFit)
#include "tst_dashboard_fit.moc"
