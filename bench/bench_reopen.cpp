// Opening designs again and again, as an installation that opens designs all day or receives a new one now
// and then: the main window's own commands (File > Open, its file dialog answered with the design, and the
// window's close of the design), 50 times, with nothing online. Figures: the resident memory after the 5th
// and after the last cycle, and the peak, for the demo design and for a generated design of 2,000 controls.
// Each design and road runs in a process of its own, so that none inherits the heap of another.
//
// The roads:
//   close    File > Open, a frame, the window closes the design, a frame: each step from the main event
//            loop, as a menu command arrives.
//   replace  File > Open over the design that is open (the way a received design replaces one), a frame.
//   nowait   File > Open and close called one after the other, with only pending events processed between
//            them (no turn of the event loop, so nothing released with deferred deletion is freed): how a
//            script or a test driver that never returns to the event loop sees it. No goal: the application
//            returns to its event loop after every command.
//
//   bench_reopen                             every design and road, 50 cycles each
//   bench_reopen --cycles 20                 fewer cycles (the goal is read at the last one)
//   bench_reopen --child demo close 50       one design and road in this process (what the driver starts);
//                                            prints a RESULT line
//
// The program prints figures; it never fails because a machine is slow.
#include "BenchDesign.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include "MainWindow.h"
#include "UDialogs.h"
#include "VQmlFrame.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

using Bench::num;
using Bench::say;

namespace {

constexpr int DefaultCycles = 50;
// The cycle whose memory is the base: by then every cache that fills once (components, images, fonts,
// the scene graph's own pools) has filled.
constexpr int BaseCycle = 5;
constexpr int GeneratedControls = 2000;
// The goal: the last cycle within this much of the base cycle.
constexpr double GoalGrowthMb = 3.0;
constexpr int FrameLimitMs = 10000;
// A little more of the event loop after each drawn frame, for what the frame itself posted.
constexpr int SettleMs = 20;
// Between two commands of the road without a turn of the event loop: this many rounds of pending events.
constexpr int NoWaitRounds = 10;
constexpr int NoWaitRoundMs = 3;
constexpr int ChildLimitMs = 300000;

const QString RoadClose = QStringLiteral("close");
const QString RoadReplace = QStringLiteral("replace");
const QString RoadNoWait = QStringLiteral("nowait");

// --- one design and road in this process ------------------------------------------------------------------------

// What a run records after each cycle.
struct Cycles
{
    int done = 0;
    int framesMissed = 0;
    double openMs = 0.0;
    QList<qint64> rssKb;
    QList<int> items; // items of the scene
};

// Runs the cycles of the close and replace roads from the main event loop, one step per turn of it, as a
// user's commands arrive.
class Cycler : public QObject
{
public:
    Cycler(MainWindow* window, bool closeEach, int cycles)
        : m_window(window)
        , m_closeEach(closeEach)
        , m_cycles(cycles)
    {
    }

    void start() { QTimer::singleShot(0, this, [this] { open(); }); }

    Cycles figures;

private:
    void open()
    {
        QElapsedTimer clock;
        clock.start();
        m_window->getOpenAction()->trigger();
        figures.openMs += double(clock.nsecsElapsed()) / 1e6;
        afterFrame([this] {
            if (m_closeEach)
                close();
            else
                endCycle();
        });
    }

    void close()
    {
        m_window->resetVC();
        afterFrame([this] { endCycle(); });
    }

    void endCycle()
    {
        ++figures.done;
        figures.rssKb.append(Bench::statusKb("VmRSS"));
        figures.items.append(Bench::countItems(m_window->getFrame()->contentItem()));
        if (figures.done < m_cycles)
            QTimer::singleShot(0, this, [this] { open(); });
        else
            QCoreApplication::exit(0);
    }

    // Back in the event loop: asks for a frame, and goes on once it has been drawn (or after the limit) and
    // the loop has turned a little more.
    void afterFrame(const std::function<void()>& next)
    {
        const int step = ++m_step;
        QQuickWindow* frame = m_window->getFrame();
        const auto go = [this, step, next] {
            if (step != m_step)
                return;
            ++m_step;
            QTimer::singleShot(SettleMs, this, next);
        };
        connect(frame, &QQuickWindow::frameSwapped, this, go, Qt::SingleShotConnection);
        QTimer::singleShot(FrameLimitMs, this, [this, step, go] {
            if (step == m_step) {
                ++figures.framesMissed;
                go();
            }
        });
        frame->update();
    }

