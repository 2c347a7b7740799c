// Opening a large design: the time from asking the model to open it to the first panel shown (the whole tree
// is built by then), and the peak resident memory, for N = 200, 2,000 and 10,000 controls. Each figure comes
// from a process of its own, so that no run inherits the caches, the heap or the memory peak of another.
//
// Beside it, the floor: the same number of bare QML items (an Item with a Rectangle, a Text and a MouseArea)
// made from one component into a shown window, also in a process of its own.
//
//   bench_open                      runs every size and prints the figures beside their goals
//   bench_open --sizes 200,2000     other sizes
//   bench_open --child open N       one measurement (what the driver starts); prints a RESULT line
//   bench_open --child floor N
//
// The program prints figures; it never fails because a machine is slow.
#include "BenchDesign.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include "CComposite.h"
#include "MModel.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "UDialogs.h"
#include "VQmlFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using Bench::num;
using Bench::say;

namespace {

constexpr int ChildLimitMs = 150000;
constexpr int FrameLimitMs = 10000;
// The goals: per control at N = 2,000 and at N = 10,000, and the growth from one to the other.
constexpr double TimeRatioGoal = 5.0;
constexpr double MemoryGoalKb = 50.0;
constexpr int GoalSize = 2000;
constexpr int LargeSize = 10000;
// Per-control figures of two runs differ by some percent without any change; more than this is growth.
constexpr double LinearTolerance = 1.25;
// Each figure is the fastest of this many processes.
constexpr int FloorRuns = 3;
constexpr int OpenRuns = 2;

const QByteArray BareItem = R"qml(import QtQuick
Item {
    width: 60
    height: 30
    visible: false
    Rectangle { anchors.fill: parent; color: "lightgray"; border.color: "gray" }
    Text { anchors.centerIn: parent; text: "Item" }
    MouseArea { anchors.fill: parent }
}
)qml";

// Asks the window for a frame and waits until it has been drawn; false when none came in time.
bool renderFrame(QQuickWindow* window)
{
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    window->update();
    const bool ok = Bench::waitUntil([&] { return swapped; }, FrameLimitMs, 1);
    QObject::disconnect(connection);
    return ok;
}

int countControls(CControl* control)
{
    auto* composite = qobject_cast<CComposite*>(control);
    if (!composite)
        return control ? 1 : 0;
    int n = 0;
    for (int i = 0; i < composite->getCount(); ++i)
        n += countControls(composite->getControl(i));
    return n;
}

// --- one measurement in this process ---------------------------------------------------------------------------

