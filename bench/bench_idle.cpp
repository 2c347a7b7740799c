// What being online costs when nobody touches anything: a generated design of 2,000 controls over 20
// processor chassis, all online to simulators that run in a child process (so that their work is not
// counted), shown for 30 s. Figures: CPU time of the application (every thread, user and system) per second
// of wall time, and the bytes it sends per second.
//
// Beside it, the timer floor: the timers that the application runs by design, alone and doing nothing:
// 20 workers ticking every 10 ms, and the panel's poll every 250 ms that sweeps its controls one per 5 ms.
//
// Both kinds of processor are measured: one that pushes values (subscriptions; the quiet case the goal is
// about) and one that has to be polled (every control of the shown panel asked once a second).
//
//   bench_idle                          both runs, 30 s each
//   bench_idle --seconds 10             shorter runs
//   bench_idle --simulators 20 --subscriptions yes --controls 2000
//                                       the child: starts the simulators, prints their ports, answers "count"
//
// The program prints figures; it never fails because a machine is slow.
#include "BenchDesign.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include "CComposite.h"
#include "IComposite.h"
#include "MModel.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "VQmlFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

using Bench::num;
using Bench::say;

namespace {

constexpr int Chassis = 20;
constexpr int Controls = 2000;
constexpr int DefaultSeconds = 30;
constexpr int FloorSeconds = 8;
constexpr int SettleMs = 5000;
constexpr int LinkLimitMs = 20000;
constexpr int ChildReplyLimitMs = 10000;
// The child stops by itself this long after it started, whatever its parent does.
constexpr int ChildLifetimeMs = 240000;
// The application's own clocks, as the floor runs them.
constexpr int WorkerTickMs = 10;
constexpr int PollMs = 250;
constexpr int SweepStepMs = 5;
// The goal: the floor plus 1 % of one core.
constexpr double GoalMarginPercent = 1.0;

// --- the child: the simulators ----------------------------------------------------------------------------------

int childSimulators(int& argc, char** argv, int count, bool subscriptions, int controls)
{
    QCoreApplication app(argc, argv);
    Bench::quietLog();
    BenchDesign::Shape shape;
    shape.controls = controls;
    shape.panels = BenchDesign::panelsFor(controls);
    shape.chassis = count;
    const BenchDesign::Design design = BenchDesign::generate(shape);

    std::vector<std::unique_ptr<ProcessorSimulator>> simulators;
    qint64 bytes = 0;
    qint64 commands = 0;
    QStringList ports;
    for (int c = 0; c < count; ++c) {
        auto sim = std::make_unique<ProcessorSimulator>();
        sim->setLifetime(ChildLifetimeMs);
        sim->setProbeAnswer(subscriptions ? ProcessorSimulator::ProbeAnswer::Yes : ProcessorSimulator::ProbeAnswer::No);
        if (!sim->listen()) {
            std::printf("ERROR cannot listen\n");
            return 1;
        }
        QObject::connect(sim.get(), &ProcessorSimulator::commandReceived, sim.get(), [&](const QByteArray& command) {
            bytes += command.size() + 1; // with its CR
            ++commands;
        });
        ports.append(QString::number(sim->port()));
        simulators.push_back(std::move(sim));
    }
    for (const BenchDesign::Bound& bound : design.faderControls + design.buttonControls)
        simulators.at(size_t(bound.chassis))->setValue(bound.key(), BenchDesign::startValue(bound));
    // What a long run records is of no interest here, only counted.
    QTimer forget;
    QObject::connect(&forget, &QTimer::timeout, &app, [&] {
        for (auto& sim : simulators)
            sim->clearReceived();
    });
    forget.start(1000);

    std::printf("PORTS %s\n", qPrintable(ports.join(QLatin1Char(' '))));
    std::fflush(stdout);

    // Commands from the parent, one a line; the end of input ends the child.
    QByteArray input;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            notifier.setEnabled(false);
            app.quit();
            return;
        }
        input.append(buffer, int(n));
        if (input.size() > 4096)
            input.clear(); // no command is that long
        qsizetype end = 0;
        while ((end = input.indexOf('\n')) >= 0) {
            const QByteArray line = input.left(end).trimmed();
            input.remove(0, end + 1);
            if (line == "count") {
                int subscribed = 0;
                int clients = 0;
                for (const auto& sim : simulators) {
                    subscribed += int(sim->subscriptions().size());
                    clients += sim->clientCount();
                }
                std::printf("COUNT %lld %lld %d %d\n", qlonglong(bytes), qlonglong(commands), subscribed, clients);
                std::fflush(stdout);
            } else if (line == "quit") {
                app.quit();
            }
        }
    });
    QTimer::singleShot(ChildLifetimeMs, &app, &QCoreApplication::quit);
    return app.exec();
}

