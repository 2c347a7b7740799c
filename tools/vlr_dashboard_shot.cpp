// Writes PNGs of the device-status dashboard with simulated devices on the loopback interface:
//   vlr_dashboard_shot [--size WIDTHxHEIGHT] <out.png> [arrays.png [amps.png]]
// Two loudspeaker arrays (one healthy, one with a warm module) and one amplifier (with the simulator's faults)
// answer on 127.0.0.1; the dashboard opens as the panel header's dashboard icon opens it, runs its cycles, and
// the first page (and, if asked, the arrays' and the amplifiers' details pages) is drawn offscreen, in a
// window of the given size (1280x800 unless given). The application gives the dashboard the canvas below its
// menu and tool bars: 282x501 for every example on a desktop screen of about 96 dpi, as under Xvfb; the small
// pictures in docs/ are drawn at that size (`--size 282x501`). In a window too narrow for the split view the
// amplifier's card is unfolded, so that its rows show, and each page is scrolled so that no line is cut at
// its edges.
#include "DashboardRig.h"
#include "DashboardScene.h"
#include "DeviceStatusProxyListModel.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QtCore/qtestsupport_core.h>
#include <algorithm>
#include <cstdio>

namespace {
void scrollToWholeLines(QQuickItem* item);

bool save(QQuickWindow& window, const QString& path)
{
    scrollToWholeLines(window.contentItem());
    QTest::qWait(100);
    const QImage image = window.grabWindow();
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// The scene rectangles of the visible texts under the item.
void collectTexts(QQuickItem* item, QList<QRectF>& texts)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText"))
        texts.append(item->mapRectToScene(item->boundingRect()));
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectTexts(child, texts);
}

// Every text under the item is either wholly inside the scrolling view's viewport or wholly outside it.
bool noTextCut(QQuickItem* item, const QRectF& viewport)
{
    QList<QRectF> texts;
    collectTexts(item, texts);
    return std::none_of(texts.cbegin(), texts.cend(), [&](const QRectF& text) {
        return text.intersects(viewport) && !viewport.contains(text);
    });
}

// The top of the highest visible text under the item that shows in the viewport (the viewport's bottom
// when none does).
qreal firstTextTop(QQuickItem* item, const QRectF& viewport)
{
    QList<QRectF> texts;
    collectTexts(item, texts);
    qreal top = viewport.bottom();
    for (const QRectF& text : std::as_const(texts)) {
        if (text.intersects(viewport))
            top = qMin(top, text.top());
    }
    return top;
}

// How far a view may be drawn below its place (pulled down, as a flick past its top shows it) when scrolling
// down cannot leave its lines whole: the gap above its first line grows by no more than this (pixels).
constexpr int MostPullDown = 12;

// Scrolls each visible scrolling view under the item down by the fewest pixels that leave no text cut by its
// edges, so that the picture shows every line it shows whole; no further than keeps its first text in view.
// When no such position exists (a line cut at the bottom needs more than the room above the first text),
// the view is pulled down instead, by the fewest pixels that push the cut line out of it.
void scrollToWholeLines(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return;
    if (item->inherits("QQuickFlickable")) {
        const QRectF viewport = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const qreal start = item->property("contentY").toReal();
        const int reach = int(firstTextTop(item, viewport) - viewport.top());
        const auto wholeAt = [&](qreal contentY) {
            item->setProperty("contentY", contentY);
            QCoreApplication::processEvents();
            return noTextCut(item, viewport);
        };
        for (int step = 0; step <= reach; ++step) {
            if (wholeAt(start + step))
                return;
        }
        for (int step = 1; step <= MostPullDown; ++step) {
            if (wholeAt(start - step))
                return;
        }
        item->setProperty("contentY", start);
        return;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        scrollToWholeLines(child);
}

// Opens a family's details page; in a narrow window the first card unfolds when asked.
void openDetails(DashboardTest::Scene& scene, const QString& family, bool unfold)
{
    QObject* root = scene.root();
    if (!root)
        return;
    // Back to the first page first, as a user goes from one family to the other.
    QMetaObject::invokeMethod(root, "back");
    QTest::qWait(100);
    QMetaObject::invokeMethod(root, "openDetails", Q_ARG(QVariant, family));
    QTest::qWait(300);
    if (unfold && scene.window.width() <= 768) {
        DeviceStatusProxyListModel* proxy = scene.dialog.getProxyModel();
        if (proxy->rowCount() > 0)
            proxy->updateCollapsePropertyForIndex(proxy->index(0, 0));
    }
    QTest::qWait(500);
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    QSize size(1280, 800);
    if (args.size() >= 2 && args.first() == QLatin1String("--size")) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,4})x(\\d{2,4})$"));
        const QRegularExpressionMatch match = pattern.match(args.at(1));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "the size reads WIDTHxHEIGHT, 10 to 9999 pixels each, e.g. 282x501\n");
            return 2;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        args = args.mid(2);
    }
    if (args.isEmpty() || args.size() > 3 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: vlr_dashboard_shot [--size WIDTHxHEIGHT] <out.png> [arrays.png [amps.png]]\n");
        return 2;
    }

    DashboardTest::ArrayRig stageLeft(QStringLiteral("Stage left"));
    DashboardTest::ArrayRig stageRight(QStringLiteral("Stage right"));
    stageRight.sim.moduleCount = QStringLiteral("2");
    stageRight.sim.temperatures[1][0] = QStringLiteral("88");
    DashboardTest::AmplifierRig stageAmp(QStringLiteral("Stage amp"));
    if (!stageAmp.waitForTelemetry())
        std::fprintf(stderr, "the amplifier sent no telemetry in time\n");
    QList<DeviceStatusInterfaceObject*> devices{stageLeft.record, stageRight.record, stageAmp.record};

    DashboardTest::Scene scene(size.width(), size.height());
    bool completed = false;
    QObject::connect(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted,
                     [&completed] { completed = true; });
    scene.dialog.doModal(devices);
    if (!QTest::qWaitFor([&completed] { return completed; }, 20000))
        std::fprintf(stderr, "the devices did not all answer in time\n");
    QTest::qWait(500);
    if (!save(scene.window, args.at(0)))
        return 1;

    const QStringList families{QStringLiteral("VRA60"), QStringLiteral("KVEX")};
    for (int i = 1; i < args.size(); ++i) {
        // The amplifier's rows show every kind of row but one: they are unfolded for the picture, the
        // arrays' cards stay folded (a narrow window has no room for both a card's heading and its rows).
        openDetails(scene, families.at(i - 1), families.at(i - 1) == QLatin1String("KVEX"));
        if (!save(scene.window, args.at(i)))
            return 1;
    }
    return 0;
}