int childOpen(int n)
{
    QStringList dialogs;
    Bench::recordDialogs(&dialogs);

    BenchDesign::Shape shape;
    shape.controls = n;
    shape.panels = BenchDesign::panelsFor(n);
    shape.chassis = BenchDesign::chassisFor(n);
    // The processors are there, as in the other benchmarks; opening a design never connects to them.
    std::vector<std::unique_ptr<ProcessorSimulator>> simulators;
    for (int c = 0; c < shape.chassis; ++c) {
        simulators.push_back(std::make_unique<ProcessorSimulator>());
        simulators.back()->listen();
        shape.ports.append(simulators.back()->port());
    }
    const BenchDesign::Design design = BenchDesign::generate(shape);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bench.cpz"));
    if (!BenchDesign::writeArchive(design, path, QStringLiteral("Bench"))) {
        say(QStringLiteral("cannot write the design at ") + path);
        return 1;
    }

    MainWindow window;
    window.setApplication(qApp);
    window.show();
    QQuickWindow* scene = window.getFrame();
    if (!QTest::qWaitForWindowExposed(&window) || !scene || !QTest::qWaitForWindowExposed(scene)) {
        say(QStringLiteral("the main window was not shown"));
        return 1;
    }
    renderFrame(scene);
    MModel* model = window.getModel();

    // Every change of the view's size rescales the whole panel tree: how often that happens is part of the story.
    int viewSizeChanges = 0;
    QStringList viewSizes;
    QQuickItem* view = model->getQmlView();
    if (view) {
        const auto record = [&] {
            ++viewSizeChanges;
            viewSizes.append(QStringLiteral("%1x%2").arg(view->width()).arg(view->height()));
        };
        QObject::connect(view, &QQuickItem::widthChanged, view, record);
        QObject::connect(view, &QQuickItem::heightChanged, view, record);
    }

    const qint64 baseKb = Bench::statusKb("VmRSS");
    Bench::resetPeak();
    QElapsedTimer clock;
    clock.start();
    model->openPanel(path);
    const qint64 treeNs = clock.nsecsElapsed();
    const qint64 treeKb = Bench::statusKb("VmRSS");
    model->selectScene(0);
    const bool framed = renderFrame(scene);
    const qint64 shownNs = clock.nsecsElapsed();
    const qint64 peakKb = Bench::statusKb("VmHWM");

    const int built = countControls(model->getScenes());
    if (view)
        view->disconnect(view);
    // What one change of the view's size costs the panel tree: every control of the design rescaled to a
    // view 5 % shorter (then back, untimed), as each size change of the view makes the model do.
    qint64 rescaleNs = -1;
    if (view && model->getScenes() && view->height() > 0) {
        const bool multiply = model->getIsScaleMultiply();
        const float height = float(view->height());
        clock.restart();
        model->getScenes()->scaleControl(1.0f, height * 0.95f, multiply);
        rescaleNs = clock.nsecsElapsed();
        model->getScenes()->scaleControl(1.0f, height, multiply);
    }
    const int items = Bench::countItems(scene->contentItem());
    for (const QString& dialog : std::as_const(dialogs))
        say(QStringLiteral("dialog: ") + dialog);
    say(Bench::resultLine({{QStringLiteral("n"), QString::number(n)},
                           {QStringLiteral("built"), QString::number(built)},
                           {QStringLiteral("faders"), QString::number(design.faders)},
                           {QStringLiteral("buttons"), QString::number(design.buttons)},
                           {QStringLiteral("labels"), QString::number(design.labels)},
                           {QStringLiteral("panels"), QString::number(shape.panels)},
                           {QStringLiteral("chassis"), QString::number(shape.chassis)},
                           {QStringLiteral("items"), QString::number(items)},
                           {QStringLiteral("tree_ms"), num(double(treeNs) / 1e6, 3)},
                           {QStringLiteral("shown_ms"), num(double(shownNs) / 1e6, 3)},
                           {QStringLiteral("framed"), QString::number(framed ? 1 : 0)},
                           {QStringLiteral("view_resizes"), QString::number(viewSizeChanges)},
                           {QStringLiteral("view_sizes"), viewSizes.join(QLatin1Char(','))},
                           {QStringLiteral("rescale_ms"), num(double(rescaleNs) / 1e6, 3)},
                           {QStringLiteral("base_kb"), QString::number(baseKb)},
                           {QStringLiteral("tree_kb"), QString::number(treeKb)},
                           {QStringLiteral("peak_kb"), QString::number(peakKb)}}));
    UDialogs::clearHandler();
    return 0;
}

int childFloor(int n, int visibleCount)
{
    QQuickWindow window;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        say(QStringLiteral("the window was not shown"));
        return 1;
    }
    renderFrame(&window);
    QQmlEngine engine;
    std::vector<QQuickItem*> items;
    items.reserve(size_t(n));

    const qint64 baseKb = Bench::statusKb("VmRSS");
    Bench::resetPeak();
    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(&engine);
    component.setData(BareItem, QUrl(QStringLiteral("qrc:/bench/BareItem.qml")));
    for (int i = 0; i < n; ++i) {
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            say(QStringLiteral("the bare item could not be made: ") + component.errorString());
            return 1;
        }
        item->setParentItem(window.contentItem());
        item->setPosition(QPointF((i % 16) * 70, ((i / 16) % 20) * 36));
        // As in the design, only the first panel's worth is shown.
        if (i < visibleCount)
            item->setVisible(true);
        items.push_back(item);
    }
    const qint64 createdNs = clock.nsecsElapsed();
    const bool framed = renderFrame(&window);
    const qint64 shownNs = clock.nsecsElapsed();
    const qint64 peakKb = Bench::statusKb("VmHWM");

    say(Bench::resultLine({{QStringLiteral("n"), QString::number(n)},
                           {QStringLiteral("items"), QString::number(Bench::countItems(window.contentItem()))},
                           {QStringLiteral("created_ms"), num(double(createdNs) / 1e6, 3)},
                           {QStringLiteral("shown_ms"), num(double(shownNs) / 1e6, 3)},
                           {QStringLiteral("framed"), QString::number(framed ? 1 : 0)},
                           {QStringLiteral("base_kb"), QString::number(baseKb)},
                           {QStringLiteral("peak_kb"), QString::number(peakKb)}}));
    qDeleteAll(items);
    return 0;
}