// --- the parent ---------------------------------------------------------------------------------------------------

struct Usage
{
    double cpuPercent = 0; // of one core
    double seconds = 0;
};

// Measures CPU per wall second while the event loop runs for ms.
Usage runFor(int ms)
{
    const double cpu0 = Bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Bench::pause(ms);
    Usage usage;
    usage.seconds = double(wall.nsecsElapsed()) / 1e9;
    usage.cpuPercent = usage.seconds > 0 ? 100.0 * (Bench::cpuSeconds() - cpu0) / usage.seconds : 0.0;
    return usage;
}

// The application's timers alone, doing nothing.
Usage timerFloor(int seconds, int sweepSteps)
{
    QObject owner;
    std::vector<std::unique_ptr<QTimer>> workers;
    for (int i = 0; i < Chassis; ++i) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QTimer* t = timer.get();
        // As a worker does: dispatch, then start the next tick.
        QObject::connect(t, &QTimer::timeout, &owner, [t] { t->start(WorkerTickMs); });
        t->start(WorkerTickMs);
        workers.push_back(std::move(timer));
    }
    int step = 0;
    QTimer sweep;
    sweep.setSingleShot(true);
    QObject::connect(&sweep, &QTimer::timeout, &owner, [&] {
        if (++step < sweepSteps)
            sweep.start(SweepStepMs);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &owner, [&] {
        step = 0;
        sweep.start(SweepStepMs);
    });
    poll.start(PollMs);
    return runFor(seconds * 1000);
}

