// A control's round trip on a quiet link: one processor chassis (the loopback simulator) that accepts
// subscriptions, a generated design whose one panel has every key subscribed before anything is timed, so no
// poll query waits ahead of a set.
//
// - Control to wire: a drag-like move of the fader, made the way its QML item makes it (the item is dragging
//   and its position changes), to the command's bytes read by the simulator. The fader holds a move for its
//   20 ms send delay and the worker writes on its 10 ms tick.
// - Wire to control, a reply the worker waits for: the worker has written a query and waits for its answer;
//   from the answer's bytes written by the simulator to the fader item's "value" changed.
// - Wire to control, a pushed value: the simulator's own change of a subscribed value, from its bytes written
//   to the item's "value" changed. Nothing waits for it, so it is taken on the worker's next tick.
// - The floor: a bare QTcpSocket's write read back by the simulator, and the simulator's write read by it.
//
// Each figure is 1,000 samples after a warm-up, with random gaps so that the samples fall anywhere in the
// worker's tick. The program prints figures; it never fails because a machine is slow.
#include "BenchDesign.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include "CComposite.h"
#include "ITcpClient.h"
#include "ITcpClientThread.h"
#include "MModel.h"
#include "MainWindow.h"
#include "PProtocol.h"
#include "PVLDProtocol.h"
#include "ProcessorSimulator.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "VQmlFrame.h"
#include "WSlider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using Bench::num;
using Bench::say;

namespace {

constexpr int Samples = 1000;
constexpr int WarmUp = 50;
constexpr int SampleLimitMs = 1000;  // a sample that has not completed by then counts as lost
constexpr int SimulatorLifetimeMs = 240000;
constexpr int SetUpLimitMs = 15000;
constexpr double TickMs = ITcpClientThread::DispatchIntervalMs;
constexpr double ThrottleMs = WSlider::SendDelayMs;
// The goals: control to wire within the throttle, the tick and 2 ms at the 99th percentile; a reply the
// worker waits for in the QML property in under 1 ms at the median.
constexpr double WireGoalMs = ThrottleMs + TickMs + 2.0;
constexpr double ReplyGoalMs = 1.0;

// Tells when a QML property changes: its notify signal is connected to changed().
class PropertyWatch : public QObject
{
    Q_OBJECT
public:
    PropertyWatch(QObject* item, const char* name, const QElapsedTimer& clock) : m_clock(clock)
    {
        const QMetaObject* meta = item->metaObject();
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).hasNotifySignal()) {
            const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("changed()"));
            m_ok = bool(connect(item, meta->property(index).notifySignal(), this, slot));
        }
    }
    bool isOk() const { return m_ok; }
    void arm() { m_changedNs = -1; }
    qint64 changedNs() const { return m_changedNs; }

public slots:
    void changed()
    {
        if (m_changedNs < 0)
            m_changedNs = m_clock.nsecsElapsed();
    }

private:
    const QElapsedTimer& m_clock;
    qint64 m_changedNs = -1;
    bool m_ok = false;
};

struct Series
{
    QList<double> ms;
    int lost = 0;
};

// Runs warm-up and samples of one measurement; sample() answers the latency in ms, or a negative number
// when the sample was lost.
Series measure(const std::function<double(int)>& sample)
{
    Series series;
    for (int i = 0; i < WarmUp + Samples; ++i) {
        const double ms = sample(i);
        if (i < WarmUp)
            continue;
        if (ms < 0)
            ++series.lost;
        else
            series.ms.append(ms);
    }
    return series;
}

QString describe(const Series& series)
{
    return QStringLiteral("median %1 ms, 99th percentile %2 ms, worst %3 ms (%4 samples, %5 lost)")
        .arg(num(Bench::percentile(series.ms, 0.5)), num(Bench::percentile(series.ms, 0.99)),
             num(Bench::percentile(series.ms, 1.0)))
        .arg(series.ms.size())
        .arg(series.lost);
}

// A fader position's value text as the processor writes it (step 0.5).
QByteArray valueText(int position)
{
    return QByteArray::number(position * 0.5, 'f', 1);
}

