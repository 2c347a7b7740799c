// How quickly a control's value reaches a processor: the processor protocol
// and its TCP client against the loopback processor simulator.
//
// - Isolated sends with random gaps: the time from PVLDProtocol::send to the
//   command's bytes reaching the simulator. The client's worker writes on its
//   10 ms dispatch tick, so a send waits half a tick on average.
// - A burst: many sends at once, and the rate at which they reach the
//   simulator beside the ceiling of one message per dispatch tick.
//
// Both are run with a processor that does not accept subscriptions (sets wait
// for the acknowledgement) and with one that does (sets wait for nothing).
// The program prints figures; it never fails because a machine is slow.
#include "TestSupport.h"

#include "BenchSupport.h"

#include "CAttributes.h"
#include "HNode.h"
#include "ITcpClient.h"
#include "ITcpClientThread.h"
#include "MModel.h"
#include "PVLDProtocol.h"
#include "ProcessorSimulator.h"
#include "TStrV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int IsolatedSends = 150;
constexpr int GapMinMs = 15;
constexpr int GapMaxMs = 45;
constexpr int BurstSends = 200;
constexpr int WaitLimitMs = 5000; // a command that has not arrived by then counts as lost
constexpr double TickMs = ITcpClientThread::DispatchIntervalMs;

// The attribute record's owner, reduced to what the transform asks of it.
class BenchControl : public CAttributesHost
{
public:
    HNode* hostNode() override { return node; }
    TTransform* hostTransform() override { return nullptr; }
    TTransform* hostFindTransform(unsigned int) override { return nullptr; }
    HNode* node = nullptr;
};

// Runs the event loop for ms milliseconds, or until done() says so.
void spin(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    if (done) {
        if (done())
            return;
        // Polled without sleeping, so the client's own timers run on time.
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        check.start(0);
    }
    limit.start(ms);
    loop.exec();
}

struct Rig
{
    ProcessorSimulator sim;
    MModel model;
    PVLDProtocol protocol;
    ITcpClient client;
    HNode node;
    BenchControl control;
    CAttributes attributes;
    TStrV transform;

    explicit Rig(bool subscriptions)
    {
        sim.setProbeAnswer(subscriptions ? ProcessorSimulator::ProbeAnswer::Yes : ProcessorSimulator::ProbeAnswer::No);
        sim.listen();
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(sim.port());
        client.setConnectTime(1000);
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        protocol.setModel(&model);

        node.setLabel(QStringLiteral("Gain 1"));
        control.node = &node;
        attributes.setControl(&control);
        attributes.process(QStringLiteral("list"), QStringLiteral("struct"), QStringLiteral("1"));
        attributes.process(QStringLiteral("list"), QStringLiteral("index1"), QStringLiteral("1"));
        transform.setAttributes(&attributes);
        transform.setNode(&node);
    }

    bool online()
    {
        client.open();
        spin(WaitLimitMs, [this] { return client.isOnline() && client.isSubscriptionStateKnown(); });
        return client.isOnline() && client.isSubscriptionStateKnown();
    }
};

void isolatedSends(Rig& rig, const char* mode)
{
    QRandomGenerator random(20240611);
    QElapsedTimer clock;
    clock.start();
    qint64 sentAt = 0;
    int arrived = 0;
    QList<double> latencies;
    const auto connection = QObject::connect(&rig.sim, &ProcessorSimulator::commandReceived, &rig.sim,
                                             [&](const QByteArray& command) {
                                                 if (!command.startsWith("SA "))
                                                     return;
                                                 latencies.append(double(clock.nsecsElapsed() - sentAt) / 1e6);
                                                 ++arrived;
                                             });
    int lost = 0;
    for (int i = 0; i < IsolatedSends; ++i) {
        spin(int(random.bounded(GapMinMs, GapMaxMs + 1)));
        rig.transform.setData(QString::number(i));
        const int before = arrived;
        sentAt = clock.nsecsElapsed();
        rig.protocol.send(&rig.transform);
        spin(WaitLimitMs, [&] { return arrived > before; });
        if (arrived == before)
            ++lost;
    }
    QObject::disconnect(connection);

    std::printf("  isolated sends, %s: %lld sent with %d-%d ms gaps, %d lost\n", mode, qlonglong(IsolatedSends),
                GapMinMs, GapMaxMs, lost);
    std::printf("    send to bytes at the processor: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms\n",
                Bench::percentile(latencies, 0.5), Bench::percentile(latencies, 0.99),
                Bench::percentile(latencies, 1.0));
    std::printf("    goal: 99th percentile within the %.0f ms tick plus 2 ms (%.0f ms), median about %.0f ms\n", TickMs,
                TickMs + 2.0, TickMs / 2.0);
}

void burst(Rig& rig, const char* mode)
{
    int arrived = 0;
    const auto connection = QObject::connect(&rig.sim, &ProcessorSimulator::commandReceived, &rig.sim,
                                             [&](const QByteArray& command) {
                                                 if (command.startsWith("SA "))
                                                     ++arrived;
                                             });
    spin(50); // let the link settle
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < BurstSends; ++i) {
        rig.transform.setData(QString::number(i));
        rig.protocol.send(&rig.transform);
    }
    spin(BurstSends * 10 * int(TickMs), [&] { return arrived >= BurstSends; });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);

    std::printf("  burst, %s: %d of %d sends arrived in %.2f s: %.1f messages/s (ceiling: one per %.0f ms tick, "
                "%.0f messages/s)\n",
                mode, arrived, BurstSends, seconds, seconds > 0 ? double(arrived) / seconds : 0.0, TickMs,
                1000.0 / TickMs);
}

} // namespace

int main(int argc, char** argv)
{
    VlrTest::prepareEnvironment();
    QApplication app(argc, argv);
    // The transport's connection log would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    std::printf("bench_tcp: processor commands through PVLDProtocol and ITcpClient to the loopback simulator\n");
    int status = 0;
    for (const bool subscriptions : {false, true}) {
        const char* mode = subscriptions ? "processor pushes values (sets do not wait)"
                                         : "processor polled (sets wait for ACK)";
        Rig rig(subscriptions);
        if (!rig.online()) {
            std::printf("  %s: could not reach the simulator\n", mode);
            status = 1;
            continue;
        }
        isolatedSends(rig, mode);
        burst(rig, mode);
    }
    std::fflush(stdout);
    return status;
}