class Child
{
public:
    bool start(bool subscriptions, QList<quint16>* ports)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--simulators"), QString::number(Chassis), QStringLiteral("--subscriptions"),
                         subscriptions ? QStringLiteral("yes") : QStringLiteral("no"), QStringLiteral("--controls"),
                         QString::number(Controls)});
        const QByteArray line = readLine("PORTS ");
        for (const QByteArray& port : line.mid(6).split(' ')) {
            if (port.toUInt() > 0)
                ports->append(quint16(port.toUInt()));
        }
        return ports->size() == Chassis;
    }

    struct Count
    {
        qint64 bytes = -1;
        qint64 commands = -1;
        int subscriptions = -1;
        int clients = -1;
    };

    Count count()
    {
        m_process.write("count\n");
        const QList<QByteArray> parts = readLine("COUNT ").split(' ');
        Count c;
        if (parts.size() >= 5) {
            c.bytes = parts.at(1).toLongLong();
            c.commands = parts.at(2).toLongLong();
            c.subscriptions = parts.at(3).toInt();
            c.clients = parts.at(4).toInt();
        }
        return c;
    }

    ~Child()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    // The next line that starts with prefix, read while the event loop runs; empty when none came in time.
    QByteArray readLine(const QByteArray& prefix)
    {
        QByteArray found;
        Bench::waitUntil(
            [&] {
                while (m_process.canReadLine()) {
                    const QByteArray line = m_process.readLine().trimmed();
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            ChildReplyLimitMs, 2);
        return found;
    }

    QProcess m_process;
};

struct Online
{
    bool ok = false;
    Usage usage;
    double bytesPerSecond = 0;
    double commandsPerSecond = 0;
    int links = 0;
    int subscriptions = 0;
};

Online runOnline(bool subscriptions, int seconds, QStringList* dialogs)
{
    Online result;
    Child child;
    QList<quint16> ports;
    if (!child.start(subscriptions, &ports)) {
        say(QStringLiteral("  the simulators did not start"));
        return result;
    }
    BenchDesign::Shape shape;
    shape.controls = Controls;
    shape.panels = BenchDesign::panelsFor(Controls);
    shape.chassis = Chassis;
    shape.ports = ports;
    const BenchDesign::Design design = BenchDesign::generate(shape);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Idle.cpz"));
    if (!BenchDesign::writeArchive(design, path, QStringLiteral("Idle"))) {
        say(QStringLiteral("  cannot write the design"));
        return result;
    }

    MainWindow window;
    MModel* model = Bench::showDesign(window, path);
    if (!model) {
        say(QStringLiteral("  the main window was not shown"));
        return result;
    }
    window.toggleConnection();
    IComposite* links = model->getInterfaces();
    Bench::waitUntil([&] { return links && links->getCount() > 0 && links->getActiveCount() == links->getCount(); },
                     LinkLimitMs, 20);
    result.links = links ? links->getActiveCount() : 0;
    Bench::pause(SettleMs); // first polls, subscriptions and answers

    const Child::Count before = child.count();
    const Usage usage = runFor(seconds * 1000);
    const Child::Count after = child.count();
    window.toggleConnection();

    for (const QString& dialog : std::as_const(*dialogs))
        say(QStringLiteral("  dialog: ") + dialog);
    dialogs->clear();
    if (before.bytes < 0 || after.bytes < 0) {
        say(QStringLiteral("  the simulators gave no count"));
        return result;
    }
    result.ok = true;
    result.usage = usage;
    result.bytesPerSecond = double(after.bytes - before.bytes) / usage.seconds;
    result.commandsPerSecond = double(after.commands - before.commands) / usage.seconds;
    result.subscriptions = after.subscriptions;
    UArchive::instance()->clear();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const auto option = [&](const char* name, const QString& fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };

    if (args.contains(QStringLiteral("--simulators"))) {
        return childSimulators(argc, argv, qBound(1, option("--simulators", QString::number(Chassis)).toInt(), 100),
                               option("--subscriptions", QStringLiteral("yes")) == QLatin1String("yes"),
                               qMax(1, option("--controls", QString::number(Controls)).toInt()));
    }

    VlrTest::prepareEnvironment();
    QApplication app(argc, argv);
    Bench::quietLog();
    QStringList dialogs;
    Bench::recordDialogs(&dialogs);
    const int seconds = qMax(1, option("--seconds", QString::number(DefaultSeconds)).toInt());

    BenchDesign::Shape shape;
    shape.controls = Controls;
    shape.panels = BenchDesign::panelsFor(Controls);
    shape.chassis = Chassis;
    const int sweepSteps = BenchDesign::generate(shape).controlsOnFirstPanel;

    say(QStringLiteral("bench_idle: %1 controls on %2 panels over %3 chassis, online to simulators in a child "
                       "process, %4 s untouched")
            .arg(Controls)
            .arg(shape.panels)
            .arg(Chassis)
            .arg(seconds));
    int status = 0;
    for (const bool pushes : {true, false}) {
        // The floor right before and right after each run, averaged: what a wake-up costs drifts with the
        // machine's other load within a minute.
        const Usage before = timerFloor(qMin(seconds, FloorSeconds), sweepSteps);
        const Online online = runOnline(pushes, seconds, &dialogs);
        const Usage after = timerFloor(qMin(seconds, FloorSeconds), sweepSteps);
        Usage floor;
        floor.seconds = before.seconds + after.seconds;
        floor.cpuPercent = (before.cpuPercent * before.seconds + after.cpuPercent * after.seconds)
            / qMax(1e-9, floor.seconds);
        const QString mode = pushes ? QStringLiteral("processors push values") : QStringLiteral("processors polled");
        say(QStringLiteral("  %1:").arg(mode));
        say(QStringLiteral("    timer floor (%1 workers ticking every %2 ms, a %3 ms poll sweeping %4 controls one "
                           "per %5 ms, nothing else): %6 % of one core over %7 s (%8 % before the run, %9 % after)")
                .arg(Chassis)
                .arg(WorkerTickMs)
                .arg(PollMs)
                .arg(sweepSteps)
                .arg(SweepStepMs)
                .arg(num(floor.cpuPercent), num(floor.seconds, 1), num(before.cpuPercent), num(after.cpuPercent)));
        if (!online.ok) {
            say(QStringLiteral("    not measured"));
            status = 1;
            continue;
        }
        say(QStringLiteral("    online: %1 of %2 links up, %3 subscriptions at the processors; the application sent "
                           "%4 bytes/s (%5 commands/s)")
                .arg(online.links)
                .arg(Chassis)
                .arg(online.subscriptions)
                .arg(num(online.bytesPerSecond, 1), num(online.commandsPerSecond, 1)));
        const double goal = floor.cpuPercent + GoalMarginPercent;
        Bench::sayGoal(QStringLiteral("  CPU per wall second"),
                       QStringLiteral("%1 % of one core over %2 s")
                           .arg(num(online.usage.cpuPercent), num(online.usage.seconds, 1)),
                       QStringLiteral("<= %1 % (floor %2 % + %3 %)")
                           .arg(num(goal), num(floor.cpuPercent), num(GoalMarginPercent, 0)),
                       online.usage.cpuPercent <= goal);
    }
    UDialogs::clearHandler();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
