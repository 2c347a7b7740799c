// A processor that vanishes without closing its connection (power lost with
// the cable in, a cable pulled): the processor link's socket itself must
// notice, so the indicator tells the truth and the reconnection starts.
// The socket options as the system reads them back, and, where this machine
// lets the test make a network namespace of its own and drop everything on
// its loopback, a link gone silent taken down within 30 s and brought back.
#include "TestSupport.h"

#include "ITcpClient.h"
#include "ProcessorSimulator.h"
#include "RecordingProtocol.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>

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

constexpr int Patience = 5000;

// A client wired to a simulator on the loopback of whatever namespace the thread is in.
struct Link
{
    ProcessorSimulator sim;
    RecordingProtocol protocol;
    ITcpClient client;

    Link()
    {
        sim.listen();
        sim.setLifetime(180000);
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(sim.port());
        client.setProtocol(&protocol);
        client.setRetryInterval(200);
        client.setConnectTime(1000);
        // The watchdog has its own tests; here only the socket may notice.
        client.setHostStatusInterval(10 * 60 * 1000);
    }

    QTcpSocket* socket() { return client.findChild<QTcpSocket*>(); }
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

    /// Everything sent on the namespace's loopback is dropped from now on (true when that could be set).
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

class TstTcpClientKeepAlive : public QObject
{
    Q_OBJECT

private slots:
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
        QTcpSocket* socket = link.socket();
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
};

VLR_TEST_MAIN(TstTcpClientKeepAlive)
#include "tst_tcpclient_keepalive.moc"