// --- the driver ---------------------------------------------------------------------------------------------------

struct Figures
{
    bool ok = false;
    double n = 0;
    double msPerControl = 0;
    double treeMsPerControl = 0;
    double kbPerControl = 0;
    double itemsPerControl = 0;
    QList<QPair<QString, QString>> fields;
};

Figures runChild(const QString& what, int n)
{
    Figures figures;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what, QString::number(n)});
    if (!child.waitForFinished(ChildLimitMs)) {
        child.kill();
        child.waitForFinished(5000);
        say(QStringLiteral("  %1 N=%2: no result within %3 s").arg(what).arg(n).arg(ChildLimitMs / 1000));
        return figures;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("dialog: ")))
            say(QStringLiteral("  %1 N=%2 showed a %3").arg(what).arg(n).arg(line));
    }
    figures.fields = Bench::parseResult(out);
    if (figures.fields.isEmpty()) {
        say(QStringLiteral("  %1 N=%2: the child gave no result (exit %3)").arg(what).arg(n).arg(child.exitCode()));
        const QString err = QString::fromUtf8(child.readAllStandardError()).right(2000);
        if (!err.isEmpty())
            say(err);
        return figures;
    }
    figures.ok = true;
    figures.n = n;
    const double shown = Bench::field(figures.fields, QStringLiteral("shown_ms"));
    const double tree = Bench::field(figures.fields, QStringLiteral("tree_ms"),
                                     Bench::field(figures.fields, QStringLiteral("created_ms")));
    const double grown = Bench::field(figures.fields, QStringLiteral("peak_kb"))
        - Bench::field(figures.fields, QStringLiteral("base_kb"));
    figures.msPerControl = shown / n;
    figures.treeMsPerControl = tree / n;
    figures.kbPerControl = grown / n;
    figures.itemsPerControl = Bench::field(figures.fields, QStringLiteral("items")) / n;
    if (Bench::field(figures.fields, QStringLiteral("framed")) == 0)
        say(QStringLiteral("  %1 N=%2: no frame was drawn within %3 s; time counted to the limit")
                .arg(what)
                .arg(n)
                .arg(FrameLimitMs / 1000));
    return figures;
}

// The fastest of a few runs: what else the machine does only ever adds time.
Figures bestOf(int runs, const QString& what, int n)
{
    Figures best;
    for (int i = 0; i < runs; ++i) {
        const Figures figures = runChild(what, n);
        if (figures.ok && (!best.ok || figures.msPerControl < best.msPerControl))
            best = figures;
    }
    return best;
}