// The floor: a bare socket and the simulator, nothing of ours between them.
void floorFigures(QRandomGenerator& random, const QElapsedTimer& clock)
{
    ProcessorSimulator sim;
    sim.setLifetime(SimulatorLifetimeMs);
    if (!sim.listen()) {
        say(QStringLiteral("  floor: the simulator could not listen"));
        return;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim.port());
    if (!socket.waitForConnected(SetUpLimitMs)) {
        say(QStringLiteral("  floor: no connection to the simulator"));
        return;
    }
    qint64 readNs = -1;
    QObject::connect(&sim, &ProcessorSimulator::commandReceived, &sim, [&](const QByteArray& command) {
        if (command.startsWith("SA ") && readNs < 0)
            readNs = clock.nsecsElapsed();
    });
    qint64 gotNs = -1;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        if (socket.readAll().contains("GA") && gotNs < 0)
            gotNs = clock.nsecsElapsed();
    });
    Bench::waitUntil([&] { return sim.clientCount() > 0; }, SetUpLimitMs);

    const Series write = measure([&](int i) {
        Bench::pause(1 + int(random.bounded(3)));
        readNs = -1;
        const qint64 t0 = clock.nsecsElapsed();
        socket.write("SA \"Gain 1\">1=" + valueText(-i % 100) + "\r");
        socket.flush();
        if (!Bench::waitUntil([&] { return readNs >= 0; }, SampleLimitMs, 1))
            return -1.0;
        return double(readNs - t0) / 1e6;
    });
    const Series read = measure([&](int i) {
        Bench::pause(1 + int(random.bounded(3)));
        gotNs = -1;
        const qint64 t0 = clock.nsecsElapsed();
        sim.send("GA\"Gain 1\">1=" + valueText(-i % 100) + "\r");
        if (!Bench::waitUntil([&] { return gotNs >= 0; }, SampleLimitMs, 1))
            return -1.0;
        return double(gotNs - t0) / 1e6;
    });
    say(QStringLiteral("  floor, a bare QTcpSocket's write read by the simulator: ") + describe(write));
    say(QStringLiteral("  floor, the simulator's write read by a bare QTcpSocket: ") + describe(read));
}

} // namespace

