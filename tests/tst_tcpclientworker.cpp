// The TCP client's message worker on its own: queues and counters fed by the
// test, writes recorded, replies judged. One message in flight, three writes
// at most, and no reply taken for a message it does not answer.
#include "TestSupport.h"

#include "ITcpClientThread.h"
#include "RecordingProtocol.h"
#include "ReplyTimeoutHold.h"

#include <QSemaphore>
#include <QSignalSpy>

namespace {

// Upper limit, in milliseconds, for the polling QTRY checks. They return as soon as the condition
// holds, so a generous value costs time only when a check is going to fail.
constexpr int Patience = 5000;
// A message's wait for its reply where the test answers it: the test's answer decides the message however late a
// loaded machine lets the test give it, never the time-out. Tests of the time-out itself give their own short wait.
constexpr int HeldTimeoutMs = ReplyTimeoutHold::HeldMs;

// The worker with the queues a client would give it; writes go to a list.
struct Rig
{
    // The queues, their counters and the protocol are declared ahead of the worker, so they are
    // destroyed after it. The worker is handed pointers to them in the constructor and must not
    // outlive them.
    QQueue<MessageItem> messages;
    QSemaphore messageCount;
    QQueue<QByteArray> replies;
    QSemaphore replyCount;
    RecordingProtocol protocol;
    ITcpClientThread worker{nullptr};
    QList<QByteArray> writes;
    // When true, a write is reported as half done: the 11 bytes of SA "a">1=1 with its carriage
    // return are answered with 11 / 2 = 5. Tests switch it while the worker is running.
    bool shortWrites = false;

    Rig()
    {
        worker.initializeThreadObjects(&messages, &messageCount, &replies, &replyCount);
        worker.setProtocol(&protocol);
        // The byte count goes back to the worker through the reference, so the lambda has to run
        // before the emit returns; a queued delivery could not fill it in. The whole message is
        // recorded even when a short write is reported, so the list counts attempts, not completed
        // sends.
        QObject::connect(&worker, &ITcpClientThread::sendMessage, &worker,
                         [this](const QByteArray& bytes, uint& written) {
                             writes << bytes;
                             written = shortWrites ? uint(bytes.size() / 2) : uint(bytes.size());
                         });
    }

    // Puts the item in before releasing the counter, so the count does not promise a message that
    // is not there yet. The worker is not called from here; it finds the message by itself later,
    // which is why tests wait for the write with QTRY instead of checking at once.
    void queue(const QByteArray& bytes, WaitType type, const QByteArray& expected = QByteArray(),
               int timeoutMs = HeldTimeoutMs)
    {
        MessageItem item;
        item.type = type;
        item.data = bytes;
        item.expectedReply = expected;
        item.timeoutMs = timeoutMs;
        messages.enqueue(item);
        messageCount.release();
    }

    // As the client does after a read.
    void reply(const QByteArray& bytes)
    {
        // Item first, then count, then the direct call to the worker. Because the worker judges
        // the reply inside this call, tests can check its state and the routed lines right
        // afterwards without waiting.
        replies.enqueue(bytes);
        replyCount.release();
        worker.onReplyReady();
    }
};

} // namespace

