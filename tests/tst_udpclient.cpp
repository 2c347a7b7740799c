// The loudspeaker transport against a loopback array: one datagram per
// message, replies matched by prefix (line by line for a batch), ACK / NACK /
// NACK BUSY handling, four sends at most, and only datagrams from the
// device's own address taken.
#include "TestSupport.h"

#include "IUDPClient.h"
#include "RecordingProtocol.h"
#include "ReplyTimeoutHold.h"
#include "Vra60Simulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

constexpr int Patience = 5000;
// The program's wait for an answer, for the tests where the device stays silent and the wait must run out.
constexpr int QueryTimeoutMs = 200;
// Where the device answers: it is then asked once however late a loaded machine reads its answer, so the sends
// counted are the ones the behaviour makes.
constexpr int HeldTimeoutMs = ReplyTimeoutHold::HeldMs;

// A client bound and aimed at a simulator, with a recording protocol.
struct Link
{
    Vra60Simulator sim;
    RecordingProtocol protocol;
    IUDPClient client;

    Link()
    {
        sim.listen();
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(sim.port());
        client.setProtocol(&protocol);
        client.open();
    }

    void query(const QByteArray& line, const QByteArray& prefix, WaitType type = WaitForResponse,
               int timeoutMs = HeldTimeoutMs)
    {
        client.writeData(line.constData(), uint(line.size()), type, prefix.constData(), timeoutMs);
    }
};

} // namespace

class TestUdpClient : public QObject
{
    Q_OBJECT

private slots:
    void identity()
    {
        IUDPClient client;
        QCOMPARE(client.getInterfaceName(), QString("UDPClient Interface"));
        QCOMPARE(client.getStatusLabel(), QString(" - Unknown State"));
        QVERIFY(!client.getStatus());
        QVERIFY(!client.close()); // no socket yet
        QVERIFY(client.open());
        QVERIFY(client.isOpen());
        QVERIFY(client.getStatus() == false); // a loudspeaker link never goes online
        QVERIFY(client.close());
    }