int main(int argc, char** argv)
{
    VlrTest::prepareEnvironment();
    QApplication app(argc, argv);
    Bench::quietLog();
    QStringList dialogs;
    Bench::recordDialogs(&dialogs);

    say(QStringLiteral("bench_roundtrip: one fader, one processor that pushes values, every key subscribed; "
                       "%1 samples after %2 of warm-up").arg(Samples).arg(WarmUp));
    QElapsedTimer clock;
    clock.start();
    QRandomGenerator random(20240612);

    ProcessorSimulator sim;
    sim.setLifetime(SimulatorLifetimeMs);
    sim.setProbeAnswer(ProcessorSimulator::ProbeAnswer::Yes);
    if (!sim.listen()) {
        say(QStringLiteral("  the simulator could not listen"));
        return 1;
    }
    BenchDesign::Shape shape;
    shape.controls = 40;
    shape.panels = 1;
    shape.chassis = 1;
    shape.ports = {sim.port()};
    const BenchDesign::Design design = BenchDesign::generate(shape);
    for (const BenchDesign::Bound& bound : design.faderControls + design.buttonControls)
        sim.setValue(bound.key(), BenchDesign::startValue(bound));
    const BenchDesign::Bound level = design.faderControls.first();

    // The query the worker is made to wait for: the simulator leaves it unanswered, and the benchmark
    // writes the answer itself at a time it knows.
    const QByteArray query = PVLDProtocol::buildQueryStruct1(level.block, level.index).toUtf8();
    const QByteArray expected = query.chopped(1) + '=';
    sim.setResponder([held = query.chopped(1)](const QByteArray& command) -> std::optional<QByteArray> {
        if (command == held)
            return QByteArray();
        return std::nullopt;
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Roundtrip.cpz"));
    if (!BenchDesign::writeArchive(design, path, QStringLiteral("Roundtrip"))) {
        say(QStringLiteral("  cannot write the design"));
        return 1;
    }
    int status = 0;
    {
        MainWindow window;
        MModel* model = Bench::showDesign(window, path);
        CControl* control = model && model->getScenes() ? model->getScenes()->findControl(level.controlId) : nullptr;
        auto* fader = control ? qobject_cast<WSlider*>(control->findWidget(QStringLiteral("slider"))) : nullptr;
        auto* item = fader ? qobject_cast<QQuickItem*>(fader->getWidget()) : nullptr;
        if (!item) {
            say(QStringLiteral("  the design's fader was not built"));
            for (const QString& dialog : std::as_const(dialogs))
                say(QStringLiteral("  dialog: ") + dialog);
            return 1;
        }

        window.toggleConnection();
        auto* client = fader->getProtocol() ? qobject_cast<ITcpClient*>(fader->getProtocol()->getInterface()) : nullptr;
        const int keys = design.faders + design.buttons;
        const bool quiet = client && Bench::waitUntil(
                                         [&] {
                                             return client->isOnline() && client->supportsSubscriptions()
                                                 && sim.subscriptions().size() >= keys;
                                         },
                                         SetUpLimitMs);
        if (!quiet) {
            say(QStringLiteral("  the link did not come up with every key subscribed (%1 of %2)")
                    .arg(sim.subscriptions().size())
                    .arg(keys));
            window.toggleConnection();
            return 1;
        }
        Bench::pause(500); // the first values have arrived and been shown

        qint64 setNs = -1;
        qint64 queryNs = -1;
        QByteArray answer;
        const QByteArray setPrefix = "SA " + query.mid(2).chopped(1) + '=';
        QObject::connect(&sim, &ProcessorSimulator::commandReceived, &sim, [&](const QByteArray& command) {
            if (command.startsWith(setPrefix) && setNs < 0)
                setNs = clock.nsecsElapsed();
            if (command == query.chopped(1) && queryNs < 0) {
                queryNs = clock.nsecsElapsed();
                // Answered a little later, at a time of its own, while the worker waits.
                QTimer::singleShot(1 + int(random.bounded(3)), Qt::PreciseTimer, &sim, [&] {
                    queryNs = clock.nsecsElapsed(); // now the time the answer is written
                    sim.send(answer);
                });
            }
        });
        PropertyWatch watch(item, "value", clock);
        if (!watch.isOk()) {
            say(QStringLiteral("  the fader item has no notified \"value\""));
            return 1;
        }

        // Positions that differ from one sample to the next, inside the fader's range (-120 .. 24).
        const auto positionFor = [&](int i) {
            int position = -110 + (i * 7) % 120;
            if (position == item->property("value").toInt())
                position += 1;
            return position;
        };

        const Series wire = measure([&](int i) {
            // Long enough for the echo of the last set to have been taken (one tick), then anywhere in a tick.
            Bench::pause(int(TickMs) + 2 + int(random.bounded(int(TickMs) + 1)));
            setNs = -1;
            item->setProperty("dragging", true);
            const qint64 t0 = clock.nsecsElapsed();
            item->setProperty("value", positionFor(i));
            const bool arrived = Bench::waitUntil([&] { return setNs >= 0; }, SampleLimitMs, 1);
            item->setProperty("dragging", false);
            return arrived ? double(setNs - t0) / 1e6 : -1.0;
        });

        const Series waited = measure([&](int i) {
            Bench::pause(1 + int(random.bounded(int(TickMs))));
            const int position = positionFor(i);
            answer = expected + valueText(position) + '\r';
            queryNs = -1;
            watch.arm();
            client->writeData(query.constData(), uint(query.size()), WaitForResponse, expected.constData(),
                              PVLDProtocol::ReplyTimeoutMs);
            const bool shown = Bench::waitUntil(
                [&] { return watch.changedNs() >= 0 && item->property("value").toInt() == position; },
                SampleLimitMs, 1);
            return shown && queryNs >= 0 ? double(watch.changedNs() - queryNs) / 1e6 : -1.0;
        });

        const Series pushed = measure([&](int i) {
            Bench::pause(1 + int(random.bounded(int(TickMs))));
            const int position = positionFor(i);
            watch.arm();
            const qint64 t0 = clock.nsecsElapsed();
            sim.setValue(level.key(), QString::fromLatin1(valueText(position)));
            const bool shown = Bench::waitUntil(
                [&] { return watch.changedNs() >= 0 && item->property("value").toInt() == position; },
                SampleLimitMs, 1);
            return shown ? double(watch.changedNs() - t0) / 1e6 : -1.0;
        });
        window.toggleConnection();

        say(QStringLiteral("  control to wire (fader move -> set read by the processor): ") + describe(wire));
        say(QStringLiteral("  wire to control, a reply the worker waits for (answer written -> QML value "
                           "changed): ")
            + describe(waited));
        say(QStringLiteral("  wire to control, a pushed value (written -> QML value changed): ") + describe(pushed));
        floorFigures(random, clock);

        say(QStringLiteral("goals:"));
        const double wire99 = Bench::percentile(wire.ms, 0.99);
        Bench::sayGoal(QStringLiteral("control to wire, 99th percentile"), num(wire99) + QStringLiteral(" ms"),
                       QStringLiteral("<= %1 ms (%2 ms throttle + %3 ms tick + 2 ms)")
                           .arg(num(WireGoalMs, 0), num(ThrottleMs, 0), num(TickMs, 0)),
                       !wire.ms.isEmpty() && wire99 <= WireGoalMs);
        const double waitedMedian = Bench::percentile(waited.ms, 0.5);
        Bench::sayGoal(QStringLiteral("a reply the worker waits for, median"), num(waitedMedian, 3) + QStringLiteral(" ms"),
                       QStringLiteral("< %1 ms").arg(num(ReplyGoalMs, 0)),
                       !waited.ms.isEmpty() && waitedMedian < ReplyGoalMs);
        say(QStringLiteral("  a pushed value, median %1 ms: no goal (it waits for the worker's next %2 ms tick)")
                .arg(num(Bench::percentile(pushed.ms, 0.5)), num(TickMs, 0)));
        if (wire.ms.isEmpty() || waited.ms.isEmpty() || pushed.ms.isEmpty())
            status = 1;
    }
    UDialogs::clearHandler();
    UArchive::instance()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

#include "bench_roundtrip.moc"