// Each test builds its own Rig, so no queue, counter or recorded write carries over. The usual
// order is start the worker, queue, wait for the write, then reply; a reply given before the write
// would arrive while nothing is waiting and be handled as a stale one.
class TstTcpClientWorker : public QObject
{
    Q_OBJECT

private slots:
    void ackCompletesAndTheNextMessageFollows()
    {
        Rig rig;
        rig.worker.onStartMessageProcessing();
        rig.queue("SA \"a\">1=1\r", WaitForAck);
        rig.queue("SA \"b\">1=2\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);
        // Both messages are already queued, so one write together with this state shows the second
        // being held back until the first is answered.
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::WaitingForReply);

        rig.reply("\x06");
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
        QVERIFY(rig.replies.isEmpty());
        // The worker is idle straight after the reply, and the second write follows on a later
        // pass of the event loop, hence the wait here but not above.
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 2, Patience);
        QCOMPARE(rig.writes.at(1), QByteArray("SA \"b\">1=2\r"));
    }

    void refusalsAndRetries_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        // Counts all writes of the message, the first one included. NAK then ACK therefore gives 2
        // writes and 1 error, while three NAKs give 3 writes and 3 errors with no fourth write.
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("errors");
        QTest::newRow("NAK three times: dropped") << QList<QByteArray>{"\x15", "\x15", "\x15"} << 3 << 3;
        QTest::newRow("NAK then ACK") << QList<QByteArray>{"\x15", "\x06"} << 2 << 1;
        QTest::newRow("NAK twice then ACK") << QList<QByteArray>{"\x15", "\x15", "\x06"} << 3 << 2;
    }
    void refusalsAndRetries()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, writes);
        QFETCH(int, errors);
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        rig.queue("SA \"a\">1=1\r", WaitForAck);

        for (int i = 0; i < answers.size(); ++i) {
            // Each answer has to wait for its own write: answer 0 needs 1 write, answer 1 needs 2.
            // Sent earlier, it would not be judged against the rewritten message.
            QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), i + 1, Patience);
            rig.reply(answers.at(i));
            QVERIFY(rig.replies.isEmpty());
        }
        // Gives the event loop time to make one write too many, which the exact count below would
        // then catch.
        QTest::qWait(50);
        QCOMPARE(rig.writes.size(), writes);
        QCOMPARE(failed.count(), errors);
        // Taking the first entry is valid because each row expects at least one error.
        QCOMPARE(failed.first().at(0).toByteArray(), QByteArray("SA \"a\">1=1\r"));
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
    }

    void responseMatchedByItsBeginning_data()
    {
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("errors");
        QTest::newRow("ACK stripped, text matches") << QByteArray("GA") << QByteArray("\x06GA\"x\">1=5")
                                                    << QList<QByteArray>{"GA\"x\">1=5"} << 0;
        // Text with the wrong beginning counts as an error and is not routed. This holds for a
        // message that expects a response; one waiting for an ACK lets foreign text through
        // without an error.
        QTest::newRow("other text") << QByteArray("SG") << QByteArray("\x06GA\"x\">1=5") << QList<QByteArray>{}
                                    << 1;
        // One queued reply holding two lines parted by a carriage return. Both begin with GL 3 and
        // are routed separately, without the separator.
        QTest::newRow("two lines of one reply")
            << QByteArray("GL 3") << QByteArray("GL 3 [1,2]\rGL 3 [3,4]")
            << QList<QByteArray>{"GL 3 [1,2]", "GL 3 [3,4]"} << 0;
        QTest::newRow("NAK") << QByteArray("GS") << QByteArray("\x15") << QList<QByteArray>{} << 1;
        // GG 1f and GG 1F,3 differ only in the case of the f, which is enough to refuse the reply.
        QTest::newRow("match is case-sensitive") << QByteArray("GG 1f") << QByteArray("GG 1F,3")
                                                 << QList<QByteArray>{} << 1;
    }
    void responseMatchedByItsBeginning()
    {
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, answer);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, errors);
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        rig.queue("query\r", WaitForResponse, expected);
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);

        rig.reply(answer);
        QCOMPARE(rig.protocol.lines, lines);
        // Checked directly after the reply, so the count covers the judgement of this one answer
        // and not a later attempt.
        QCOMPARE(failed.count(), errors);
        for (const QString& tag : std::as_const(rig.protocol.tags))
            QVERIFY(tag.isEmpty());
    }

    void shortWriteIsWrittenAgainWithoutFailure()
    {
        Rig rig;
        rig.shortWrites = true;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        rig.queue("SA \"a\">1=1\r", WaitForAck);
        // A lower bound, not an exact number, because the message keeps being written for as long
        // as the writes come up short. Reaching three without an error shows that short writes do
        // not use up the three tries that refusals do.
        QTRY_VERIFY_WITH_TIMEOUT(rig.writes.size() >= 3, Patience);
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::SendPending);
        QCOMPARE(failed.count(), 0);

        // The next attempt reports its full length, and the same message moves on to waiting for
        // its reply without being queued again.
        rig.shortWrites = false;
        QTRY_COMPARE_WITH_TIMEOUT(rig.worker.getMessageState(), ITcpClientThread::WaitingForReply, Patience);
    }

    void noWaitNeverTimesOut()
    {
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        // A time-out of 1 ms would have run out many times during the 50 ms wait below, so a
        // worker that applied it to NoWait messages would show up as an error or an extra write.
        rig.queue("SG 1,1\r", NoWait, QByteArray(), 1);
        rig.queue("SG 2,2\r", NoWait, QByteArray(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 2, Patience);
        QTest::qWait(50);
        QCOMPARE(rig.writes.size(), 2);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
    }

    void timeOutWritesAgainThenDrops()
    {
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        // With 20 ms per attempt, the three writes time out one after the other and give three
        // errors. The 60 ms wait that follows leaves room for a fourth attempt to appear.
        rig.queue("GA\"a\">1\r", WaitForResponse, "GA\"a\">1=", 20);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 3, Patience);
        QTest::qWait(60);
        QCOMPARE(rig.writes.size(), 3);
        // The protocol is told the expected beginning of the reply, not the bytes of the message,
        // once for each attempt that timed out.
        QCOMPARE(rig.protocol.timeouts, QStringList(3, QStringLiteral("GA\"a\">1=")));
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
    }

    // --- subscription mode --------------------------------------------------
    void subscriptionModeTakesAnyReply()
    {
        Rig rig;
        // The mode is chosen before processing starts, as in the other subscription tests.
        rig.worker.setSupportsSubscriptions(true);
        rig.worker.onStartMessageProcessing();
        rig.queue("GA\"a\">1\r", WaitForResponse, "GA\"a\">1=");
        rig.queue("SA \"b\">1=1\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);

        // The message expects GA"a">1=, so without subscription mode this text would be counted as
        // an error.
        rig.reply("GG 1f,3"); // another key's pushed value completes it and is passed on
        QCOMPARE(rig.protocol.lines, QList<QByteArray>{"GG 1f,3"});
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 2, Patience);

        rig.reply("\x15"); // the set's NAK: no line, still complete
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);

        rig.reply("GN 2,9"); // pushes while nothing waits still arrive
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.lines, (QList<QByteArray>{"GG 1f,3", "GN 2,9"}), Patience);
    }

    // In subscription mode a message keeps its own time-out: it is not written
    // again after one tick without a reply, and a reply within it completes it.
    void subscriptionModeWaitsForTheTimeOut()
    {
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.setSupportsSubscriptions(true);
        rig.worker.onStartMessageProcessing();
        rig.queue("SUB\r", WaitForResponse, "SUB");
        // Serves as a marker: its write, the second in the list, shows that the SUB message was
        // completed and not merely still waiting.
        rig.queue("GA\"b\">1\r", WaitForResponse, "GA\"b\">1=");
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);
        QTest::qWait(100);
        QCOMPARE(rig.writes.size(), 1);
        QCOMPARE(failed.count(), 0);

        rig.reply("SUB,yes");
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 2, Patience);
        QCOMPARE(rig.protocol.lines, QList<QByteArray>{"SUB,yes"});
    }

    void subscriptionModeTimeOutIsReported()
    {
        Rig rig;
        rig.worker.setSupportsSubscriptions(true);
        rig.worker.onStartMessageProcessing();
        rig.queue("SUB\r", WaitForResponse, "SUB", 20);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.protocol.timeouts.isEmpty(), Patience);
        // Looks at the first report alone, so the test does not depend on how many more attempts
        // time out.
        QCOMPARE(rig.protocol.timeouts.first(), QStringLiteral("SUB"));
    }

    // --- replies that do not answer the message --------------------------------
    void ackWithTextPassesAndTheTextIsRouted()
    {
        Rig rig;
        rig.worker.onStartMessageProcessing();
        rig.queue("SA \"a\">1=5\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);
        // A single reply carrying both parts: the leading ACK byte completes the set, and the
        // remaining text is routed as a line of its own.
        rig.reply("\x06GA\"a\">1=5");
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
        QCOMPARE(rig.protocol.lines, QList<QByteArray>{"GA\"a\">1=5"});
        QVERIFY(rig.replies.isEmpty());
        // The counter has to be used up along with the queue; a leftover count would announce a
        // reply that no longer exists.
        QCOMPARE(rig.replyCount.available(), 0);
    }

    void staleRepliesArePassedOnBeforeTheNextWrite()
    {
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        // Arrived while nothing waited: a late value and a late acknowledgement.
        rig.reply("GA\"y\">1=7");
        // This ACK belongs to nothing in flight. If it were kept, it could be mistaken for the
        // answer to the next message.
        rig.reply("\x06");
        QTest::qWait(30);

        rig.queue("GA\"x\">1\r", WaitForResponse, "GA\"x\">1=");
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);
        // The late value reaches the protocol by the time the query is written, and the late ACK
        // leaves no line. The state below shows that neither of them completed the query.
        QCOMPARE(rig.protocol.lines, QList<QByteArray>{"GA\"y\">1=7"});
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::WaitingForReply);

        rig.reply("GA\"x\">1=5");
        QCOMPARE(rig.protocol.lines, (QList<QByteArray>{"GA\"y\">1=7", "GA\"x\">1=5"}));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(rig.writes.size(), 1);
    }

    void anyReplyOfOnePassAnswers()
    {
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        rig.queue("GA\"x\">1\r", WaitForResponse, "GA\"x\">1=");
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);

        // Filled by hand because reply() calls the worker after each item, and here both replies
        // have to be present in one pass. The counter is released by 2 to match.
        rig.replies.enqueue("GA\"x\">1=5");
        rig.replies.enqueue("GA\"z\">1=1");
        rig.replyCount.release(2);
        rig.worker.onReplyReady();
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
        QCOMPARE(failed.count(), 0);
        // The matching reply decides the message even though another follows it. The second text
        // neither causes an error nor appears as a line here.
        QCOMPARE(rig.protocol.lines, QList<QByteArray>{"GA\"x\">1=5"});
    }

    void lateAckDoesNotAnswerAQuery()
    {
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        rig.queue("GA\"x\">1\r", WaitForResponse, "GA\"x\">1=");
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);

        // A bare ACK leaves a query waiting: no error, no line and no second write. A NAK in the
        // same place would count as a refusal.
        rig.reply("\x06");
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::WaitingForReply);
        QTest::qWait(50);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(rig.writes.size(), 1);

        rig.reply("GA\"x\">1=5");
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
        QCOMPARE(rig.protocol.lines, QList<QByteArray>{"GA\"x\">1=5"});
    }

    void textDoesNotAnswerAWaitForAck_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("pushed value") << QByteArray("GA\"z\">1=3") << QList<QByteArray>{"GA\"z\">1=3"};
        // An empty reply is used up without producing a line, and it does not end the wait either.
        QTest::newRow("empty piece") << QByteArray() << QList<QByteArray>{};
    }
    void textDoesNotAnswerAWaitForAck()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        Rig rig;
        QSignalSpy failed(&rig.worker, &ITcpClientThread::messageError);
        rig.worker.onStartMessageProcessing();
        rig.queue("SA \"a\">1=1\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes.size(), 1, Patience);

        rig.reply(text);
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::WaitingForReply);
        QCOMPARE(rig.protocol.lines, lines);
        QCOMPARE(failed.count(), 0);

        rig.reply("\x06");
        QCOMPARE(rig.worker.getMessageState(), ITcpClientThread::MessageIdle);
        // Still the one write, so the text in between did not cost the message an attempt.
        QCOMPARE(rig.writes.size(), 1);
    }

    // --- start and stop -----------------------------------------------------------
    void startAndStopDiscardEverythingQueued_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("start") << false;
        QTest::newRow("stop") << true;
    }
    void startAndStopDiscardEverythingQueued()
    {
        QFETCH(bool, stop);
        Rig rig;
        // In the start row the worker has not run yet, so what is discarded there was queued
        // before its first start. The stop row needs a running worker to stop.
        if (stop)
            rig.worker.onStartMessageProcessing();
        rig.queue("SG 1,1\r", NoWait);
        rig.queue("SG 2,2\r", NoWait);
        rig.replies.enqueue("GG 1,1");
        rig.replies.enqueue("GG 2,2");
        // Five are counted but two are queued. Emptying the counter by the queue's length would
        // leave 3 behind, and the check for 0 below would fail.
        rig.replyCount.release(5); // even more counted than queued
        if (stop) {
            rig.worker.onQuitMessageProcessing();
            QVERIFY(!rig.worker.isMessageProcessingActive());
        } else {
            rig.worker.onStartMessageProcessing();
            QVERIFY(rig.worker.isMessageProcessingActive());
        }
        QVERIFY(rig.messages.isEmpty());
        QVERIFY(rig.replies.isEmpty());
        QCOMPARE(rig.messageCount.available(), 0);
        QCOMPARE(rig.replyCount.available(), 0);
        // Matters most in the start row, where the worker is now active: a message or reply that
        // survived the clearing would be written or routed during this wait.
        QTest::qWait(30);
        QVERIFY(rig.writes.isEmpty());
        QVERIFY(rig.protocol.lines.isEmpty());
    }
};

VLR_TEST_MAIN(TstTcpClientWorker)
#include "tst_tcpclientworker.moc"
