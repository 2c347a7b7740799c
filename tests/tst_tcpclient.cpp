// The processor link as a processor sees it: a client against the loopback
// processor simulator. Connection machine, bytes on the wire, reply cutting and
// reassembly, reply matching, time-outs and retries, reconnection, keep-alive
// at the socket (a silent processor in a network namespace of the test's own), the watchdog,
// and every fault the simulator can play.
#include "TestSupport.h"

#include "ITcpClient.h"
#include "ProcessorSimulator.h"
#include "RecordingProtocol.h"
#include "ReplyTimeoutHold.h"
#include "UHostProbe.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <QElapsedTimer>
#include <QProcess>

#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr int Patience = 5000; // upper bound for things that happen in milliseconds
// A message's wait for its reply where the processor answers: a reply that a loaded machine reads late then never
// makes the worker write the message again, and the writes and failures counted are the ones the behaviour makes.
// Tests of a processor that does not answer give their own short wait.
constexpr int HeldTimeoutMs = ReplyTimeoutHold::HeldMs;

const QByteArray GainQuery = "GA\"Gain 1\">1\r";
const QByteArray GainExpected = "GA\"Gain 1\">1=";

// A client wired to a simulator, with short retry clocks.
struct Link
{
    ProcessorSimulator sim;
    RecordingProtocol protocol;
    ITcpClient client;

    Link()
    {
        sim.listen();
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(sim.port());
        client.setProtocol(&protocol);
        client.setRetryInterval(100);
        client.setConnectTime(1000);
    }

    int write(const QByteArray& bytes, WaitType type, const QByteArray& expected = QByteArray(),
              int timeoutMs = HeldTimeoutMs)
    {
        return client.writeData(bytes.constData(), uint(bytes.size()), type, expected.constData(), timeoutMs);
    }

    // Everything the client wrote so far has reached the simulator: a marker written now arrived after it.
    bool settled()
    {
        const QByteArray marker = "GN 99\r";
        write(marker, SendImmediate);
        return QTest::qWaitFor([&] { return sim.count(marker) > 0; }, Patience);
    }

    // Online, and the simulator has taken the connection (so it can answer, push and drop it).
    bool goOnline()
    {
        const int accepted = sim.connectionCount();
        return client.open() && client.getConnectionState() == ITcpClient::Online
            && QTest::qWaitFor([&] { return sim.connectionCount() > accepted; }, Patience);
    }
};

// A host probe that answers what the test tells it, without running anything.
class ScriptedProbe : public UHostProbe
{
public:
    explicit ScriptedProbe(const QString& output) : m_output(output) {}
    void start(const QString& host) override
    {
        hosts << host;
        m_running = true;
        QTimer::singleShot(0, this, [this] {
            m_running = false;
            emit outputReady(m_output);
        });
    }
    bool isRunning() const override { return m_running; }
    void stop() override { m_running = false; }

    QStringList hosts;

private:
    QString m_output;
    bool m_running = false;
};

#ifdef Q_OS_LINUX
int intOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    if (::getsockopt(fd, level, name, &value, &size) != 0)
        return -2;
    return value;
}

// Runs a system tool (ip, tc); its error text when it fails, empty when it worked.
QString run(const QString& program, const QStringList& arguments)
{
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (path.isEmpty())
        return program + QStringLiteral(" is not installed");
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
               + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    }
    return QString();
}

// A network namespace of the test's own, with only its loopback up; the main
// thread enters it for the namespace's lifetime (sockets made meanwhile live
// in it) and returns to its own when done.
class OwnNetwork
{
public:
    OwnNetwork() : m_name(QStringLiteral("vlr-silent-%1").arg(::getpid()))
    {
        if (::geteuid() != 0) {
            m_error = QStringLiteral("making a network namespace needs root");
            return;
        }
        m_error = run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), m_name});
        if (!m_error.isEmpty())
            return;
        m_made = true;
        m_error = run(QStringLiteral("ip"), {QStringLiteral("-n"), m_name, QStringLiteral("link"), QStringLiteral("set"),
                                             QStringLiteral("lo"), QStringLiteral("up")});
        if (!m_error.isEmpty())
            return;
        m_home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = ::open(qPrintable(QStringLiteral("/run/netns/") + m_name), O_RDONLY | O_CLOEXEC);
        if (m_home < 0 || target < 0 || ::setns(target, CLONE_NEWNET) != 0) {
            m_error = QStringLiteral("cannot enter the namespace: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            if (target >= 0)
                ::close(target);
            return;
        }
        ::close(target);
        m_entered = true;
    }

    ~OwnNetwork()
    {
        if (m_entered)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
        if (m_made)
            run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_name});
    }

    bool isReady() const { return m_entered; }
    QString error() const { return m_error; }

    /// Everything sent on the namespace's loopback is dropped from now on (empty: done; else why not).
    QString dropEverything()
    {
        return run(QStringLiteral("tc"), {QStringLiteral("-n"), m_name, QStringLiteral("qdisc"), QStringLiteral("add"),
                                          QStringLiteral("dev"), QStringLiteral("lo"), QStringLiteral("root"),
                                          QStringLiteral("blackhole")});
    }
    QString deliverAgain()
    {
        return run(QStringLiteral("tc"), {QStringLiteral("-n"), m_name, QStringLiteral("qdisc"), QStringLiteral("del"),
                                          QStringLiteral("dev"), QStringLiteral("lo"), QStringLiteral("root")});
    }