int driver(const QList<int>& sizes)
{
    say(QStringLiteral("bench_open: open a generated design in the main window (offscreen), each size in its own "
                       "process"));
    say(QStringLiteral("  design: 2 faders, 2 mute buttons and 1 label in every 5 controls, about 40 per panel, "
                       "10 panels per scene, on up to 20 processor chassis"));
    say(QStringLiteral("  ours: ask the model to open -> first panel drawn (whole tree built); floor: the same "
                       "number of bare QML items from one component, then a frame"));
    QMap<int, Figures> ours;
    QMap<int, Figures> floors;
    for (const int n : sizes) {
        const Figures floor = bestOf(FloorRuns, QStringLiteral("floor"), n);
        const Figures open = bestOf(OpenRuns, QStringLiteral("open"), n);
        floors.insert(n, floor);
        ours.insert(n, open);
        if (!open.ok)
            continue;
        say(QStringLiteral("  N=%1 (%2 panels, %3 chassis, %4 controls built, %5 QML items per control):")
                .arg(n)
                .arg(Bench::field(open.fields, QStringLiteral("panels")))
                .arg(Bench::field(open.fields, QStringLiteral("chassis")))
                .arg(Bench::field(open.fields, QStringLiteral("built")))
                .arg(num(open.itemsPerControl, 1)));
        const double treeKbPerControl = (Bench::field(open.fields, QStringLiteral("tree_kb"))
                                         - Bench::field(open.fields, QStringLiteral("base_kb")))
            / n;
        say(QStringLiteral("    ours: first panel shown at %1 ms (whole tree built at %2 ms): %3 ms per control; peak "
                           "memory %4 KB per control (%5 KB when the tree was built)")
                .arg(num(Bench::field(open.fields, QStringLiteral("shown_ms")), 1),
                     num(Bench::field(open.fields, QStringLiteral("tree_ms")), 1), num(open.msPerControl, 4),
                     num(open.kbPerControl, 1), num(treeKbPerControl, 1)));
        if (floor.ok) {
            say(QStringLiteral("    floor: %1 ms, %2 ms per item, %3 KB per item; ours is %4 x the floor in time, "
                               "%5 x in memory")
                    .arg(num(Bench::field(floor.fields, QStringLiteral("shown_ms")), 1), num(floor.msPerControl, 4),
                         num(floor.kbPerControl, 1),
                         num(floor.msPerControl > 0 ? open.msPerControl / floor.msPerControl : 0.0, 1),
                         num(floor.kbPerControl > 0 ? open.kbPerControl / floor.kbPerControl : 0.0, 1)));
        }
        say(QStringLiteral("    where it goes: the view changed size %1 times before the first frame, and each change "
                           "rescales every control (%2 ms for one rescaling at this size)")
                .arg(Bench::field(open.fields, QStringLiteral("view_resizes")))
                .arg(num(Bench::field(open.fields, QStringLiteral("rescale_ms")), 1)));
    }

    say(QStringLiteral("goals:"));
    // The same two goals at the goal size and at the large size, each against the floor measured at its size.
    for (const int n : {GoalSize, LargeSize}) {
        if (!ours.value(n).ok || !floors.value(n).ok) {
            say(QStringLiteral("  N=%1 was not measured").arg(n));
            continue;
        }
        const Figures& open = ours[n];
        const double ratio = open.msPerControl / qMax(1e-9, floors[n].msPerControl);
        Bench::sayGoal(QStringLiteral("time per control at N=%1").arg(n),
                       QStringLiteral("%1 ms = %2 x the bare item").arg(num(open.msPerControl, 4), num(ratio, 1)),
                       QStringLiteral("<= %1 x the bare item").arg(num(TimeRatioGoal, 0)), ratio <= TimeRatioGoal);
        Bench::sayGoal(QStringLiteral("memory per control at N=%1").arg(n),
                       QStringLiteral("%1 KB").arg(num(open.kbPerControl, 1)),
                       QStringLiteral("<= %1 KB").arg(num(MemoryGoalKb, 0)), open.kbPerControl <= MemoryGoalKb);
    }
    if (ours.value(GoalSize).ok && ours.value(LargeSize).ok) {
        const double time = ours[LargeSize].msPerControl / qMax(1e-9, ours[GoalSize].msPerControl);
        const double memory = ours[LargeSize].kbPerControl / qMax(1e-9, ours[GoalSize].kbPerControl);
        Bench::sayGoal(QStringLiteral("growth 2000 -> 10000, time per control"),
                       QStringLiteral("x %1").arg(num(time, 2)),
                       QStringLiteral("linear (<= x %1 with run-to-run noise)").arg(num(LinearTolerance, 2)),
                       time <= LinearTolerance);
        Bench::sayGoal(QStringLiteral("growth 2000 -> 10000, memory per control"),
                       QStringLiteral("x %1").arg(num(memory, 2)),
                       QStringLiteral("linear (<= x %1 with run-to-run noise)").arg(num(LinearTolerance, 2)),
                       memory <= LinearTolerance);
    } else {
        say(QStringLiteral("  growth 2000 -> 10000 was not measured"));
    }
    // A slow or busy machine is no reason to fail; only a program that measured nothing at all fails.
    for (const Figures& open : std::as_const(ours)) {
        if (open.ok)
            return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();

    const qsizetype child = args.indexOf(QStringLiteral("--child"));
    if (child >= 0 && child + 2 < args.size()) {
        VlrTest::prepareEnvironment();
        QApplication app(argc, argv);
        Bench::quietLog();
        const QString what = args.at(child + 1);
        const int n = qMax(1, args.at(child + 2).toInt());
        if (what == QLatin1String("floor")) {
            BenchDesign::Shape shape;
            shape.controls = n;
            shape.panels = BenchDesign::panelsFor(n);
            // Only counts are wanted here: the generator is cheap next to what is measured.
            return childFloor(n, BenchDesign::generate(shape).controlsOnFirstPanel);
        }
        return childOpen(n);
    }

    QCoreApplication app(argc, argv);
    QList<int> sizes{200, GoalSize, LargeSize};
    const qsizetype at = args.indexOf(QStringLiteral("--sizes"));
    if (at >= 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString& s : args.at(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (s.toInt() > 0)
                sizes.append(s.toInt());
        }
    }
    return driver(sizes);
}
