// The button on the main road: mute, toggle, pulse and sequence buttons of a panel control, built as the
// control-panel reader builds them, pressed and released with the mouse on an offscreen window, with what
// reaches the protocol seen as the device text; device replies and the hold-off after the user's last touch;
// captions, images and the connection indicator.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "IComposite.h"
#include "MQmlInterface.h"
#include "WButton.h"

#include <QFile>
#include <QQmlContext>
#include <QRegularExpression>

#include <memory>

using namespace WidgetTest;

namespace {
// The entries of set are the texts a device may send or receive, and a button works with their
// positions: in "F,O,T", F is 0, O is 1 and T is 2. index2 is 5 so that a test can tell an index
// the button replaced from one it left alone, as logicIndexes does.
Keys muteAttributes(const QString& set = QStringLiteral("F,O,T"))
{
    return {{"transform", "chrL"}, {"set", set}, {"struct", "1"}, {"index1", "1"}, {"index2", "5"}};
}

// Put in front of the keys of each test, so that every button has a real area and the mouse events
// sent to its centre have something to hit.
const Keys Geometry = {{"x", "100"}, {"y", "100"}, {"width", "75"}, {"height", "20"}};
} // namespace

// Qt Test runs the private slots in order and calls a test once for each row of the slot with the
// same name and the ending _data. Each test builds its own scene and recorder, so no button state
// or sent text carries over from one row to the next.
class TestButton : public QObject
{
    Q_OBJECT

private:
    // The three views of one button that the tests need: the control for attributes and transform,
    // the widget for its timers, and the QML item for what is shown. The struct only points to
    // them and deletes nothing.
    struct Button
    {
        CControl* control = nullptr;
        WButton* button = nullptr;
        QQuickItem* item = nullptr;

        // The button and its item are there: checked before a test uses them.
        bool made() const { return button && item; }
    };

    // Builds a control with a single widget. The name "button" given to makeControl is the one
    // widgetOf looks up, so the two must stay equal. Nothing is verified here, because a QVERIFY
    // can't end the calling test from a helper that returns a value; callers check made() first.
    // The protocol may be null, as in connectionIndicator, and empty attributes give a button
    // without a transform.
    Button makeButton(WidgetScene& scene, PProtocol* protocol, const Keys& keys, const Keys& attributes,
                      MModel* model = nullptr, const QStringList& nodeProperties = {"label=Lobby"})
    {
        Button b;
        HNode* node = makeNode(nodeProperties, protocol);
        b.control = scene.makeControl(node, "Mute", "Button", {{"button", Geometry + keys}}, attributes, model);
        b.button = widgetOf<WButton>(b.control, "button");
        b.item = itemOf(b.button);
        b.control->setVisible(true);
        return b;
    }

    // Press and release are separate so that a test can look at the button between them. The tests
    // show the scene before they use the mouse.
    static void press(WidgetScene& scene, const Button& b)
    {
        QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(b.item));
    }
    static void release(WidgetScene& scene, const Button& b)
    {
        QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(b.item));
    }
    // Plays the device's answer by handing the text to the control's transform, the way back to
    // the button. A failed QVERIFY2 leaves only this helper: the test is marked as failed, but its
    // next lines still run.
    static void reply(const Button& b, const QString& text)
    {
        QString value = text;
        TTransform* transform = b.control->getTransform();
        QVERIFY2(transform, "no transform to reply through");
        transform->setReplyData(value);
    }

