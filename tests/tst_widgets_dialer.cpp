// The telephone dialer: call states from the device's replies, caller ids, the number typed and shown, the
// commands each request sends (action code and argument), the keypad and dialog on the offscreen scene,
// and the item's size requests.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "WDialer.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace WidgetTest;

namespace {
// Records each command as "action:argument".
class ActionRecorder : public SendRecorder
{
public:
    using PProtocol::send;
    bool send(TTransform* transform) override
    {
        QString text;
        transform->getData(text);
        actions.append(QString::number(transform->getSendIndex1()) + QLatin1Char(':') + text);
        return true;
    }
    QStringList actions;
};

// The dialers' clock, held at the time the test sets while it lives; the real clock comes back after.
struct HeldClock
{
    QDateTime now = QDateTime::currentDateTime();
    HeldClock() { WDialer::setClock([this] { return now; }); }
    ~HeldClock() { WDialer::setClock(nullptr); }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;
};

Keys dialerAttributes(const QString& callType)
{
    return {{"index1", "0"}, {"index2", "1"}, {"transform", "text"}, {"struct", "8"}, {"callType", callType}};
}

QQuickItem* child(QQuickItem* item, const char* name)
{
    return findItem(item, QString::fromLatin1(name));
}
} // namespace

class TestDialer : public QObject
{
    Q_OBJECT

private:
    struct Dialer
    {
        CControl* control = nullptr;
        WDialer* dialer = nullptr;
        QQuickItem* item = nullptr;

        // Widget, item and transform all there: a test checks this before it uses any of them.
        bool made() const { return dialer && item && control->getTransform(); }

        // A reply of the call-state (1) or caller-id (2) poll.
        void reply(int query, const QString& text) const
        {
            TTransform* transform = control->getTransform();
            if (!transform)
                return;
            transform->setResponseIndex1(0);
            transform->setResponseIndex2(query);
            QString value = text;
            transform->setReplyData(value);
        }
        void state(const QString& word) const { reply(WDialer::QueryCallState, word); }
    };

    Dialer makeDialer(WidgetScene& scene, PProtocol* protocol, const QString& callType = QStringLiteral("VoIP"),
                      const Keys& keys = {}, MModel* model = nullptr)
    {
        Dialer d;
        HNode* node = makeNode({"label=Phone 1"}, protocol);
        d.control = scene.makeControl(node, "Dialer", "Dialer", {{"dialer", Keys{{"x", "0"}, {"y", "0"}} + keys}},
                                      dialerAttributes(callType), model);
        d.dialer = widgetOf<WDialer>(d.control, "dialer");
        d.item = itemOf(d.dialer);
        return d;
    }

private slots:
    void init()
    {
        // A colour outside the list looks for its key images in a folder of its name, which is not there.
        if (QByteArray(QTest::currentDataTag()) != "outside the list")
            QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/")));
    }