    void singleReplies_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("tag");
        QTest::newRow("ACK") << QByteArray("ACK GCP 5\r") << QByteArray("GCP 5") << "GCP";
        QTest::newRow("bare") << QByteArray("GCP 5\r") << QByteArray("GCP 5") << "GCP";
        QTest::newRow("semicolon") << QByteArray("ACK GCP 5;\r") << QByteArray("GCP 5") << "GCP";
        QTest::newRow("NACK") << QByteArray("NACK GCP\r") << QByteArray("GCP") << "IDS_NACK_RECEIVEDGCP";
    }

    void singleReplies()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, line);
        QFETCH(QString, tag);
        Link link;
        link.sim.scriptedReplies << answer;
        link.query("GCP\r", "GCP");
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        QCOMPARE(link.protocol.lines.first(), line);
        QCOMPARE(link.protocol.tags.first(), tag);
        QCOMPARE(link.sim.datagrams, QList<QByteArray>{"GCP\r"});
    }

    void busyIsSentAgain_data()
    {
        QTest::addColumn<int>("busyReplies");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QByteArray>("delivered");
        QTest::addColumn<QString>("tag");
        QTest::newRow("three busy, answered on the fourth send") << 3 << 4 << QByteArray("ARRAY 3") << "ARRAY";
        QTest::newRow("four busy: network error") << 4 << 4 << QByteArray("Timeout occoured")
                                                  << "IDS_NETWORK_ERRORARRAY";
    }

    void busyIsSentAgain()
    {
        QFETCH(int, busyReplies);
        QFETCH(int, sends);
        QFETCH(QByteArray, delivered);
        QFETCH(QString, tag);
        Link link;
        link.sim.setFault(Vra60Simulator::Fault::NackBusy, QString(), busyReplies);
        link.query("ARRAY\r", "ARRAY");
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        QCOMPARE(link.protocol.lines.first(), delivered);
        QCOMPARE(link.protocol.tags.first(), tag);
        QCOMPARE(link.sim.datagrams.size(), sends);
        QCOMPARE(link.sim.datagrams, QList<QByteArray>(sends, "ARRAY\r"));
    }

    void silentDeviceGivesOneNetworkError()
    {
        Link link;
        link.sim.setFault(Vra60Simulator::Fault::Silent);
        link.query("ARRAY\r", "ARRAY", WaitForResponse, QueryTimeoutMs);
        QCOMPARE(link.client.queuedMessageCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(link.client.isAwaitingReply(), Patience);
        QCOMPARE(link.client.queuedMessageCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        QVERIFY(!link.client.isAwaitingReply());
        QCOMPARE(link.protocol.lines.first(), QByteArray("Timeout occoured"));
        QCOMPARE(link.protocol.tags.first(), QString("IDS_NETWORK_ERRORARRAY"));
        QCOMPARE(link.sim.datagrams.size(), 4);
        QCOMPARE(link.client.getErrorCount(), 4);
    }

    // An announced reply ends the wait for the query in flight: with nothing queued to judge, that send has
    // failed, and the query goes again on the next tick rather than at the end of its time-out. The fourth
    // such failure is the network error, and the next queued query goes out.
    void announcedReplyWithNothingQueuedFailsTheSendAtOnce()
    {
        constexpr int timeoutMs = HeldTimeoutMs;
        Link link;
        link.sim.setFault(Vra60Simulator::Fault::Silent);
        link.client.writeData("ARRAY\r", 6, WaitForResponse, "ARRAY", timeoutMs);
        link.client.writeData("GCP\r", 4, WaitForResponse, "GCP", timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.datagrams.size(), 1, Patience);
        for (int send = 2; send <= IUDPClientThread::MaxSends + 1; ++send) {
            QVERIFY(link.client.isAwaitingReply());
            QVERIFY(link.protocol.lines.isEmpty());
            emit link.client.replyReady();
            // Well before the time-out would have ended the wait.
            QTRY_COMPARE_WITH_TIMEOUT(link.sim.datagrams.size(), send, Patience);
        }
        QCOMPARE(link.sim.datagrams, (QList<QByteArray>{"ARRAY\r", "ARRAY\r", "ARRAY\r", "ARRAY\r", "GCP\r"}));
        QCOMPARE(link.protocol.lines, QList<QByteArray>{"Timeout occoured"});
        QCOMPARE(link.protocol.tags, QStringList{"IDS_NETWORK_ERRORARRAY"});
        QCOMPARE(link.client.getErrorCount(), IUDPClientThread::MaxSends);
    }

    void batches_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("sends");
        QTest::newRow("matched line by line")
            << QList<QByteArray>{"ACK GBKSTG FORCE\rACK AUDIOLEVEL 1\rACK GCP 5\r"}
            << QList<QByteArray>{"GBKSTG FORCE", "AUDIOLEVEL 1", "GCP 5"} << QStringList{"GBKSTG", "AUDIOLEVEL", "GCP"}
            << 1;
        QTest::newRow("a wrong line is still delivered, marked")
            << QList<QByteArray>{"ACK GBKSTG FORCE\rACK GINPUT Analog\rNACK GCP\r"}
            << QList<QByteArray>{"GBKSTG FORCE", "GINPUT Analog", "GCP"}
            << QStringList{"GBKSTG", "IDS_UNKNOWN_RECEIVEDAUDIOLEVEL", "IDS_NACK_RECEIVEDGCP"} << 1;
        QTest::newRow("two lines for three queries: sent again")
            << QList<QByteArray>{"ACK GBKSTG FORCE\rACK AUDIOLEVEL 1\r", "GBKSTG FORCE\rAUDIOLEVEL 0\rGCP 2\r"}
            << QList<QByteArray>{"GBKSTG FORCE", "AUDIOLEVEL 0", "GCP 2"} << QStringList{"GBKSTG", "AUDIOLEVEL", "GCP"}
            << 2;
        QTest::newRow("busy in a batch: sent again")
            << QList<QByteArray>{"ACK GBKSTG FORCE\rNACK BUSY\rACK GCP 5\r", "GBKSTG FORCE\rAUDIOLEVEL 0\rGCP 2\r"}
            << QList<QByteArray>{"GBKSTG FORCE", "GBKSTG FORCE", "AUDIOLEVEL 0", "GCP 2"}
            << QStringList{"GBKSTG", "GBKSTG", "AUDIOLEVEL", "GCP"} << 2;
    }

    void batches()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, tags);
        QFETCH(int, sends);
        Link link;
        link.sim.scriptedReplies = answers;
        link.query("GBKSTG\rAUDIOLEVEL\rGCP\r", "GBKSTG\rAUDIOLEVEL\rGCP\r", WaitForMultiResponse);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), lines.size(), Patience);
        QCOMPARE(link.protocol.lines, lines);
        QCOMPARE(link.protocol.tags, tags);
        QCOMPARE(link.sim.datagrams.size(), sends);
        QCOMPARE(link.sim.datagrams.first(), QByteArray("GBKSTG\rAUDIOLEVEL\rGCP\r"));
    }

    void oneMessageAtATime()
    {
        Link link;
        link.sim.setFault(Vra60Simulator::Fault::NackBusy, "ARRAY", 2);
        link.query("ARRAY\r", "ARRAY");
        link.query("GCP\r", "GCP");
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 2, Patience);
        // The second query leaves only after the first one was answered.
        QCOMPARE(link.sim.datagrams, (QList<QByteArray>{"ARRAY\r", "ARRAY\r", "ARRAY\r", "GCP\r"}));
        QCOMPARE(link.protocol.lines, (QList<QByteArray>{"ARRAY 3", "GCP 5"}));
        // Processing stopped with the empty queue and starts again with the next message.
        link.query("GETSBST\r", "GETSBST");
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 3, Patience);
        QCOMPARE(link.protocol.lines.last(), QByteArray("GETSBST 0"));
    }

    void emptyDatagramIsIgnored()
    {
        Link link;
        link.sim.scriptedReplies << QByteArray("\r");
        link.query("GCP\r", "GCP");
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.datagrams.size(), 1, Patience);
        // The device's answer comes after the bare CR (from another of its ports, so after it on the wire).
        QUdpSocket otherPort;
        QVERIFY(otherPort.bind(QHostAddress::LocalHost, 0));
        otherPort.writeDatagram("ACK GCP 5\r", QHostAddress::LocalHost, link.client.localPort());
        // The bare CR is no reply: the send still waits and takes the answer after it.
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        QCOMPARE(link.protocol.lines, QList<QByteArray>{"GCP 5"});
        QCOMPARE(link.protocol.tags, QStringList{"GCP"});
        QCOMPARE(link.sim.datagrams, QList<QByteArray>{"GCP\r"});
    }

    void repliesFromAnotherHostAreDropped()
    {
        Link link;
        link.sim.setFault(Vra60Simulator::Fault::OtherSender);
        link.query("GETSBST\r", "GETSBST", WaitForResponse, QueryTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        QCOMPARE(link.protocol.lines.first(), QByteArray("Timeout occoured"));
        QCOMPARE(link.sim.datagrams.size(), 4);
    }

    void repliesFromAnotherPortOfTheDeviceAreTaken()
    {
        // Nothing says which port an array answers from: only the address is compared.
        Link link;
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress::LocalHost, 0));
        link.client.setPort(device.localPort());
        link.query("GCP\r", "GCP");
        QTRY_VERIFY_WITH_TIMEOUT(device.hasPendingDatagrams(), Patience);
        const QNetworkDatagram query = device.receiveDatagram();
        QUdpSocket otherPort;
        QVERIFY(otherPort.bind(QHostAddress::LocalHost, 0));
        otherPort.writeDatagram("ACK GCP 7\r", query.senderAddress(), quint16(query.senderPort()));
        QTRY_COMPARE_WITH_TIMEOUT(link.protocol.lines.size(), 1, Patience);
        QCOMPARE(link.protocol.lines.first(), QByteArray("GCP 7"));
    }
};

VLR_TEST_MAIN(TestUdpClient)
#include "tst_udpclient.moc"