private slots:
    // Makes a warning from the control's QML files, such as a failed binding, fail the test. Qt
    // Test drops these patterns after each test function, so they are set again in init, which
    // runs before every one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/"))); }

    // What presses (P) and releases (R) send and show, by action; the device text is the set entry at the
    // position the button hands over.
    void actions_data()
    {
        // In events each letter is one mouse event, and checked has one digit for each of them.
        // Alternating with "PRPR" and "1100" reads: on after the first press, still on after its
        // release, off after the second press, still off after its release.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("buttonType");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("checked"); // after each event
        QTest::newRow("alternating mute") << "alternating" << "" << "F,O,T" << "PRPR" << QStringList{"O", "F"}
                                          << "1100";
        // Unlike alternating, the release counts too: four events send four texts, and the button
        // is shown as on only while it is held down.
        QTest::newRow("sequence (Set All)") << "sequence" << "" << "F,O,T" << "PRPR"
                                            << QStringList{"O", "F", "O", "F"} << "1010";
        // Sends like the sequence but shows something else: "1110" keeps the button on after the
        // first release and turns it off only with the second. Without the logicChannel type, the
        // next row, the first release already turns it off.
        QTest::newRow("O then F, logic channel") << "sendOthenF" << "logicChannel" << "F,O,T" << "PRPR"
                                                 << QStringList{"O", "F", "O", "F"} << "1110";
        QTest::newRow("O then F") << "sendOthenF" << "" << "F,O,T" << "PR" << QStringList{"O", "F"} << "10";
        // The device gets T both times, whatever the button shows, while the shown state flips
        // with each press as for alternating.
        QTest::newRow("toggle") << "toggle" << "" << "F,O,T" << "PRPR" << QStringList{"T", "T"} << "1100";
        // The set has no "T": the position -1 goes out as 255, past the end of the set.
        QTest::newRow("toggle without T") << "toggle" << "" << "F,O" << "PR" << QStringList{"?"} << "11";
        QTest::newRow("none") << "none" << "" << "F,O,T" << "PR" << QStringList() << "00";
        QTest::newRow("connection status") << "showConnectionStatus" << "" << "F,O,T" << "PR" << QStringList()
                                           << "00";
        QTest::newRow("setup menu") << "showSetupMenu" << "" << "F,O,T" << "PR" << QStringList() << "00";
        // Action names are case-sensitive: "Toggle" isn't "toggle", so the button sends O, as an
        // alternating one does, and not T.
        QTest::newRow("unknown action keeps alternating") << "Toggle" << "" << "F,O,T" << "PR"
                                                          << QStringList{"O"} << "11";
    }

    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, buttonType);
        QFETCH(QString, set);
        QFETCH(QString, events);
        QFETCH(QStringList, sent);
        QFETCH(QString, checked);
        WidgetScene scene;
        SendRecorder protocol;
        Keys keys = {{"action", action}};
        // An empty column means that the key is left out altogether, not that it is given with an
        // empty value.
        if (!buttonType.isEmpty())
            keys.append({"buttonType", buttonType});
        Button b = makeButton(scene, &protocol, keys, muteAttributes(set));
        QVERIFY(b.made());
        scene.show();

        // Collects one digit after each event and compares the whole string at the end, so a
        // failure shows the full course of states and not just the first wrong one.
        QString shown;
        for (QChar event : events) {
            if (event == QLatin1Char('P'))
                press(scene, b);
            else
                release(scene, b);
            shown += b.item->property("checked").toBool() ? QLatin1Char('1') : QLatin1Char('0');
        }
        // Compared once after all events: this fixes the number and order of the texts, while the
        // shown digits fix the state event by event.
        QCOMPARE(protocol.texts(), sent);
        QCOMPARE(shown, checked);
    }

    // Buttons that send nothing on a press start no hold-off with it; every release does.
    void holdOffStartsOnRelease_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("none") << "none";
        QTest::newRow("connection status") << "showConnectionStatus";
        QTest::newRow("setup menu") << "showSetupMenu";
    }

    void holdOffStartsOnRelease()
    {
        QFETCH(QString, action);
        WidgetScene scene;
        SendRecorder protocol;
        Button b = makeButton(scene, &protocol, {{"action", action}}, muteAttributes());
        QVERIFY(b.made());
        scene.show();
        press(scene, b);
        // Has to stand between press and release, since the release starts the hold-off and would
        // hide one that the press had started.
        QVERIFY(!b.button->isHoldOffRunning());
        release(scene, b);
        QVERIFY(b.button->isHoldOffRunning());
    }

    void setupMenuOpensOnPress()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Button b = makeButton(scene, &protocol, {{"action", "showSetupMenu"}}, muteAttributes());
        QVERIFY(b.made());
        QCOMPARE(b.item->property("isSetupButton").toBool(), true);
        scene.show();
        press(scene, b);
        // The button's own, laid over the whole scene (here, without a canvas, the window's content item).
        auto* menu = b.item->findChild<QQuickItem*>(QStringLiteral("setupMenu"));
        // findChild follows QObject ownership, so the menu is found under the button's item
        // although its visual parent, checked next, is the window's content item.
        QVERIFY(menu);
        QCOMPARE(menu->parentItem(), scene.window.contentItem());
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->property("model").toStringList(), (QStringList{"About", "Exit"}));
        QCOMPARE(menu->property("title").toString(), QStringLiteral("Setup"));
        // The release comes with the menu already open; the whole click must still send nothing to
        // the device.
        release(scene, b);
        QVERIFY(protocol.sent.isEmpty());
    }

    // A pulse shows the new state for a moment; a second press meanwhile flips and sends again without
    // lengthening the pulse.
    void pulse()
    {
        WidgetScene scene;
        SendRecorder protocol;
        // P has its own entry in this set, so a button that sent F or O on a pulse would show up
        // in the texts.
        Button b = makeButton(scene, &protocol, {{"action", "pulse"}}, muteAttributes("F,O,P"));
        QVERIFY(b.made());
        scene.show();
        press(scene, b);
        release(scene, b);
        QCOMPARE(b.item->property("checked").toBool(), true);
        // Waits for the first pulse to run out, so that the next part starts from an unchecked
        // button with no pulse under way.
        QTRY_COMPARE(b.item->property("checked").toBool(), false);
        QCOMPARE(protocol.texts(), QStringList{"P"});

        // From here the state goes off, on with this press, off with the second press, and on
        // again when the one pulse ends and flips it back. If the second press started a pulse of
        // its own, the timing checks below would fail.
        press(scene, b);
        release(scene, b);
        const int firstPulse = b.button->pulseRemainingMs();
        // A coarse timer may be 5 % off, so 200 ms can read as up to 210. The lower limit of 100
        // leaves a slow machine time between the press and this reading.
        QVERIFY2(firstPulse > 100 && firstPulse <= 210, qPrintable(QString::number(firstPulse))); // 200 ms, coarse
        // Some of the pulse has passed; the second press must leave the rest of it as it is.
        QTRY_VERIFY(b.button->pulseRemainingMs() >= 0 && b.button->pulseRemainingMs() < 190);
        // Below 190 by now, so a pulse started anew by the second press would read about 200 and
        // break afterSecond <= beforeSecond. A value under 0 would mean that no pulse is running
        // any more.
        const int beforeSecond = b.button->pulseRemainingMs();
        press(scene, b);
        release(scene, b);
        const int afterSecond = b.button->pulseRemainingMs();
        QVERIFY2(afterSecond >= 0 && afterSecond <= beforeSecond,
                 qPrintable(QStringLiteral("%1 ms left before, %2 after").arg(beforeSecond).arg(afterSecond)));
        // The second press has flipped the state back to off although the pulse is still running.
        QCOMPARE(b.item->property("checked").toBool(), false);
        QCOMPARE(protocol.texts(), (QStringList{"P", "P", "P"}));
        // One pulse after the first of the two presses, not after the second.
        QTRY_COMPARE(b.item->property("checked").toBool(), true);
        // -1 is what a button without a running pulse reports.
        QCOMPARE(b.button->pulseRemainingMs(), -1);
    }

    // Device replies show, except within the hold-off after the user's last press or release.
    void repliesAndHoldOff()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Button b = makeButton(scene, &protocol, {{"action", "alternating"}}, muteAttributes());
        QVERIFY(b.made());
        scene.show();
        // The user hasn't touched the button yet, so no hold-off is running and both replies must
        // show at once.
        reply(b, QStringLiteral("O"));
        QCOMPARE(b.item->property("checked").toBool(), true);
        reply(b, QStringLiteral("F"));
        QCOMPARE(b.item->property("checked").toBool(), false);

        press(scene, b);
        // Started just before the release, so the measured time also covers the release itself and
        // can't come out shorter than the hold-off really was.
        QElapsedTimer sinceRelease;
        sinceRelease.start();
        release(scene, b);
        // The hold-off lasts 5 s from the release.
        QCOMPARE(b.button->holdOffIntervalMs(), 5000);
        QCOMPARE(protocol.texts(), QStringList{"O"});
        // The device still reports the old state right after the press; within the hold-off this
        // must not turn the button off again.
        reply(b, QStringLiteral("F"));
        QCOMPARE(b.item->property("checked").toBool(), true);

        // It ends neither early (a coarse timer may end up to 5 %, 250 ms, before) nor late.
        while (b.button->isHoldOffRunning() && sinceRelease.elapsed() < 5000 + 2000)
            wait(10);
        // Read straight after the loop, before any check. The loop gives up at 7000 ms, and then
        // the next check fails instead of the test hanging.
        const qint64 endedAfter = sinceRelease.elapsed();
        QVERIFY2(!b.button->isHoldOffRunning(), "still running 7 s after the release");
        // With 5 % tolerance the earliest regular end is 4750 ms; the limit of 4700 leaves a
        // little room below it.
        QVERIFY2(endedAfter >= 5000 - 300, qPrintable(QStringLiteral("ended after %1 ms").arg(endedAfter)));
        // The same reply that was ignored during the hold-off now takes effect.
        reply(b, QStringLiteral("F"));
        QCOMPARE(b.item->property("checked").toBool(), false);
        // An answer that is not in the set reads as the first entry.
        reply(b, QStringLiteral("O"));
        // The O before it turned the button on, so that reading the unknown answer as F, the first
        // entry, is visible as a change to off.
        reply(b, QStringLiteral("SYNC_ERROR"));
        QCOMPARE(b.item->property("checked").toBool(), false);
        // The one text is the O of the press: no reply, shown or ignored, has caused another.
        QCOMPARE(protocol.sent.size(), 1);
    }

    // A device value the widget writes into its item is not taken for a press, even when the item calls
    // back at once.
    void replyIsNotEchoed()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Button b = makeButton(scene, &protocol, {{"action", "alternating"}}, muteAttributes());
        QVERIFY(b.made());
        // Calls outputPressed() on the widget as soon as the item's checked property changes, as
        // an item that reports every change would. It is declared after the scene, so it is
        // destroyed before the engine and the item it hangs on.
        std::unique_ptr<QObject> echo(
            makeEchoItem(scene.engine, b.item, b.button, "checked", QStringLiteral("widget.outputPressed()")));
        QVERIFY(echo);
        reply(b, QStringLiteral("O"));
        // Proves that the callback really ran; without this, the empty list of sent texts below
        // would prove nothing.
        QCOMPARE(echo->property("calls").toInt(), 1);
        QCOMPARE(b.item->property("checked").toBool(), true);
        QVERIFY(protocol.sent.isEmpty());
        // A hold-off started by the echo would also make the button ignore the next reply.
        QVERIFY(!b.button->isHoldOffRunning());
        reply(b, QStringLiteral("F"));
        QCOMPARE(echo->property("calls").toInt(), 2);
        QCOMPARE(b.item->property("checked").toBool(), false);
        QVERIFY(protocol.sent.isEmpty());
    }

    void withoutTransform()
    {
        WidgetScene scene;
        SendRecorder protocol;
        // ignoreMessage has to come before the call that warns, and the test fails if the message
        // never arrives. The text is compared exactly, so it must change together with the one in
        // the widget. This one is due while the button is built, the second one on the press.
        QTest::ignoreMessage(QtWarningMsg, "Setting a null TTranform on WButton.");
        Button b = makeButton(scene, &protocol, {{"action", "alternating"}}, {});
        QVERIFY(b.made());
        scene.show();
        QTest::ignoreMessage(QtWarningMsg, "WButton press on a button with no TTransform.");
        press(scene, b);
        release(scene, b);
        // The press still flips the shown state, even though there is nothing to send through.
        QCOMPARE(b.item->property("checked").toBool(), true);
        QVERIFY(protocol.sent.isEmpty());
    }

    // On and off texts with their placeholders.
    void texts_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // The two nodes differ in more than the name: only raz has input labels, which the "Mic"
        // captions are looked up in.
        const QStringList lobby = {"label=Lobby"};
        const QStringList raz = {"title=RAZ 4", "label=Lobby", "inputLabel1=Lectern", "inputLabel2=Podium"};
        QTest::newRow("channel") << lobby << Keys{{"channel", "3"}, {"ontext", "*Channel* Toggle"}} << "onText"
                                 << "Ch3 Toggle";
        QTest::newRow("label") << lobby << Keys{{"offtext", "*LABEL* Ch1 ON"}} << "offText" << "Lobby Ch1 ON";
        // A title alone, without an offtext, becomes the off text.
        QTest::newRow("title") << lobby << Keys{{"title", "Mute"}} << "offText" << "Mute";
        // The number in the caption picks the label: "Mic 2" takes inputLabel2, Podium, and the on
        // text gets UNMUTE after it, the off text MUTE.
        QTest::newRow("input label, on") << raz << Keys{{"ontext", "Mic 2"}} << "onText" << "Podium UNMUTE";
        QTest::newRow("input label, off") << raz << Keys{{"offtext", "Mic 1"}} << "offText" << "Lectern MUTE";
        // There is no inputLabel5, so the label is empty and only the word after it remains, with
        // its leading space.
        QTest::newRow("input past the labels") << raz << Keys{{"ontext", "Mic 5"}} << "onText" << " UNMUTE";
        QTest::newRow("no input number") << raz << Keys{{"ontext", "Mic"}} << "onText" << "Mic";
        // Inputs count from 1. With 0, as with no number or a word, the caption stays as it was
        // written.
        QTest::newRow("input 0") << raz << Keys{{"ontext", "Mic 0"}} << "onText" << "Mic 0";
        QTest::newRow("input not a number") << raz << Keys{{"ontext", "Mic two"}} << "onText" << "Mic two";
        QTest::newRow("not a microphone interface") << lobby << Keys{{"ontext", "Mic 2"}} << "onText" << "Mic 2";
    }

    void texts()
    {
        QFETCH(QStringList, node);
        QFETCH(Keys, keys);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        WidgetScene scene;
        SendRecorder protocol;
        Button b = makeButton(scene, &protocol, keys, muteAttributes(), nullptr, node);
        QVERIFY(b.made());
        // The property column holds the name of the QML property, onText or offText, so one test
        // body serves both captions.
        QCOMPARE(b.item->property(property.toLatin1().constData()).toString(), expected);
        QCOMPARE(b.item->property("hasText").toBool(), true);
        // The unchecked button shows its off text.
        QCOMPARE(b.item->property("text").toString(), b.item->property("offText").toString());
    }

    // The second index of logic buttons and the query index of logic channels.
    void logicIndexes_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("index2");
        QTest::addColumn<int>("queryIndex1");
        // The node has controlCount=8, and the two buttons for all channels take the indexes after
        // those: 9 for set and 10 for reset.
        QTest::newRow("set all") << Keys{{"buttonType", "logicSet"}} << 9 << 1;
        QTest::newRow("reset all") << Keys{{"buttonType", "logicReset"}} << 10 << 1;
        // The channel takes the place of the index2 of 5 that came with the attributes.
        QTest::newRow("channel") << Keys{{"buttonType", "logicChannel"}, {"channel", "3"}} << 3 << 1;
        // index1ForQuery changes only the index used for queries. With no channel key, a logic
        // channel gets 1 as its second index and doesn't keep the 5.
        QTest::newRow("query index") << Keys{{"buttonType", "logicChannel"}, {"index1ForQuery", "3"}} << 1 << 3;
        // Without a logic type the channel has no effect on the index, and the 5 from the
        // attributes stays. The next row shows that types are case-sensitive, since "LogicSet" is
        // treated the same way.
        QTest::newRow("plain button") << Keys{{"channel", "3"}} << 5 << 1;
        QTest::newRow("unknown type") << Keys{{"buttonType", "LogicSet"}} << 5 << 1;
    }

    void logicIndexes()
    {
        QFETCH(Keys, keys);
        QFETCH(int, index2);
        QFETCH(int, queryIndex1);
        WidgetScene scene;
        SendRecorder protocol;
        Button b = makeButton(scene, &protocol, keys, muteAttributes(), nullptr,
                              {"title=Logic", "label=Logic 1", "controlCount=8"});
        // made() comes first in the chain, so a button that wasn't built fails here before its
        // attributes and transform are used.
        QVERIFY(b.made() && b.control->getAttributes() && b.control->getTransform());
        QCOMPARE(b.control->getAttributes()->getIndex2(), index2);
        QCOMPARE(b.control->getTransform()->getQueryIndex1(), queryIndex1);
    }

    void channelNotANumber()
    {
        WidgetScene scene;
        SendRecorder protocol;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("m_channel is not convertable to int. Value is: .*x"));
        Button b = makeButton(scene, &protocol, {{"buttonType", "logicChannel"}, {"channel", "x"}}, muteAttributes());
        QVERIFY(b.made());
        // A channel that can't be read as a number gives index 0, neither the 5 of the attributes
        // nor the 1 of a missing channel.
        QCOMPARE(b.control->getAttributes()->getIndex2(), 0);
    }

    // Image names of the templates, and that every image they name is in the resources.
    void imagePaths_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("path");
        // Every name of the button's image table and the image it names ({skin}, {accent} filled in).
        const QList<QPair<QString, QString>> table = {
            {"mute_on", "../images/skins/Accent/{accent}/mute_on.png"},
            {"mute_off", "../images/skins/{skin}/mute_off.png"},
            {"green_led_off", "../images/ledOffGreen.png"},
            {"led_off", "../images/ledOffRed.png"},
            {"led_on", "../images/ledOn.png"},
            {"red_led", "../images/ledRed.png"},
            {"reset_all", "../images/skins/{skin}/resetAll.png"},
            {"set_all", "../images/skins/{skin}/setAll.png"},
            {"setup_button", "../images/skins/{skin}/menu.png"},
            {"connection_indicator_off", "../images/skins/{skin}/indicator_red.png"},
            {"connection_indicator_on", "../images/skins/{skin}/indicator_grn.png"},
            {"connection_indicator_partial", "../images/skins/{skin}/indicator_ylw.png"},
        };
        // A table name is found anywhere inside the value: "btn_mute_on_big" contains "mute_on".
        QTest::newRow("mute on, among others") << "btn_mute_on_big" << "Light" << "Blue"
                                               << "../images/skins/Accent/Blue/mute_on.png";
        QTest::newRow("mute off") << "mute_off" << "Dark" << "Red" << "../images/skins/Dark/mute_off.png";
        // "green_led_off" also contains "led_off", so the green name has to be tried first, or the
        // red image would come out.
        QTest::newRow("green before red") << "green_led_off" << "Light" << "Blue" << "../images/ledOffGreen.png";
        QTest::newRow("red led off") << "led_off" << "Light" << "Blue" << "../images/ledOffRed.png";
        // The same trap: "reset_all" contains "set_all" and must be tried before it.
        QTest::newRow("reset before set") << "reset_all" << "Light" << "Blue" << "../images/skins/Light/resetAll.png";
        QTest::newRow("set all") << "set_all" << "Light" << "Blue" << "../images/skins/Light/setAll.png";
        QTest::newRow("indicator") << "connection_indicator_partial" << "Dark" << "Blue"
                                   << "../images/skins/Dark/indicator_ylw.png";
        // A value that contains none of the names is taken as a path of its own and comes back
        // unchanged.
        QTest::newRow("own file") << "icons/custom.png" << "Light" << "Blue" << "icons/custom.png";
        // Every name, in every skin, names its image, and that image exists.
        for (const QString& skin : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
            // Twelve names in two skins give 24 more rows. A name added to the button's table
            // needs a line here as well, or its image isn't checked.
            for (const auto& [name, image] : table) {
                QString path = image;
                path.replace(QLatin1String("{skin}"), skin).replace(QLatin1String("{accent}"), QLatin1String("Green"));
                QTest::addRow("%s in %s", qPrintable(name), qPrintable(skin)) << name << skin << "Green" << path;
            }
        }
    }

    void imagePaths()
    {
        QFETCH(QString, value);
        QFETCH(QString, skin);
        QFETCH(QString, accent);
        QFETCH(QString, path);
        // The last argument says whether there is a model. Without one, only a path of its own
        // survives: the LED images come back empty too, although they depend on neither skin nor
        // accent.
        const QString resolved = WButton::imagePathFor(value, skin, accent, true);
        QCOMPARE(resolved, path);
        // "../images/" has 10 characters, so mid(10) leaves the part below the images folder:
        // "../images/skins/Dark/mute_off.png" is looked for as ":/images/skins/Dark/mute_off.png".
        // A path of its own, like icons/custom.png, isn't expected in the resources.
        if (resolved.startsWith(QLatin1String("../images/")))
            QVERIFY2(QFile::exists(QStringLiteral(":/images/") + resolved.mid(10)), qPrintable(resolved));
        // A skin or accent image has no path without a model.
        QCOMPARE(WButton::imagePathFor(value, skin, accent, false), resolved == value ? value : QString());
    }

    // The button shows the image of its state, loaded from the resources.
    void imagesFollowState()
    {
        WidgetScene scene;
        SendRecorder protocol;
        SkinnedModel skinned(QStringLiteral("Dark"), QStringLiteral("Red"));
        Button b = makeButton(scene, &protocol,
                              {{"action", "alternating"}, {"onimage", "mute_on"}, {"offimage", "mute_off"}},
                              muteAttributes(), &skinned.model);
        QVERIFY(b.made());
        QCOMPARE(b.item->property("hasImage").toBool(), true);
        auto* picture = b.item->findChild<QQuickItem*>(QStringLiteral("picture"));
        QVERIFY(picture);
        // The source is a relative path, so it is resolved against the QML file the picture
        // belongs to, as the engine does when loading it. As a lambda it reads the property anew
        // on each call, before and after the press.
        const auto source = [&]() { return qmlContext(picture)->resolvedUrl(picture->property("source").toUrl()); };
        QCOMPARE(source(), QUrl(QStringLiteral("qrc:/images/skins/Dark/mute_off.png")));
        // The address alone doesn't show that the image could be loaded; the status does, and it
        // may take a moment to become ready.
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        scene.show();
        // The on image must appear with the press already, so there is no release here.
        press(scene, b);
        QCOMPARE(source(), QUrl(QStringLiteral("qrc:/images/skins/Accent/Red/mute_on.png")));
        QTRY_COMPARE(picture->property("status").toInt(), 1);
    }

    // The connection indicator shows red, yellow or green as none, some or all transports are online.
    void connectionIndicator()
    {
        WidgetScene scene;
        FakeTransport first;
        FakeTransport second;
        SkinnedModel skinned;
        skinned.model.setUserInterface(qobject_cast<MQmlInterface*>(scene.intrf));
        skinned.model.getInterfaces()->addInterface(&first);
        skinned.model.getInterfaces()->addInterface(&second);
        // Both transports are still offline. The model learns this before the button exists, so
        // the red image below is the button's starting state.
        skinned.model.interfaceStatusChanged(true);
        // No protocol and no attributes: this button neither sends nor gets replies, and its state
        // comes from the model alone.
        Button b = makeButton(scene, nullptr,
                              {{"action", "showConnectionStatus"},
                               {"buttonType", "connectionIndicator"},
                               {"onimage", "connection_indicator_on"},
                               {"offimage", "connection_indicator_off"},
                               {"partialImage", "connection_indicator_partial"}},
                              {}, &skinned.model);
        QVERIFY(b.made());
        QCOMPARE(b.item->property("isTristateButton").toBool(), true);
        const auto image = [&]() { return b.item->property("image").toString(); };
        QCOMPARE(image(), QStringLiteral("../images/skins/Light/indicator_red.png"));

        first.setOnline(true);
        // The test announces each change of a transport through the model itself, and the button
        // follows that call.
        skinned.model.interfaceStatusChanged(true);
        // One of two transports online isn't enough for checked; the partial state is a separate
        // property and selects the yellow image.
        QCOMPARE(b.item->property("checked").toBool(), false);
        QCOMPARE(b.item->property("isPartialStateActive").toBool(), true);
        QCOMPARE(image(), QStringLiteral("../images/skins/Light/indicator_ylw.png"));

        second.setOnline(true);
        skinned.model.interfaceStatusChanged(true);
        QCOMPARE(b.item->property("checked").toBool(), true);
        // The partial state has to be withdrawn when the last transport comes online, so that it
        // and checked don't hold at the same time.
        QCOMPARE(b.item->property("isPartialStateActive").toBool(), false);
        QCOMPARE(image(), QStringLiteral("../images/skins/Light/indicator_grn.png"));

        // The transports are local variables of this test, so they are taken out of the model's
        // list before the model and they themselves go out of scope.
        skinned.model.getInterfaces()->clearInterfaces(false);
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; without it the meta-object code would be missing at link time.
VLR_TEST_MAIN(TestButton)
#include "tst_widgets_button.moc"