    MainWindow* m_window;
    bool m_closeEach;
    int m_cycles;
    int m_step = 0;
};

// Pending events only, as a driver that never returns to the event loop processes them.
void processPending()
{
    for (int i = 0; i < NoWaitRounds; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(NoWaitRoundMs);
    }
}

Cycles runNoWait(MainWindow& window, int cycles)
{
    Cycles figures;
    for (int i = 0; i < cycles; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.getOpenAction()->trigger();
        figures.openMs += double(clock.nsecsElapsed()) / 1e6;
        processPending();
        window.resetVC();
        processPending();
        ++figures.done;
        figures.rssKb.append(Bench::statusKb("VmRSS"));
        figures.items.append(Bench::countItems(window.getFrame()->contentItem()));
    }
    return figures;
}

int child(const QString& which, const QString& road, int cycles)
{
    QTemporaryDir dir;
    QString path;
    int controls = 0;
    if (which == QLatin1String("demo")) {
        path = QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz");
    } else {
        BenchDesign::Shape shape;
        shape.controls = GeneratedControls;
        shape.panels = BenchDesign::panelsFor(GeneratedControls);
        shape.chassis = BenchDesign::chassisFor(GeneratedControls);
        const BenchDesign::Design design = BenchDesign::generate(shape);
        controls = design.faders + design.buttons + design.labels;
        path = dir.filePath(QStringLiteral("Bench.cpz"));
        if (!BenchDesign::writeArchive(design, path, QStringLiteral("Bench"))) {
            say(QStringLiteral("cannot write the design at ") + path);
            return 1;
        }
    }

    // The file dialog answers with the design; every other dialog is recorded and answered at once.
    QStringList dialogs;
    UDialogs::setHandler([&](const UDialogs::Request& request) {
        if (request.kind == UDialogs::Kind::OpenFile)
            return QVariant(path);
        dialogs.append(request.title + QStringLiteral(": ") + request.text);
        return QVariant();
    });

    int rc = 0;
    {
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(window.getFrame())) {
            say(QStringLiteral("the main window was not shown"));
            return 1;
        }
        const qint64 startKb = Bench::statusKb("VmRSS");
        const int startItems = Bench::countItems(window.getFrame()->contentItem());
        Bench::resetPeak();
        Cycles figures;
        if (road == RoadNoWait) {
            figures = runNoWait(window, cycles);
        } else {
            Cycler cycler(&window, road == RoadClose, cycles);
            cycler.start();
            QApplication::exec();
            figures = cycler.figures;
        }
        const qint64 peakKb = Bench::statusKb("VmHWM");

        for (const QString& dialog : std::as_const(dialogs).mid(0, 5))
            say(QStringLiteral("dialog: ") + dialog);
        const int base = qMin(BaseCycle, figures.done) - 1;
        if (base < 0) {
            say(QStringLiteral("no cycle ran"));
            rc = 1;
        } else {
            say(Bench::resultLine({{QStringLiteral("design"), which},
                                   {QStringLiteral("road"), road},
                                   {QStringLiteral("controls"), QString::number(controls)},
                                   {QStringLiteral("cycles"), QString::number(figures.done)},
                                   {QStringLiteral("dialogs"), QString::number(dialogs.size())},
                                   {QStringLiteral("frames_missed"), QString::number(figures.framesMissed)},
                                   {QStringLiteral("open_ms"), num(figures.openMs / figures.done, 1)},
                                   {QStringLiteral("start_kb"), QString::number(startKb)},
                                   {QStringLiteral("base_kb"), QString::number(figures.rssKb.at(base))},
                                   {QStringLiteral("last_kb"), QString::number(figures.rssKb.last())},
                                   {QStringLiteral("peak_kb"), QString::number(peakKb)},
                                   {QStringLiteral("start_items"), QString::number(startItems)},
                                   {QStringLiteral("base_items"), QString::number(figures.items.at(base))},
                                   {QStringLiteral("last_items"), QString::number(figures.items.last())}}));
        }
    }
    UDialogs::clearHandler();
    return rc;
}

// --- the driver ---------------------------------------------------------------------------------------------------

QList<QPair<QString, QString>> runChild(const QString& which, const QString& road, int cycles, const QString& title)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), which, road, QString::number(cycles)});
    if (!process.waitForFinished(ChildLimitMs)) {
        process.kill();
        process.waitForFinished(5000);
        say(QStringLiteral("    %1: no result within %2 s").arg(road).arg(ChildLimitMs / 1000));
        return {};
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("dialog: ")))
            say(QStringLiteral("    %1 showed a %2").arg(title, line));
    }
    const auto fields = Bench::parseResult(out);
    if (fields.isEmpty()) {
        say(QStringLiteral("    %1: the child gave no result (exit %2)").arg(road).arg(process.exitCode()));
        const QString err = QString::fromUtf8(process.readAllStandardError()).right(2000);
        if (!err.isEmpty())
            say(err);
    }
    return fields;
}