private:
    QString m_name;
    QString m_error;
    int m_home = -1;
    bool m_made = false;
    bool m_entered = false;
};
#endif

} // namespace

class TstTcpClient : public QObject
{
    Q_OBJECT

private slots:
    // --- connection machine ---------------------------------------------
    void newClientIsIdleAndOffline()
    {
        ITcpClient client;
        QCOMPARE(client.getInterfaceName(), QStringLiteral("TcpClient Interface"));
        QCOMPARE(client.getConnectionState(), int(ITcpClient::Idle));
        QCOMPARE(client.getStatusLabel(), QStringLiteral(" - Offline - Idle"));
        QVERIFY(!client.getStatus());
        QVERIFY(!client.supportsSubscriptions());
        QVERIFY(!client.isSubscriptionStateKnown());
        QVERIFY(!client.isSocketObjectExists());
        QVERIFY(!client.close());
    }

    void connectsAndGoesOnline()
    {
        Link link;
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);
        QSignalSpy active(&link.client, &ITcpClient::connectionActive);

        QVERIFY(link.client.open());
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Online));
        QCOMPARE(link.client.getStatusLabel(), QStringLiteral(" - Online - Running"));
        QVERIFY(link.client.getStatus());
        QVERIFY(link.client.isOnline());
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        QCOMPARE(active.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.clientCount(), 1, Patience);
    }

    void refusedThenProcessorComesBack()
    {
        Link link;
        link.sim.refuse();
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);
        QSignalSpy active(&link.client, &ITcpClient::connectionActive);

        QVERIFY(!link.client.open());
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Reconnecting), Patience);
        QCOMPARE(link.client.getStatusLabel(), QStringLiteral(" - Offline - Reconnecting"));
        QVERIFY(!state.isEmpty());
        QCOMPARE(state.last().at(0).toBool(), false);
        QVERIFY(!link.client.getStatus());

        QVERIFY(link.sim.resume());
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QCOMPARE(state.last().at(0).toBool(), true);
        // A reconnect is no first connection: the subscription probe is not asked for again.
        QCOMPARE(active.count(), 0);

        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=0"}, Patience);
    }

    void peerCloseThenReconnect_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("orderly close") << false;
        QTest::newRow("reset") << true;
    }
    void peerCloseThenReconnect()
    {
        QFETCH(bool, abort);
        Link link;
        QVERIFY(link.goOnline());
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        link.sim.dropClients(abort);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), Patience);
        QCOMPARE(state.first().at(0).toBool(), false);
        QVERIFY(!link.client.getStatus());

        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.connectionCount(), 2, Patience);
        QCOMPARE(state.last().at(0).toBool(), true);

        link.sim.setValue(QStringLiteral("\"Gain 1\">1"), QStringLiteral("-3"));
        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=-3"}, Patience);
    }

    void processorGoneThenBack()
    {
        Link link;
        QVERIFY(link.goOnline());
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        link.sim.refuse();
        QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), Patience);
        QTest::qWait(350); // several refused attempts
        QVERIFY(!link.client.getStatus());
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Reconnecting));
        for (const QList<QVariant>& announced : std::as_const(state))
            QCOMPARE(announced.at(0).toBool(), false);

        QVERIFY(link.sim.resume());
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QVERIFY(!state.isEmpty());
        QCOMPARE(state.last().at(0).toBool(), true);
    }

    void closeAnnouncesAndStaysClosed()
    {
        Link link;
        QVERIFY(link.goOnline());
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        QVERIFY(link.client.close());
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Idle));
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QVERIFY(!link.client.isSocketObjectExists());
        QCOMPARE(link.write(GainQuery, WaitForResponse, GainExpected), 0);
        QCOMPARE(link.write("SUB\r", SendImmediate, "SUB"), 0);

        QTRY_COMPARE_WITH_TIMEOUT(link.sim.clientCount(), 0, Patience);
        QTest::qWait(350); // several retry periods: a closed client does not reconnect
        QCOMPARE(link.sim.connectionCount(), 1);
        QVERIFY(link.sim.received().isEmpty());
    }

    // A link taken offline is idle whatever it was doing, and says so at once: not "Reconnecting" when its
    // processor had gone, nor when it was never reached. No retry brings it back, and it announces no link.
    void closedLinkIsIdle_data()
    {
        QTest::addColumn<int>("before"); // 0 online, 1 reconnecting after the processor went, 2 never reached
        QTest::newRow("online") << 0;
        QTest::newRow("reconnecting, processor gone") << 1;
        QTest::newRow("reconnecting, never reached") << 2;
    }
    void closedLinkIsIdle()
    {
        QFETCH(int, before);
        Link link;
        if (before == 2) {
            link.sim.refuse();
            QVERIFY(!link.client.open());
        } else {
            QVERIFY(link.goOnline());
            if (before == 1)
                link.sim.refuse();
        }
        if (before != 0) {
            QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Reconnecting), Patience);
            QCOMPARE(link.client.getStatusLabel(), QStringLiteral(" - Offline - Reconnecting"));
        }
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        QVERIFY(link.client.close());
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Idle));
        QCOMPARE(link.client.getStatusLabel(), QStringLiteral(" - Offline - Idle"));
        QVERIFY(!link.client.getStatus());

        // The processor back: a closed link stays closed through several retry periods.
        QVERIFY(link.sim.isListening() || link.sim.resume());
        const int connections = link.sim.connectionCount();
        QTest::qWait(350);
        QCOMPARE(link.sim.connectionCount(), connections);
        QCOMPARE(link.client.getStatusLabel(), QStringLiteral(" - Offline - Idle"));
        for (const QList<QVariant>& announced : std::as_const(state))
            QCOMPARE(announced.at(0).toBool(), false);
    }

    // A processor that stops reading keeps close() waiting for the queued bytes; when the wait ends the link
    // is still taken down (announced, processing stopped, Idle), and the next open() to a working processor
    // runs as a fresh connection: a query written after it arrives and is answered.
    void closeAfterTheDisconnectWaitThenOpenAgain()
    {
        QTcpServer stuck;
        QVERIFY(stuck.listen(QHostAddress::LocalHost, 0));
        stuck.pauseAccepting(); // the system completes the connection; nobody ever reads from it
        RecordingProtocol protocol;
        ITcpClient client;
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(stuck.serverPort());
        client.setProtocol(&protocol);
        client.setRetryInterval(100);
        client.setConnectTime(1000);
        client.setDisconnectWait(300);
        QVERIFY(client.open());
        QCOMPARE(client.getConnectionState(), int(ITcpClient::Online));

        // More than the system buffers of both ends hold, so bytes are still queued when close() runs.
        const QByteArray flood(32 * 1024 * 1024, 'x');
        QVERIFY(client.writeData(flood.constData(), uint(flood.size()), SendImmediate, "", 200) > 0);
        auto* socket = client.findChild<QTcpSocket*>();
        QVERIFY(socket && socket->bytesToWrite() > 0);

        QSignalSpy state(&client, &IInterface::interfaceStateChanged);
        QSignalSpy quit(&client, &ITcpClient::quitMessageProcessing);
        QVERIFY(client.close());
        QCOMPARE(client.getConnectionState(), int(ITcpClient::Idle));
        QVERIFY(!client.getStatus());
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QVERIFY(quit.count() >= 1);
        QVERIFY(!client.isSocketObjectExists());

        ProcessorSimulator sim;
        QVERIFY(sim.listen());
        client.setPort(sim.port());
        QSignalSpy active(&client, &ITcpClient::connectionActive);
        QVERIFY(client.open());
        QCOMPARE(client.getConnectionState(), int(ITcpClient::Online));
        QCOMPARE(active.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 1, Patience);
        client.writeData(GainQuery.constData(), uint(GainQuery.size()), WaitForResponse, GainExpected.constData(),
                         HeldTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=0"}, Patience);
        QCOMPARE(sim.received(), QList<QByteArray>{GainQuery});
        QCOMPARE(client.getConnectionState(), int(ITcpClient::Online)); // no late signal of the old socket
    }

    // A listener that closes (or reopens) the client while it announces a drop
    // runs inside the socket's own signal; nothing may be deleted under it.
    void closeFromInsideTheDropAnnouncement_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("close") << false;
        QTest::newRow("close and open again") << true;
    }
    void closeFromInsideTheDropAnnouncement()
    {
        QFETCH(bool, reopen);
        Link link;
        QVERIFY(link.goOnline());
        bool handled = false;
        connect(&link.client, &IInterface::interfaceStateChanged, &link.client, [&](bool up) {
            if (up || handled)
                return;
            handled = true;
            link.client.close();
            if (reopen)
                link.client.open();
        });

        link.sim.dropClients(false);
        QTRY_VERIFY_WITH_TIMEOUT(handled, Patience);
        if (reopen) {
            QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
            link.write(GainQuery, WaitForResponse, GainExpected);
            QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        } else {
            QVERIFY(!link.client.isSocketObjectExists());
            QTest::qWait(250);
            QCOMPARE(link.sim.connectionCount(), 1);
        }
    }

    // A processor that never answers: every message fails three times, and the
    // link is reset only at the next socket event once 13 failures are counted.
    void silentProcessorResetAtNextSocketEvent()
    {
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::Silent);
        QVERIFY(link.goOnline());
        QList<int> statesAtQuit;
        connect(&link.client, &ITcpClient::quitMessageProcessing, &link.client,
                [&] { statesAtQuit << link.client.getConnectionState(); });

        for (int i = 0; i < 5; ++i)
            link.write("GA\"Gain 1\">" + QByteArray::number(i + 1) + "\r", WaitForResponse, "GA", 20);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.received().size(), 15, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 15, Patience);
        QCOMPARE(link.sim.count("GA\"Gain 1\">3\r"), 3);
        QCOMPARE(link.protocol.timeouts.size(), 15);
        QCOMPARE(link.protocol.timeouts.first(), QStringLiteral("GA"));
        // Counting alone changes nothing.
        QTest::qWait(100);
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Online));

        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);
        link.sim.dropClients(false);
        QTRY_VERIFY_WITH_TIMEOUT(!statesAtQuit.isEmpty(), Patience);
        QCOMPARE(statesAtQuit.first(), int(ITcpClient::Resetting));
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QCOMPARE(state.first().at(0).toBool(), false);
        QCOMPARE(state.last().at(0).toBool(), true);
        QCOMPARE(link.client.getErrorCount(), 0);
    }

    // Failures counted on one connection are not carried into the next: the count starts from nothing
    // whenever the link is announced, down at the drop and up again at the reconnect.
    void errorCountStartsAgainAtEachAnnouncement_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("processor closes, then accepts again") << false;
        QTest::newRow("processor refuses, then listens again") << true;
    }
    void errorCountStartsAgainAtEachAnnouncement()
    {
        QFETCH(bool, refuse);
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::NakAll);
        QVERIFY(link.goOnline());
        link.write(GainQuery, WaitForResponse, GainExpected, 100);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 3, Patience);
        QList<QPair<bool, int>> announced; // online flag and error count at each announcement
        connect(&link.client, &IInterface::interfaceStateChanged, &link.client,
                [&](bool online) { announced.append({online, link.client.getErrorCount()}); });
        link.sim.setFault(ProcessorSimulator::Fault::None);

        if (refuse) {
            link.sim.refuse();
            QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), Patience);
            QTest::qWait(300); // a few retries refused
            QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Reconnecting));
            QVERIFY(link.sim.resume());
        } else {
            link.sim.dropClients(false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.connectionCount(), 2, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(announced.size() >= 2, Patience);
        QCOMPARE(announced, (QList<QPair<bool, int>>{{false, 0}, {true, 0}}));
        QCOMPARE(link.client.getErrorCount(), 0);

        // The new connection counts from nothing.
        link.sim.setFault(ProcessorSimulator::Fault::NakAll);
        link.write(GainQuery, WaitForResponse, GainExpected, 100);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 3, Patience);
    }

    // --- a processor that vanishes without closing ------------------------------
    // (power lost with the cable in, a cable pulled): the socket itself must
    // notice, so the indicator tells the truth and the reconnection starts.
    // Idle 10 s, then 3 probes 2 s apart; data left unacknowledged for 10 s end the connection. Set on the
    // first connection and again on every reconnection (each gets a new descriptor).
    void optionsOnTheConnectedSocket_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("first connection") << false;
        QTest::newRow("after a reconnection") << true;
    }
    void optionsOnTheConnectedSocket()
    {
#ifndef Q_OS_LINUX
        QSKIP("the keep-alive options are read back through the Linux socket interface");
#else
        QFETCH(bool, reconnect);
        Link link;
        QVERIFY(link.client.open());
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.clientCount(), 1, Patience);
        if (reconnect) {
            link.sim.dropClients(false);
            QTRY_COMPARE_WITH_TIMEOUT(link.sim.connectionCount(), 2, Patience);
            QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        }
        auto* socket = link.client.findChild<QTcpSocket*>();
        QVERIFY(socket);
        const int fd = int(socket->socketDescriptor());
        QVERIFY(fd >= 0);
        QCOMPARE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 10);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 2);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 10000);