    void replyWords_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("idle") << "IDLE" << int(WDialer::State_HangUp) << "";
        QTest::newRow("quoted active") << "\"ACTIVE\"" << int(WDialer::State_Active) << "00:00";
        QTest::newRow("incoming") << "INCOMING" << int(WDialer::State_Incoming) << "Incoming";
        QTest::newRow("call waiting") << "ACTIVE_INCOMING" << int(WDialer::State_ActiveIncoming)
                                      << "Active + Incoming";
        QTest::newRow("ringback") << "RINGBACK" << int(WDialer::State_RingBack) << "Dialing";
        QTest::newRow("busy") << "BUSY" << int(WDialer::State_Busy) << "Busy";
        QTest::newRow("hold") << "HOLD" << int(WDialer::State_Hold) << "Hold";
        QTest::newRow("lower case is another word") << "active" << int(WDialer::State_OTHER) << "";
        QTest::newRow("error keeps start-up") << "ERROR" << int(WDialer::State_Startup) << "---";
        QTest::newRow("sync error keeps start-up") << "SYNC_ERROR" << int(WDialer::State_Startup) << "---";
    }

    void replyWords()
    {
        QFETCH(QString, reply);
        QFETCH(int, state);
        QFETCH(QString, status);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        QCOMPARE(d.dialer->getDialerState(), WDialer::State_Startup);
        d.state(reply);
        QCOMPARE(int(d.dialer->getDialerState()), state);
        QCOMPARE(d.dialer->getStatusText(), status);
        QCOMPARE(d.dialer->getIsHoldActive(), state == WDialer::State_Hold);
        // A reply whose first index is not 0 belongs to no dialer.
        TTransform* transform = d.control->getTransform();
        transform->setResponseIndex1(1);
        QString other = QStringLiteral("BUSY");
        transform->setReplyData(other);
        QCOMPARE(int(d.dialer->getDialerState()), state);
        QVERIFY(protocol.actions.isEmpty());
    }

    // Taken off hold straight into the call: the hold flag goes, so the hold key offers hold, not resume.
    void leavingHoldClearsTheHoldFlag()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        d.state("ACTIVE");
        d.state("HOLD");
        QVERIFY(d.dialer->getIsHoldActive());
        d.state("ACTIVE");
        QCOMPARE(d.dialer->getIsHoldActive(), false);
        QCOMPARE(d.dialer->getStatusText(), QStringLiteral("00:00"));
        d.control->setVisible(true);
        QQuickItem* holdKey = child(d.item, "hold");
        QVERIFY(holdKey);
        QVERIFY(holdKey->property("imageNormal").toString().endsWith("/hold_normal.png"));
        d.dialer->onHold();
        QCOMPARE(protocol.actions, QStringList{"6:"});
    }

    // A call ends: "Call Ended" for 2 s, the id and the shown number go at once, the number after 2 s.
    void callEnded()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("PSTN"));
        QVERIFY(d.made());
        d.state("IDLE");
        QCOMPARE(d.dialer->getStatusText(), QString()); // no "Call Ended" after start-up
        d.dialer->onDigit("5");
        d.dialer->onDigit("5");
        d.dialer->onDigit("5");
        d.dialer->onDigit("1");
        d.state("ACTIVE");
        d.reply(WDialer::QueryCallerId, "x&5551&Bob");
        QCOMPARE(d.dialer->getIdString(), QStringLiteral("Bob"));
        QElapsedTimer pause;
        pause.start();
        d.state("IDLE");
        QCOMPARE(d.dialer->getStatusText(), QStringLiteral("Call Ended"));
        QCOMPARE(d.dialer->getIdString(), QString());
        QCOMPARE(d.dialer->getDisplayText(), QString());
        QCOMPARE(d.dialer->getNumber(), QStringLiteral("5551"));
        // Call pressed while "Call Ended" shows: nothing.
        d.dialer->onCallOrEnd(false);
        QVERIFY(protocol.actions.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(d.dialer->getNumber(), QString(), 4000);
        // Not before the 2 s (a coarse timer may end up to 5 % early).
        QVERIFY2(pause.elapsed() >= 1900, qPrintable(QString::number(pause.elapsed())));
        QCOMPARE(d.dialer->getStatusText(), QString());
    }

    // A key typed while "Call Ended" shows begins a new number: the pause ends there, the last call's number
    // does not come back, and what is typed stays past the end the pause would have had.
    void keyInTheCallEndedPause_data()
    {
        QTest::addColumn<QString>("key"); // a key clicked, or a backspace request (the key is hidden then)
        QTest::addColumn<QString>("number");
        QTest::newRow("digit") << "key7" << "7";
        QTest::newRow("backspace") << "backspace" << "";
        QTest::newRow("backspace held") << "backspaceHeld" << "";
    }

    void keyInTheCallEndedPause()
    {
        QFETCH(QString, key);
        QFETCH(QString, number);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("PSTN"));
        QVERIFY(d.made());
        d.control->setVisible(true);
        scene.show();
        const auto click = [&](const char* name) {
            QQuickItem* key = child(d.item, name);
            QVERIFY2(key, name);
            QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(key));
        };
        QQuickItem* backspaceKey = child(d.item, "backspace");
        QVERIFY(backspaceKey);
        d.state("IDLE");
        click("key4");
        click("key2");
        d.dialer->onCallOrEnd(false);
        d.state("ACTIVE");
        d.state("IDLE");
        QCOMPARE(d.dialer->getStatusText(), QStringLiteral("Call Ended"));
        QCOMPARE(d.dialer->getDisplayText(), QString());
        QVERIFY(!backspaceKey->isVisible());
        protocol.actions.clear();

        if (key == QLatin1String("backspace"))
            emit d.dialer->backspace();
        else if (key == QLatin1String("backspaceHeld"))
            emit d.dialer->backspaceHeld();
        else
            click(qPrintable(key));
        QCOMPARE(d.dialer->getNumber(), number);
        QCOMPARE(d.dialer->getDisplayText(), number);
        QCOMPARE(d.dialer->getStatusText(), QString());
        // The next digit, still within the 2 s, adds to the new number.
        click("key9");
        QCOMPARE(d.dialer->getDisplayText(), number + QLatin1Char('9'));
        wait(WDialer::CallEndedMs + 500);
        QCOMPARE(d.dialer->getDisplayText(), number + QLatin1Char('9'));
        QCOMPARE(d.dialer->getStatusText(), QString());
        // No pause is left to block the call key: it dials the new number.
        click("callOrEnd");
        QCOMPARE(protocol.actions, QStringList{"2:\"" + number + "9\""});
    }

    // A call that comes in while "Call Ended" shows can be ended at once, and keeps its number.
    void newCallRightAfterTheLast()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("PSTN"));
        QVERIFY(d.made());
        d.state("ACTIVE");
        d.state("IDLE");
        QCOMPARE(d.dialer->getStatusText(), QStringLiteral("Call Ended"));
        d.state("INCOMING");
        d.reply(WDialer::QueryCallerId, "1&5551234&Ann");
        d.dialer->onAccept();
        d.state("ACTIVE");
        d.dialer->onCallOrEnd(false);
        QCOMPARE(protocol.actions, (QStringList{"4:", "3:"}));
        wait(2500);
        QCOMPARE(d.dialer->getDisplayText(), QStringLiteral("555-1234"));
        QCOMPARE(d.dialer->getNumber(), QStringLiteral("5551234"));
    }

    // The next call starts before "Call Ended" is over: the last call's number is gone by then, so that a
    // call press recalls it rather than dials it, a typed digit starts a new number, and a caller without a
    // number is not shown with the old one.
    void lastNumberGoesWithTheNextCall_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("callerId"); // a caller-id reply after the state, if any
        QTest::addColumn<QString>("request");  // "call", a digit, or nothing
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("dial tone, call pressed") << "DIALTONE" << "" << "call" << "42" << QStringList{};
        QTest::newRow("dial tone, digit typed") << "DIALTONE" << "" << "7" << "7" << QStringList{"1:7"};
        QTest::newRow("incoming without a number") << "INCOMING" << "1&&Ann" << "" << "" << QStringList{};
    }

    void lastNumberGoesWithTheNextCall()
    {
        QFETCH(QString, state);
        QFETCH(QString, callerId);
        QFETCH(QString, request);
        QFETCH(QString, shown);
        QFETCH(QStringList, sent);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("PSTN"));
        QVERIFY(d.made());
        d.state("IDLE");
        d.dialer->onDigit("4");
        d.dialer->onDigit("2");
        d.dialer->onCallOrEnd(false);
        d.state("ACTIVE");
        d.state("IDLE");
        QCOMPARE(d.dialer->getStatusText(), QStringLiteral("Call Ended"));
        QCOMPARE(protocol.actions, QStringList{"2:\"42\""});
        protocol.actions.clear();

        d.state(state);
        QCOMPARE(d.dialer->getDisplayText(), QString());
        if (!callerId.isEmpty()) {
            d.reply(WDialer::QueryCallerId, callerId);
            QCOMPARE(d.dialer->getIdString(), QStringLiteral("Ann"));
        }
        if (request == QLatin1String("call"))
            d.dialer->onCallOrEnd(false);
        else if (!request.isEmpty())
            d.dialer->onDigit(request);
        QCOMPARE(protocol.actions, sent);
        QCOMPARE(d.dialer->getDisplayText(), shown);
    }

    // With the link down the watchdog ends the call, and "No Connection" stays until the device answers:
    // no "Call Ended" pause runs out over it.
    void lostLinkKeepsNoConnection()
    {
        WidgetScene scene;
        ActionRecorder protocol; // no transport: offline
        MModel model;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("PSTN"), {}, &model);
        QVERIFY(d.made());
        d.state("ACTIVE");
        d.reply(WDialer::QueryCallerId, "1&5551234&Ann");
        d.state("HOLD");
        QVERIFY(d.dialer->getIsHoldActive());
        // The watchdog's pass, as 5 s after the last answer.
        d.dialer->onStatusUpdateTimeout();
        QCOMPARE(d.dialer->getDialerState(), WDialer::State_HangUp);
        QCOMPARE(d.dialer->getStatusText(), WDialer::NoConnectionString);
        QCOMPARE(d.dialer->getIdString(), QString());
        QCOMPARE(d.dialer->getDisplayText(), QString());
        // Past the 2 s a "Call Ended" pause would take, until just before the watchdog's next pass.
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < WDialer::StatusWatchdogMs - 1000) {
            wait(20);
            QCOMPARE(d.dialer->getStatusText(), WDialer::NoConnectionString);
        }
        QVERIFY(!d.dialer->getIsHoldActive());
        QCOMPARE(d.dialer->getNumber(), QString());
        // The device's first answer replaces it.
        d.state("IDLE");
        QCOMPARE(d.dialer->getStatusText(), QString());
    }

    // The call time from the start of the call: minutes and seconds under an hour, the hours in front from
    // the first hour on (no leading zero), every tick read from the clock.
    void callTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << 0 << "00:00";
        QTest::newRow("one minute less a second") << 59 << "00:59";
        QTest::newRow("last second of the first hour") << 3599 << "59:59";
        QTest::newRow("one hour") << 3600 << "1:00:00";
        QTest::newRow("1 h 2 min 5 s") << 3725 << "1:02:05";
        QTest::newRow("ten hours") << 36000 << "10:00:00";
    }

    void callTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        HeldClock clock;
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        d.state("ACTIVE");
        QCOMPARE(d.dialer->getStatusText(), QStringLiteral("00:00"));
        clock.now = clock.now.addSecs(seconds);
        d.dialer->onCallDurationTimerTimeOut();
        QCOMPARE(d.dialer->getStatusText(), shown);
    }

    // In a call the shown time moves on by itself: the call timer reads the clock once a second, every
    // second of the call, with no reply from the device in between.
    void callTimeRuns()
    {
        QCOMPARE(WDialer::CallTimerMs, 1000);
        HeldClock clock;
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        d.control->setVisible(true);
        scene.show();
        QQuickItem* shown = child(d.item, "callTime");
        QVERIFY(shown);
        d.state("ACTIVE");
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->property("text").toString(), QStringLiteral("00:00"));
        // A tick is due within one period of the call's start, and the next within one period of that.
        clock.now = clock.now.addSecs(5);
        QTRY_COMPARE_WITH_TIMEOUT(shown->property("text").toString(), QStringLiteral("00:05"),
                                  WDialer::CallTimerMs + 500);
        clock.now = clock.now.addSecs(60);
        QTRY_COMPARE_WITH_TIMEOUT(shown->property("text").toString(), QStringLiteral("01:05"),
                                  WDialer::CallTimerMs + 500);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three") << "555" << "555";
        QTest::newRow("four") << "5551" << "555-1";
        QTest::newRow("seven") << "5551234" << "555-1234";
        QTest::newRow("eight") << "55512345" << "(555) 123-45";
        QTest::newRow("nine") << "555123456" << "(555) 123-456";
        QTest::newRow("ten") << "2125551234" << "(212) 555-1234";
        QTest::newRow("eleven") << "12125551234" << "12125551234";
        QTest::newRow("star") << "555*123" << "555*123";
    }

    void displayText()
    {
        QFETCH(QString, digits);
        QFETCH(QString, shown);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        d.state("IDLE");
        for (const QChar c : digits)
            d.dialer->onDigit(QString(c));
        QCOMPARE(d.dialer->getDisplayText(), shown);
        QVERIFY(protocol.actions.isEmpty());
    }

    // What each request sends, state by state.
    void requests()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        // Before the first reply a call press ends.
        d.dialer->onCallOrEnd(false);
        QCOMPARE(protocol.actions, QStringList{"3:"});
        protocol.actions.clear();

        d.state("IDLE");
        d.dialer->onDigit("7");
        d.dialer->onBackspace();
        QCOMPARE(d.dialer->getNumber(), QString());
        d.dialer->onDigit("1");
        d.dialer->onDigit("2");
        d.dialer->onBackspaceHeld();
        QCOMPARE(d.dialer->getNumber(), QString());
        d.dialer->onDigit("4");
        d.dialer->onDigit("2");
        d.dialer->onCallOrEnd(false);
        QCOMPARE(protocol.actions, QStringList{"2:\"42\""});
        d.state("ACTIVE");
        d.dialer->onDigit("9");
        d.dialer->onHold();
        d.dialer->onCallOrEnd(true);
        d.dialer->onCallOrEnd(false);
        QCOMPARE(protocol.actions, (QStringList{"2:\"42\"", "1:9", "6:", "3:"}));
        protocol.actions.clear();

        d.state("IDLE");
        QTRY_COMPARE_WITH_TIMEOUT(d.dialer->getNumber(), QString(), 4000);
        // Redial: the first press recalls the last number, the second dials it.
        d.dialer->onCallOrEnd(false);
        QCOMPARE(d.dialer->getNumber(), QStringLiteral("42"));
        QVERIFY(protocol.actions.isEmpty());
        d.dialer->onCallOrEnd(false);
        d.dialer->onHoldAndAccept();
        d.dialer->onDeclineAndStayActive();
        d.dialer->onEndAndAccept();
        QCOMPARE(protocol.actions, (QStringList{"2:\"42\"", "6:", "4:", "3:", "4:"}));
    }

    void callerId_data()
    {
        QTest::addColumn<QString>("callType");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("number");
        QTest::newRow("line, name with &") << "PSTN" << "\"1&5551234&Smith & Sons\"" << "Smith & Sons" << "555-1234";
        QTest::newRow("line, name with several &") << "PSTN" << "1&5551234&A&B&C" << "A&B&C" << "555-1234";
        QTest::newRow("line, two parts") << "PSTN" << "1&5551234" << "UNKNOWN" << "555-1234";
        QTest::newRow("VoIP whole") << "VoIP" << "\"sip:alice&bob\"" << "sip:alice&bob" << "";
    }

    void callerId()
    {
        QFETCH(QString, callType);
        QFETCH(QString, reply);
        QFETCH(QString, id);
        QFETCH(QString, number);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, callType);
        QVERIFY(d.made());
        d.state("INCOMING");
        QCOMPARE(d.dialer->getIdString(), QStringLiteral("UNKNOWN"));
        QCOMPARE(d.control->getTransform()->getQueryIndex2(), 2);
        QVERIFY(d.dialer->isCallerIdPolling());
        d.reply(WDialer::QueryCallerId, reply);
        QCOMPARE(d.dialer->getIdString(), id);
        QCOMPARE(d.dialer->getDisplayText(), number);
        QCOMPARE(d.control->getTransform()->getQueryIndex2(), 1);
        QCOMPARE(d.dialer->isCallerIdPolling(), id == QLatin1String("UNKNOWN"));
    }

    // An unknown caller is asked for 41 times, then no more.
    void callerIdPollsAreCapped()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol);
        QVERIFY(d.made());
        d.state("INCOMING");
        for (int i = 0; i < 50 && d.dialer->isCallerIdPolling(); ++i) {
            d.reply(WDialer::QueryCallerId, "UNKNOWN");
            d.dialer->onQueryTypeToggleTimerTimeout();
        }
        QCOMPARE(d.dialer->getToggleCount(), 41);
        QVERIFY(!d.dialer->isCallerIdPolling());
    }

    // A waiting call: its id is saved, flash answers it, and each further flash swaps the shown calls.
    void callWaiting()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("PSTN"));
        QVERIFY(d.made());
        d.state("ACTIVE");
        d.reply(WDialer::QueryCallerId, "1&5551234&Ann");
        d.state("ACTIVE_INCOMING");
        d.reply(WDialer::QueryCallerId, "1&5559876&Ben");
        d.dialer->onAddCallOrFlash();
        QCOMPARE(protocol.actions, QStringList{"1:!"});
        d.state("ACTIVE");
        QCOMPARE(d.dialer->getIdString(), QStringLiteral("Ben"));
        d.dialer->onAddCallOrFlash();
        QCOMPARE(d.dialer->getIdString(), QStringLiteral("Ann"));
        QCOMPARE(d.dialer->getDisplayText(), QStringLiteral("555-1234"));
        d.dialer->onAddCallOrFlash();
        QCOMPARE(d.dialer->getIdString(), QStringLiteral("Ben"));
        QCOMPARE(protocol.actions.size(), 3);
    }

    // The keypad and dialog with the mouse.
    void keypadAndDialog_data()
    {
        QTest::addColumn<QString>("callType");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("decline");
        QTest::addColumn<QString>("accept"); // what the dialog's accept sends
        QTest::newRow("line, incoming") << "PSTN" << "INCOMING" << false << "4:";
        QTest::newRow("VoIP, incoming") << "VoIP" << "INCOMING" << true << "4:";
        QTest::newRow("VoIP, call waiting") << "VoIP" << "ACTIVE_INCOMING" << true << "1:!";
    }

    void keypadAndDialog()
    {
        QFETCH(QString, callType);
        QFETCH(QString, state);
        QFETCH(bool, decline);
        QFETCH(QString, accept);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, callType);
        QVERIFY(d.made());
        d.control->setVisible(true);
        scene.show();
        QList<QQuickItem*> keys;
        for (const char* name : {"key8", "key0", "backspace", "callOrEnd", "incomingDialog", "decline", "accept"}) {
            keys.append(child(d.item, name));
            QVERIFY2(keys.last(), name);
        }
        QQuickItem* const key8 = keys[0];
        QQuickItem* const key0 = keys[1];
        QQuickItem* const backspaceKey = keys[2];
        QQuickItem* const callOrEnd = keys[3];
        QQuickItem* const dialog = keys[4];
        QQuickItem* const declineKey = keys[5];
        QQuickItem* const acceptKey = keys[6];
        d.state("IDLE");
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(key8));
        QCOMPARE(d.dialer->getNumber(), QStringLiteral("8"));
        QVERIFY(backspaceKey->isVisible());
        QVERIFY(callOrEnd->property("imageNormal").toString().endsWith("/call.png"));
        d.state(state);
        QVERIFY(dialog->isVisible());
        QCOMPARE(declineKey->isVisible(), decline);
        QVERIFY(!backspaceKey->isVisible());
        QVERIFY(callOrEnd->property("imageNormal").toString().endsWith("/end_call.png"));
        // The keypad under the dialog takes no touch.
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(key0));
        QCOMPARE(d.dialer->getNumber(), QStringLiteral("8"));
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(acceptKey));
        QCOMPARE(protocol.actions, QStringList{accept});
    }

    void colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("border");
        QTest::newRow("green") << "green" << "#8bc34a";
        QTest::newRow("outside the list") << "purple" << "#000000";
    }

    void colours()
    {
        QFETCH(QString, name);
        QFETCH(QString, border);
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("VoIP"),
                              {{"primaryColor", name}, {"secondaryColorRed", "300"}, {"secondaryColorGreen", "10"}});
        QVERIFY(d.made());
        d.control->setVisible(true);
        QQuickItem* display = child(d.item, "display");
        QVERIFY(display);
        auto* displayBorder = display->property("border").value<QObject*>();
        QVERIFY(displayBorder);
        QCOMPARE(displayBorder->property("color").value<QColor>(), QColor(border));
        QQuickItem* key1 = child(d.item, "key1");
        QVERIFY(key1);
        QCOMPARE(key1->property("imageNormal").toString(),
                 QStringLiteral("../../images/dialer/") + name + QStringLiteral("/1_normal.png"));
        QCOMPARE(d.dialer->getSecondaryColor(), QColor(300 & 0xFF, 10, 128));
    }

    // The item keeps its keys square and its size above the minimum; the widget applies what it asks for.
    void sizing()
    {
        WidgetScene scene;
        ActionRecorder protocol;
        Dialer d = makeDialer(scene, &protocol, QStringLiteral("VoIP"), {{"width", "180"}, {"height", "363"}});
        QVERIFY(d.made());
        QCOMPARE(d.item->width(), 180.0);
        QCOMPARE(d.item->height(), 363.0);
        d.item->setHeight(600);
        QCOMPARE(d.item->height(), 600.0);
        QCOMPARE(d.item->width(), 3 * (600 - 15) / 6.0 + 6);
        d.item->setWidth(99);
        QCOMPARE(d.item->height(), 6 * 31.0 + 15);
        // Below the minimum: the minimum height, then the width that goes with it.
        d.item->setHeight(20);
        QCOMPARE(d.item->height(), 63.0);
        QCOMPARE(d.item->width(), 3 * (63 - 15) / 6.0 + 6);
        // A move keeps the size; a scaling keeps the shape.
        d.item->setHeight(363);
        const QSizeF before = d.item->size();
        d.dialer->offset(QPointF(10, 10));
        QCOMPARE(d.item->size(), before);
        QVERIFY(d.dialer->getIsAspectRatioCorrectionActive());
        d.dialer->scale(2.0f, true);
        QCOMPARE(d.item->height(), 726.0);
        QCOMPARE(d.item->width(), 3 * (726 - 15) / 6.0 + 6);
        // The keys' corner factor stays within 0 .. 0.5.
        d.item->setProperty("radiusFactor", 0.9);
        QCOMPARE(d.item->property("buttonRadiusFactor").toDouble(), 0.5);
        d.item->setProperty("radiusFactor", -1);
        QCOMPARE(d.item->property("buttonRadiusFactor").toDouble(), 0.0);
    }
};

VLR_TEST_MAIN(TestDialer)
#include "tst_widgets_dialer.moc"