int driver(int cycles)
{
    say(QStringLiteral("bench_reopen: open a design %1 times through the main window's own commands (offscreen, "
                       "nothing online), each design and road in its own process")
            .arg(cycles));
    say(QStringLiteral("  close: File > Open, a frame, the window's close, a frame, each from the event loop; "
                       "replace: File > Open over the open design, a frame; nowait: open and close one after "
                       "the other with only pending events between them (no goal)"));
    struct Goal
    {
        QString what;
        double growthMb;
    };
    QList<Goal> goals;
    bool any = false;
    const QList<QPair<QString, QString>> roads{{RoadClose, QStringLiteral("close, then open")},
                                               {RoadReplace, QStringLiteral("open over the open design")},
                                               {RoadNoWait, QStringLiteral("no event-loop turn between commands")}};
    for (const QString& which : {QStringLiteral("demo"), QStringLiteral("generated")}) {
        const QString title = which == QLatin1String("demo")
            ? QStringLiteral("examples/Demo.cpz")
            : QStringLiteral("a generated design of %1 controls").arg(GeneratedControls);
        say(QStringLiteral("  %1:").arg(title));
        for (const auto& [road, roadTitle] : roads) {
            const auto fields = runChild(which, road, cycles, title);
            if (fields.isEmpty())
                continue;
            any = true;
            const auto mb = [&](const char* key) { return Bench::field(fields, QLatin1String(key)) / 1024.0; };
            const int done = int(Bench::field(fields, QStringLiteral("cycles")));
            const double growth = mb("last_kb") - mb("base_kb");
            say(QStringLiteral("    %1: resident %2 MB before, %3 MB after cycle %4, %5 MB after cycle %6 "
                               "(%7 MB per cycle); peak %8 MB; %9 ms per open")
                    .arg(roadTitle, num(mb("start_kb"), 1), num(mb("base_kb"), 1), QString::number(BaseCycle),
                         num(mb("last_kb"), 1), QString::number(done),
                         num(done > BaseCycle ? growth / (done - BaseCycle) : 0.0, 3), num(mb("peak_kb"), 1),
                         num(Bench::field(fields, QStringLiteral("open_ms")), 1)));
            say(QStringLiteral("      items in the scene: %1 before, %2 after cycle %3, %4 after cycle %5")
                    .arg(Bench::field(fields, QStringLiteral("start_items")))
                    .arg(Bench::field(fields, QStringLiteral("base_items")))
                    .arg(BaseCycle)
                    .arg(Bench::field(fields, QStringLiteral("last_items")))
                    .arg(done));
            if (Bench::field(fields, QStringLiteral("frames_missed")) > 0)
                say(QStringLiteral("      %1 frames were not drawn within %2 s")
                        .arg(Bench::field(fields, QStringLiteral("frames_missed")))
                        .arg(FrameLimitMs / 1000));
            if (Bench::field(fields, QStringLiteral("dialogs")) > 0)
                say(QStringLiteral("      %1 dialogs were shown").arg(Bench::field(fields, QStringLiteral("dialogs"))));
            if (road != RoadNoWait)
                goals.append({QStringLiteral("%1, %2: resident growth from cycle %3 to %4")
                                  .arg(title, roadTitle)
                                  .arg(BaseCycle)
                                  .arg(done),
                              growth});
        }
    }
    say(QStringLiteral("goals:"));
    for (const Goal& goal : std::as_const(goals)) {
        Bench::sayGoal(goal.what, QStringLiteral("%1 MB").arg(num(goal.growthMb, 2)),
                       QStringLiteral("<= %1 MB").arg(num(GoalGrowthMb, 0)), goal.growthMb <= GoalGrowthMb);
    }
    // A slow machine is no reason to fail; only a program that measured nothing at all fails.
    return any ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    const qsizetype at = args.indexOf(QStringLiteral("--child"));
    if (at >= 0 && at + 3 < args.size()) {
        VlrTest::prepareEnvironment();
        QApplication app(argc, argv);
        Bench::quietLog();
        return child(args.at(at + 1), args.at(at + 2), qMax(BaseCycle, args.at(at + 3).toInt()));
    }

    QCoreApplication app(argc, argv);
    int cycles = DefaultCycles;
    const qsizetype c = args.indexOf(QStringLiteral("--cycles"));
    if (c >= 0 && c + 1 < args.size())
        cycles = qMax(BaseCycle + 1, args.at(c + 1).toInt());
    return driver(cycles);
}