#endif
    }

    // The processor stops answering anything, even the system's own probes: within 30 s the link is
    // announced down, and once packets flow again the client has connected anew by itself.
    void silentProcessorTakenDownAndRetried()
    {
#ifndef Q_OS_LINUX
        QSKIP("needs Linux network namespaces");
#else
        OwnNetwork network;
        if (!network.isReady())
            QSKIP(qPrintable(QStringLiteral("no network namespace of the test's own: ") + network.error()));
        auto link = std::make_unique<Link>();
        link->sim.setLifetime(180000);
        // The watchdog has its own tests; here only the socket may notice.
        link->client.setHostStatusInterval(10 * 60 * 1000);
        QVERIFY(link->client.open());
        QTRY_COMPARE_WITH_TIMEOUT(link->sim.clientCount(), 1, Patience);
        QVERIFY(link->client.getStatus());
        QSignalSpy state(&link->client, &IInterface::interfaceStateChanged);

        const QString dropped = network.dropEverything();
        if (!dropped.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot drop the peer's packets: ") + dropped));
        QElapsedTimer silence;
        silence.start();
        QTRY_VERIFY_WITH_TIMEOUT(!link->client.getStatus(), 30000);
        qInfo() << "link taken down after" << silence.elapsed() << "ms of silence";
        QVERIFY(!state.isEmpty());
        QCOMPARE(state.last().at(0).toBool(), false);
        QVERIFY(link->client.isSocketObjectExists());
        QVERIFY(link->client.getConnectionState() != int(ITcpClient::Online));

        QCOMPARE(network.deliverAgain(), QString());
        // The connection attempts made during the silence are retried by the system with growing
        // pauses (1, 2, 4, 8 ... s), so the way back may take a while.
        QTRY_VERIFY_WITH_TIMEOUT(link->client.getStatus() && link->sim.connectionCount() >= 2, 90000);
        QCOMPARE(state.last().at(0).toBool(), true);
        QCOMPARE(link->client.getConnectionState(), int(ITcpClient::Online));
        link.reset(); // its sockets go before the namespace
#endif
    }

    // --- bytes on the wire ------------------------------------------------
    void bytesOnTheWireExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("returned");
        QTest::newRow("query") << GainQuery << int(WaitForResponse) << GainExpected << 0;
        QTest::newRow("set waiting for ACK") << QByteArray("SA \"Gain 1\">1=-10.5\r") << int(WaitForAck)
                                             << QByteArray() << 0;
        QTest::newRow("set without wait") << QByteArray("SG 1f,3\r") << int(NoWait) << QByteArray() << 0;
        QTest::newRow("preset with trailing blank") << QByteArray("SS 1a \r") << int(NoWait) << QByteArray() << 0;
        QTest::newRow("immediate") << QByteArray("SUB\r") << int(SendImmediate) << QByteArray("SUB") << 4;
        QTest::newRow("non-ASCII label") << QString::fromUtf8("GA\"Pegel Bühne\">2\r").toUtf8()
                                         << int(WaitForResponse) << QString::fromUtf8("GA\"Pegel Bühne\">2=").toUtf8()
                                         << 0;
        QTest::newRow("room combining part") << QByteArray("SRC 3,1,2,J\r") << int(WaitForAck) << QByteArray() << 0;
    }
    void bytesOnTheWireExactly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, type);
        QFETCH(QByteArray, expected);
        QFETCH(int, returned);
        Link link;
        QVERIFY(link.goOnline());

        QCOMPARE(link.write(bytes, WaitType(type), expected), returned);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.receivedBytes(), bytes, Patience);
        QTest::qWait(50);
        QCOMPARE(link.sim.receivedBytes(), bytes); // written once, nothing added
        QCOMPARE(link.client.getErrorCount(), 0);
    }

    void setIsSeenByTheNextQuery()
    {
        Link link;
        QVERIFY(link.goOnline());
        link.write("SA \"Gain 1\">1=-10.5\r", WaitForAck);
        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=-10.5"}, Patience);
        QCOMPARE(link.sim.received(), (QList<QByteArray>{"SA \"Gain 1\">1=-10.5\r", GainQuery}));
        QCOMPARE(link.client.getErrorCount(), 0);
        QCOMPARE(link.protocol.tags, QStringList{QString()});
    }

    void messagesQueuedBeforeOnlineAreDiscarded()
    {
        Link link;
        link.sim.refuse();
        QVERIFY(!link.client.open());
        QCOMPARE(link.write(GainQuery, WaitForResponse, GainExpected), 0);
        QVERIFY(link.sim.resume());
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QTest::qWait(50);
        QVERIFY(link.sim.received().isEmpty());
    }

    // Meter requests are held back while an amplifier-line chassis holds the
    // link; only the meter command form, not every text holding "GL".
    void meterRequestsBlocked_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sent");
        QTest::newRow("meter request held") << true << QByteArray("GL 3\r") << false;
        QTest::newRow("label with GL sent") << true << QByteArray("SA \"GLOBAL\">1=1\r") << true;
        QTest::newRow("query with GL inside sent") << true << QByteArray("GA\"ANGLE\">1\r") << true;
        QTest::newRow("meter request when not blocked") << false << QByteArray("GL 3\r") << true;
    }
    void meterRequestsBlocked()
    {
        QFETCH(bool, blocked);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sent);
        Link link;
        QVERIFY(link.goOnline());
        link.client.meterRequestsBlocked = blocked;
        link.write("SG 1,1\r", NoWait);
        link.write(bytes, NoWait);
        link.write("SG 2,2\r", NoWait);
        QTRY_VERIFY_WITH_TIMEOUT(link.sim.received().contains("SG 2,2\r"), Patience);
        QCOMPARE(link.sim.received().contains(bytes), sent);
    }

    // --- cutting and reassembling replies -----------------------------------
    // The worker in subscription mode passes every line on, so what reaches
    // the protocol shows how reads were cut.
    void readsAreCutIntoReplies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<bool>("replyReady");
        QTest::newRow("two replies, ; and CR at the end")
            << QByteArray("GG 1,1;GG 2,2;\r") << QList<QByteArray>{"GG 1,1", "GG 2,2"} << true;
        QTest::newRow("empty reply between ;;") << QByteArray("GG 1,1;;GG 2,2\r")
                                               << QList<QByteArray>{"GG 1,1", "GG 2,2"} << true;
        QTest::newRow("only CR") << QByteArray("\r") << QList<QByteArray>{} << false;
        QTest::newRow("only ;") << QByteArray(";") << QList<QByteArray>{} << false;
        QTest::newRow("; then CR both dropped") << QByteArray("GG 1,1;\r") << QList<QByteArray>{"GG 1,1"} << true;
        QTest::newRow("CR then ; keeps the CR") << QByteArray("GG 1,1\r;") << QList<QByteArray>{"GG 1,1", ""}
                                                << true;
        QTest::newRow("CR-separated lines of one reply")
            << QByteArray("GG 1,1\rGG 2,2\r") << QList<QByteArray>{"GG 1,1", "GG 2,2"} << true;
        QTest::newRow("ACK before the text") << QByteArray("\x06GG 1,1\r") << QList<QByteArray>{"GG 1,1"} << true;
    }
    void readsAreCutIntoReplies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(bool, replyReady);
        Link link;
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(true);
        QSignalSpy ready(&link.client, &ITcpClient::replyReady);
        QSignalSpy read(link.client.findChild<QTcpSocket*>(), &QIODevice::readyRead);

        link.sim.send(bytes);
        // The client has taken the bytes in (it reads at once), so the marker comes in a read of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!read.isEmpty(), Patience);
        if (replyReady)
            QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), Patience);
        link.sim.send("GN 9,end\r"); // a marker: everything before it has been handled
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.lines.contains("GN 9,end"), Patience);
        lines << "GN 9,end";
        QCOMPARE(link.protocol.lines, lines);
        // Data that hold no reply never announced one: the marker's read is the only one.
        if (!replyReady)
            QCOMPARE(ready.count(), 1);
    }

    void replySplitAcrossReadsIsReassembled_data()
    {
        QTest::addColumn<int>("splitDelay");
        QTest::addColumn<bool>("subscriptionMode");
        QTest::newRow("5 ms apart, polling") << 5 << false;
        QTest::newRow("30 ms apart, polling") << 30 << false;
        QTest::newRow("30 ms apart, subscriptions") << 30 << true;
    }
    void replySplitAcrossReadsIsReassembled()
    {
        QFETCH(int, splitDelay);
        QFETCH(bool, subscriptionMode);
        Link link;
        link.sim.setValue(QStringLiteral("\"Gain 1\">1"), QStringLiteral("-10.5"));
        link.sim.setFault(ProcessorSimulator::Fault::SplitReply);
        link.sim.setSplitDelay(splitDelay);
        // The halves come splitDelay apart, later on a loaded machine; the quiet time that would pass
        // the first half on alone is kept well above that here (its own test is the next one).
        link.client.setHeldReplyQuietTime(1000);
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(subscriptionMode);

        link.write(GainQuery, WaitForResponse, GainExpected);
        link.write("GA\"Gain 2\">1\r", WaitForResponse, "GA\"Gain 2\">1=");
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 2, Patience);
        QTest::qWait(100);
        QCOMPARE(link.protocol.lines, (QList<QByteArray>{"GA\"Gain 1\">1=-10.5", "GA\"Gain 2\">1=0"}));
        QCOMPARE(link.sim.received().size(), 2);
        QCOMPARE(link.client.getErrorCount(), 0);
    }

    void unterminatedReplyArrivesAfterQuietTime()
    {
        Link link;
        link.sim.setResponder([](const QByteArray& command) -> std::optional<QByteArray> {
            return command + "=7"; // no terminator at all
        });
        QVERIFY(link.goOnline());
        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=7"}, Patience);
        QCOMPARE(link.sim.received().size(), 1);
        QCOMPARE(link.client.getErrorCount(), 0);
    }

    void overlongUnterminatedDataIsDropped()
    {
        Link link;
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(true);
        link.sim.send(QByteArray(ITcpClient::MaxHeldReplyBytes + 4096, 'x'));
        QTest::qWait(20);
        link.sim.send("\rGN 9,end\r");
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.lines.contains("GN 9,end"), Patience);
        for (const QByteArray& line : std::as_const(link.protocol.lines))
            QVERIFY(line.size() <= ITcpClient::MaxHeldReplyBytes);
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Online));
    }

    // --- faults --------------------------------------------------------------
    void disconnectInTheMiddleOfAReply_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("orderly close") << int(ProcessorSimulator::Fault::DisconnectMidReply);
        QTest::newRow("reset") << int(ProcessorSimulator::Fault::AbortMidReply);
    }
    void disconnectInTheMiddleOfAReply()
    {
        QFETCH(int, fault);
        Link link;
        link.sim.setValue(QStringLiteral("\"Gain 1\">1"), QStringLiteral("-10.5"));
        link.sim.setFault(ProcessorSimulator::Fault(fault));
        QVERIFY(link.goOnline());
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), Patience);
        QCOMPARE(state.first().at(0).toBool(), false);
        link.sim.setFault(ProcessorSimulator::Fault::None);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        QTest::qWait(ITcpClient::HeldReplyQuietMs * 2);
        // Half a value never reaches a control.
        QVERIFY(link.protocol.lines.isEmpty());

        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=-10.5"}, Patience);
    }

    void nakToEverything()
    {
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::NakAll);
        QVERIFY(link.goOnline());
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        link.write("SA \"Gain 1\">1=1\r", WaitForAck, QByteArray(), 100);
        link.write(GainQuery, WaitForResponse, GainExpected, 100);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 6, Patience);
        QCOMPARE(link.sim.count("SA \"Gain 1\">1=1\r"), 3);
        QCOMPARE(link.sim.count(GainQuery), 3);
        QVERIFY(link.protocol.lines.isEmpty());
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Online));
        QVERIFY(state.isEmpty());
    }

    void garbageNeverReachesTheWrongMessage()
    {
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::Garbage);
        QVERIFY(link.goOnline());

        link.write(GainQuery, WaitForResponse, GainExpected, 50);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.count(GainQuery), 3, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 3, Patience);
        QVERIFY(link.protocol.lines.isEmpty());

        // Once the processor talks sense again, values arrive unchanged.
        link.sim.setFault(ProcessorSimulator::Fault::None);
        link.sim.setValue(QStringLiteral("\"Gain 1\">1"), QStringLiteral("4"));
        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines, QList<QByteArray>{"GA\"Gain 1\">1=4"}, Patience);
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Online));
    }

    void garbageWhileSubscribed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x80", 5);
        QTest::newRow("invalid UTF-8 line") << QByteArray("GA\"\xc3\x28\">1=\xff\r");
        QTest::newRow("separators only") << QByteArray(";;;\r;\r\r");
        QTest::newRow("ACK and NAK only") << QByteArray("\x06\x15\x06;\x15\r");
    }
    void garbageWhileSubscribed()
    {
        QFETCH(QByteArray, bytes);
        Link link;
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(true);
        link.sim.send(bytes);
        QTest::qWait(ITcpClient::HeldReplyQuietMs + 20);
        link.sim.send("\rGN 9,end\r");
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.lines.contains("GN 9,end"), Patience);
        QCOMPARE(link.client.getConnectionState(), int(ITcpClient::Online));
    }

    void slowRepliesWithinTheTimeOut_data()
    {
        QTest::addColumn<bool>("subscriptionMode");
        QTest::newRow("polling") << false;
        QTest::newRow("subscriptions") << true;
    }
    void slowRepliesWithinTheTimeOut()
    {
        QFETCH(bool, subscriptionMode);
        Link link;
        link.sim.setReplyDelay(60);
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(subscriptionMode);

        link.write("SUB\r", WaitForResponse, "SUB");
        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 2, Patience);
        QCOMPARE(link.protocol.lines, (QList<QByteArray>{"SUB,no", "GA\"Gain 1\">1=0"}));
        // Each written once: a reply slower than the worker's tick is no failure.
        QCOMPARE(link.sim.received(), (QList<QByteArray>{"SUB\r", GainQuery}));
        QCOMPARE(link.client.getErrorCount(), 0);
        QVERIFY(link.protocol.timeouts.isEmpty());
    }

    // A reply that comes after its message gave up must not decide the next one.
    void lateReplyDoesNotAnswerTheNextMessage()
    {
        Link link;
        link.sim.setResponder([](const QByteArray& command) -> std::optional<QByteArray> {
            if (command.startsWith("SA"))
                return QByteArray("\x06\r");
            return std::nullopt;
        });
        link.sim.setReplyDelay(150);
        QVERIFY(link.goOnline());

        // The first query gives up at once (time-out 1 ms) and its late answers queue up...
        link.write(GainQuery, WaitForResponse, GainExpected, 1);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.count(GainQuery), 3, Patience);
        // The third attempt gives up too, once its time-out has run (late on a loaded machine).
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 3, Patience);
        QTest::qWait(200);
        // ...and are passed on as what they are, then a set gets its own ACK.
        link.sim.setReplyDelay(0);
        link.write("SA \"Gain 2\">1=5\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.count("SA \"Gain 2\">1=5\r"), 1, Patience);
        QTest::qWait(100);
        QCOMPARE(link.sim.count("SA \"Gain 2\">1=5\r"), 1);
        for (const QByteArray& line : std::as_const(link.protocol.lines))
            QCOMPARE(line, QByteArray("GA\"Gain 1\">1=0"));
        QCOMPARE(link.client.getErrorCount(), 3); // the query's three attempts only
    }

    // --- subscriptions --------------------------------------------------------
    void subscriptionFlags()
    {
        Link link;
        QVERIFY(!link.client.supportsSubscriptions());
        link.client.setSupportsSubscriptions(true);
        QVERIFY(link.client.supportsSubscriptions());
        QVERIFY(link.client.isSubscriptionStateKnown());

        // Without a socket the protocol is told that the link is down.
        link.client.clearSubscriptions();
        QVERIFY(!link.client.supportsSubscriptions());
        QCOMPARE(link.protocol.onlineChanges, QList<bool>{false});
        QCOMPARE(link.protocol.clearSubscriptionsCalls, 0);

        // Connected, the protocol cancels its subscriptions.
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(true);
        link.client.clearSubscriptions();
        QVERIFY(!link.client.supportsSubscriptions());
        QCOMPARE(link.protocol.clearSubscriptionsCalls, 1);

        ITcpClient bare;
        bare.setSupportsSubscriptions(true);
        bare.clearSubscriptions(); // no protocol: nothing changes
        QVERIFY(bare.supportsSubscriptions());
    }

    void pushedValuesReachTheProtocol()
    {
        Link link;
        link.sim.setProbeAnswer(ProcessorSimulator::ProbeAnswer::Yes);
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(true);

        link.write("SUB \"GA\"Gain 1\">1\"\r", WaitForResponse, "SUB \"GA\"Gain 1\">1\",yes");
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 2, Patience);
        QCOMPARE(link.protocol.lines.at(0), QByteArray("SUB \"GA\"Gain 1\">1\",yes"));
        QCOMPARE(link.protocol.lines.at(1), QByteArray("GA\"Gain 1\">1=0"));

        link.sim.setValue(QStringLiteral("\"Gain 1\">1"), QStringLiteral("-6"));
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 3, Patience);
        QCOMPARE(link.protocol.lines.at(2), QByteArray("GA\"Gain 1\">1=-6"));
    }

    // When the link drops, its worker matches replies again: a NAK fails a set
    // after the reconnect, where in subscription mode any reply completed it.
    void leavingOnlineEndsSubscriptionMode()
    {
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::NakAll);
        QVERIFY(link.goOnline());
        link.client.setSupportsSubscriptions(true);
        link.write("SA \"Gain 1\">1=1\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.received().size(), 1, Patience);
        QTest::qWait(50);
        QCOMPARE(link.client.getErrorCount(), 0);

        link.sim.dropClients(false);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.connectionCount(), 2, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getConnectionState(), int(ITcpClient::Online), Patience);
        link.sim.clearReceived();
        link.write("SA \"Gain 1\">1=1\r", WaitForAck, QByteArray(), 50);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.received().size(), 3, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(link.client.getErrorCount(), 3, Patience);
    }

    // --- host-status watchdog ---------------------------------------------------
    void watchdogProbesAQuietHost_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("probeWritten");
        QTest::newRow("ordinary banner") << QStringLiteral("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.")
                                         << false;
        QTest::newRow("host unreachable") << QStringLiteral("From 127.0.0.1 icmp_seq=1 Destination Host Unreachable")
                                          << true;
        QTest::newRow("request timed out") << QStringLiteral("Request timed out.") << true;
        QTest::newRow("nothing known") << QString() << true;
    }
    void watchdogProbesAQuietHost()
    {
        QFETCH(QString, output);
        QFETCH(bool, probeWritten);
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::Silent);
        auto* probe = new ScriptedProbe(output);
        link.client.setHostProbe(probe);
        link.client.setHostStatusInterval(40);
        QVERIFY(link.goOnline());

        QTRY_VERIFY_WITH_TIMEOUT(probe->hosts.size() >= 2, Patience); // the timer restarts after each result
        QCOMPARE(probe->hosts.first(), QStringLiteral("127.0.0.1"));
        QVERIFY(link.settled());
        if (probeWritten)
            QVERIFY(link.sim.count("SUB\r") >= 1);
        else
            QCOMPARE(link.sim.received(), QList<QByteArray>{"GN 99\r"});
    }

    void watchdogQuietWhileTheHostAnswers()
    {
        Link link;
        auto* probe = new ScriptedProbe(QString());
        link.client.setHostProbe(probe);
        // Held while the query is out, however slowly a loaded machine gets its answer to the client...
        link.client.setHostStatusInterval(HeldTimeoutMs);
        QVERIFY(link.goOnline());
        link.write(GainQuery, WaitForResponse, GainExpected);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        // ...then short: a watch the answer left running starts again with it and probes the host.
        link.client.setHostStatusInterval(150);
        QTest::qWait(400);
        QVERIFY(probe->hosts.isEmpty());
    }

    // The real probe layer: only what the program writes counts. A program that
    // is missing, cannot start or writes nothing tells nothing, and nothing is
    // written for it; an answer without a failure text means the host is there.
    void hostProbeProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("output");
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/vlr-ping") << false;
        QTest::newRow("not a program") << QDir::tempPath() << false;
        QTest::newRow("program that writes nothing") << QStandardPaths::findExecutable(QStringLiteral("true"))
                                                     << false;
        QTest::newRow("program that answers") << QStandardPaths::findExecutable(QStringLiteral("echo")) << true;
    }
    void hostProbeProgram()
    {
        QFETCH(QString, program);
        QFETCH(bool, output);
        if (program.isEmpty())
            QSKIP("the program of this row is not on this machine");
        Link link;
        link.sim.setFault(ProcessorSimulator::Fault::Silent);
        link.client.getHostProbe()->setProgram(program);
        QSignalSpy reported(link.client.getHostProbe(), &UHostProbe::outputReady);
        QSignalSpy silent(link.client.getHostProbe(), &UHostProbe::noAnswer);
        link.client.setHostStatusInterval(40);
        QVERIFY(link.goOnline());

        // Two probes: the watch goes on after each result, whatever it was.
        QTRY_VERIFY_WITH_TIMEOUT(reported.count() + silent.count() >= 2, Patience);
        QCOMPARE(reported.isEmpty(), !output);
        QCOMPARE(silent.isEmpty(), output);
        QVERIFY(link.settled());
        QCOMPARE(link.sim.count("SUB\r"), 0);
    }
};

VLR_TEST_MAIN(TstTcpClient)
#include "tst_tcpclient.moc"
