// End to end for the remaining widget kinds: the application opens a hand-authored design whose processor is
// the loopback simulator, goes online, and the user clicks text links, level buttons, a drop list, panel
// links, a command button and a VoIP dialer on the offscreen scene with the mouse. What counts is the
// command text the processor receives and what the items show after the processor's answers.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWriter.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "TTransform.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "WCmdButton.h"
#include "WDialer.h"
#include "WDropList.h"
#include "WLevelButtons.h"
#include "WPanelLink.h"
#include "WTextLink.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace DesignWriter;
using namespace WidgetTest;

namespace {
const QByteArray Project = R"xml(<ProjectInfo><Facility name="Lobby"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/>
<Property name="label" value="Main Rack"/>
<Property name="nodeID" value="1"/>
<Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/>
<Property name="isMainQDX" value="True"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Gain" typeNumber="0">
<Property name="title" value="Gain"/><Property name="label" value="Gain 1"/><Property name="nodeID" value="7"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Selector" typeNumber="0">
<Property name="title" value="Selector"/><Property name="label" value="Sel 1"/><Property name="nodeID" value="8"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.VoIP" typeNumber="0">
<Property name="title" value="VoIP Interface"/><Property name="label" value="Phone 1"/><Property name="nodeID" value="9"/>
</Node>
</Nodes>)xml";

QString block(const QString& label, int nodeId, int id)
{
    return QStringLiteral("<block>%1</block><nodeID>%2</nodeID><nodeCategory>Blocks</nodeCategory><id>%3</id>"
                          "<connection>Chassis|||1</connection>")
        .arg(label)
        .arg(nodeId)
        .arg(id);
}

QString textLink(int n)
{
    return QStringLiteral(R"xml(<Control name="Set" type="ParamSet">%1
<Property name="widget"><textlink><x>%2</x><y>10</y><width>50</width><height>30</height><paramidx>%3</paramidx><text>Set %3</text></textlink></Property>
<Property name="attributes"><list><struct>4</struct><format>nn</format><transform>bin8</transform></list></Property>
</Control>)xml")
        .arg(block(QStringLiteral("Gain 1"), 7, 110 + n))
        .arg(10 + 55 * (n - 1))
        .arg(n);
}

// Page 1: three text links, level buttons on "Gain 1" and a drop list on "Sel 1". Page 2: panel links and a
// command button, no polled control. Page 3: the dialer of "Phone 1".
QByteArray panels(quint16 port, quint16 webPort)
{
    const QString page1 = textLink(1) + textLink(2) + textLink(3) + QStringLiteral(R"xml(
<Control name="Level" type="LevelButtons">%1
<Property name="widget"><levelbutton><x>10</x><y>60</y><width>60</width><height>240</height><text>*LABEL*</text></levelbutton></Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
<Control name="Source" type="Selector">%2
<Property name="widget"><droplist><x>80</x><y>60</y><width>90</width><height>30</height><msg>Off,Low,High</msg><index>5,7,9</index></droplist></Property>
<Property name="attributes"><list><index1>1</index1><transform>bin8</transform><struct>1</struct></list></Property>
</Control>)xml")
                              .arg(block(QStringLiteral("Gain 1"), 7, 101), block(QStringLiteral("Sel 1"), 8, 102));
    const QString page2 = QStringLiteral(R"xml(
<Control name="Back" type="PanelLink"><id>201</id>
<Property name="widget"><panellink><x>10</x><y>10</y><width>80</width><height>30</height><text>Back</text><imagevalid>Text</imagevalid><path>..\Main\Page 1</path></panellink></Property>
</Control>
<Control name="Nowhere" type="PanelLink"><id>202</id>
<Property name="widget"><panellink><x>10</x><y>50</y><width>80</width><height>30</height><text>Nowhere</text><imagevalid>Text</imagevalid></panellink></Property>
</Control>
<Control name="Remote" type="PanelLink"><id>203</id>
<Property name="widget"><panellink><x>10</x><y>90</y><width>40</width><height>40</height><imagevalid>Image</imagevalid><imagepath>http://127.0.0.1:%1/remote.png</imagepath><path>..\Main\Page 1</path></panellink></Property>
</Control>
<Control name="Command" type="CommandButton"><id>204</id>
<Property name="widget"><cmdbutton><x>10</x><y>140</y><width>80</width><height>30</height><title>Go</title><command>next</command></cmdbutton></Property>
</Control>)xml")
                              .arg(webPort);
    const QString page3 = QStringLiteral(R"xml(
<Control name="Dialer" type="Dialer">%1
<Property name="widget"><dialer><x>10</x><y>10</y><width>180</width><height>363</height></dialer></Property>
<Property name="attributes"><list><index1>0</index1><index2>1</index2><transform>text</transform><struct>8</struct><callType>VoIP</callType></list></Property>
</Control>)xml")
                              .arg(block(QStringLiteral("Phone 1"), 9, 301));
    return QStringLiteral(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Connections>
<Connection name="Chassis|||1"><Property name="attributes"><ipaddress>127.0.0.1</ipaddress><serialport>%1</serialport></Property></Connection>
</Connections>
<Scenes><Scene name="Main"><Panels>
<Panel name="Page 1" type="complete"><Controls>%2</Controls></Panel>
<Panel name="Page 2" type="complete"><Controls>%3</Controls></Panel>
<Panel name="Page 3" type="complete"><Controls>%4</Controls></Panel>
</Panels></Scene></Scenes>
</ControlPanel>
)xml")
        .arg(port)
        .arg(page1, page2, page3)
        .toUtf8();
}

const QString Phone = QStringLiteral("Phone 1");
const QString CallStateKey = QStringLiteral("\"Phone 1\">0>1");
const QString CallerIdKey = QStringLiteral("\"Phone 1\">0>2");
const QString LevelKey = QStringLiteral("\"Gain 1\">1");
const QString SourceKey = QStringLiteral("\"Sel 1\">1");

bool isQuery(const QByteArray& command) { return command.startsWith("GA") || command.startsWith("GS"); }
} // namespace

class TestWidgetKindsOnline : public QObject
{
    Q_OBJECT

private:
    // The design open and online against the simulator, Page 1 shown.
    struct Session
    {
        ProcessorSimulator sim;
        QTcpServer web; // an address a design's image may name; nothing may connect to it
        QTemporaryDir dir{VlrTest::testFolderTemplate()};
        MainWindow window;
        QQuickWindow* scene = nullptr;

        bool open()
        {
            if (!sim.listen() || !web.listen(QHostAddress::LocalHost))
                return false;
            const QString path = dir.filePath(QStringLiteral("Lobby.cpz"));
            if (!writeFile(path, archive({member("/Lobby.vlp", projectFile(Project)),
                                          member("/Lobby.cpf", panels(sim.port(), web.serverPort()))})))
                return false;
            window.setApplication(qApp);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return false;
            scene = window.getFrame();
            if (!QTest::qWaitForWindowExposed(scene))
                return false;
            window.getModel()->openPanel(path);
            window.getModel()->selectScene(0);
            return true;
        }
        MModel* model() { return window.getModel(); }
        CControl* control(unsigned id) { return model()->getScenes()->findControl(id); }
        QString panelShown()
        {
            CControl* panel = model()->getCurrentPanel();
            return panel ? panel->getTitle() : QString();
        }
        void click(QQuickItem* item)
        {
            QVERIFY2(item, "nothing to click");
            // Rows and columns lay themselves out anew before the next frame; a user sees that frame first.
            wait(50);
            QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(item));
        }
        QList<QByteArray> sets() const
        {
            QList<QByteArray> result;
            for (const QByteArray& command : sim.received()) {
                if (!isQuery(command))
                    result.append(command);
            }
            return result;
        }
    };

    static QQuickItem* child(QQuickItem* item, const char* name)
    {
        return findItem(item, QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        m_dialogs.clear();
        UDialogs::setHandler([this](const UDialogs::Request& request) {
            m_dialogs.append(request.title + QStringLiteral(": ") + request.text);
            return QVariant();
        });
    }
    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
    }

    // Text links, level buttons and the drop list on Page 1.
    void choicesAndLevels()
    {
        Session s;
        s.sim.setValue(QStringLiteral("S"), QStringLiteral("1"));
        s.sim.setValue(LevelKey, QStringLiteral("-10.5"));
        s.sim.setValue(SourceKey, QStringLiteral("5"));
        QVERIFY(s.open());
        QCOMPARE(m_dialogs, QStringList());
        s.window.toggleConnection();

        QList<WTextLink*> links;
        for (unsigned n = 1; n <= 3; ++n)
            links.append(widgetOf<WTextLink>(s.control(110 + n), "textlink"));
        auto* levels = widgetOf<WLevelButtons>(s.control(101), "levelbutton");
        auto* list = widgetOf<WDropList>(s.control(102), "droplist");
        QVERIFY(links[0] && links[1] && links[2] && levels && list);
        QQuickItem* levelItem = itemOf(levels);
        QQuickItem* listItem = itemOf(list);
        QVERIFY(levelItem && listItem);
        QList<QQuickItem*> linkItems;
        for (WTextLink* link : std::as_const(links)) {
            linkItems.append(itemOf(link));
            QVERIFY(linkItems.last());
        }

        // The polls bring the current set, level and source.
        QTRY_COMPARE_WITH_TIMEOUT(linkItems[0]->property("isCurrent").toBool(), true, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(levelItem->property("value").toInt(), -21, 5000);
        QCOMPARE(levelItem->property("valueText").toString(), QStringLiteral("-10.5"));
        QCOMPARE(levelItem->property("text").toString(), QStringLiteral("Gain 1"));
        QTRY_COMPARE_WITH_TIMEOUT(listItem->property("currentText").toString(), QStringLiteral("Off"), 5000);

        // Text link 3: its number goes out; the processor's answer makes link 3, and only it, current.
        s.sim.clearReceived();
        s.click(linkItems[2]);
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("SS 3 \r"), 1, 10000);
        // A poll's answer that the processor wrote before it read the set may still show set 1 for one round
        // trip (on a loaded machine): what counts is the state the next poll keeps.
        const auto onlyThird = [&] {
            QStringList state;
            for (int i = 0; i < links.size(); ++i) {
                const bool current = linkItems[i]->property("isCurrent").toBool();
                state << QString("%1:%2/%3").arg(i + 1).arg(current ? "true" : "false").arg(links[i]->getCurrent());
            }
            return state.join(' ');
        };
        QTRY_COMPARE_WITH_TIMEOUT(onlyThird(), QStringLiteral("1:false/3 2:false/3 3:true/3"), 10000);

        // "-" at position -21 with step 0.5: -11.0 goes out, and the value text shows it.
        s.sim.clearReceived();
        s.click(child(levelItem, "minus"));
        QCOMPARE(levelItem->property("valueText").toString(), QStringLiteral("-11.0"));
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("SA \"Gain 1\">1=-11.0\r"), 1, 10000);
        QCOMPARE(s.sets(), QList<QByteArray>{"SA \"Gain 1\">1=-11.0\r"});

        // Holding "+": after the press-and-hold delay, one step every 200 ms until the release. Each step is
        // timed from the press: on a loaded machine a step can reach the processor late and the next one on
        // time, but none can reach it before its own moment (a coarse timer may end up to 5 % early; a
        // quarter of a step is allowed).
        const int holdMs = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        const QMetaObject::Connection spy = connect(&s.sim, &ProcessorSimulator::commandReceived, this,
                                                    [&](const QByteArray& command) {
                                                        if (command.startsWith("SA \"Gain 1\">1="))
                                                            arrivals.append(clock.elapsed());
                                                    });
        QQuickItem* plusKey = child(levelItem, "plus");
        QVERIFY(plusKey);
        const QPoint plus = WidgetScene::centreOf(plusKey);
        QTest::mousePress(s.scene, Qt::LeftButton, Qt::NoModifier, plus);
        QTRY_VERIFY_WITH_TIMEOUT(arrivals.size() >= 4, 6000);
        QTest::mouseRelease(s.scene, Qt::LeftButton, Qt::NoModifier, plus);
        disconnect(spy);
        for (int i = 0; i < arrivals.size(); ++i)
            QVERIFY2(arrivals[i] >= holdMs * 95 / 100 + (i + 1) * 150,
                     qPrintable(QStringLiteral("step %1 after %2 ms").arg(i + 1).arg(arrivals[i])));
        const int afterRelease = int(arrivals.size());
        // The last step sent is what the processor holds, and no repeat follows the release.
        QTRY_VERIFY_WITH_TIMEOUT(s.sim.value(LevelKey).toFloat() > -11.0f, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(levelItem->property("valueText").toString(), s.sim.value(LevelKey), 10000);
        QVERIFY(arrivals.size() <= afterRelease + 1);

        // The drop list: entry 2 of Off,Low,High valued 5,7,9 sends 7. The answer to a poll that the processor
        // wrote before it read the set comes in after the set (on a loaded machine by chance, here every
        // time): the field shows the old entry for that round trip, and the next poll brings the chosen one.
        bool setSeen = false;
        s.sim.setResponder([&](const QByteArray& command) -> std::optional<QByteArray> {
            if (setSeen || command != "SA \"Sel 1\">1=7")
                return std::nullopt;
            setSeen = true;
            s.sim.setValue(SourceKey, QStringLiteral("7"));
            return QByteArray("GA\"Sel 1\">1=5\r") + ProcessorSimulator::Ack + '\r';
        });
        QStringList shown; // what the field shows after each answer that came in once the processor had the set
        const QMetaObject::Connection answers = connect(list->getTransform(), &TTransform::replyValueReady, this, [&] {
            if (setSeen)
                shown.append(listItem->property("currentText").toString());
        });
        s.sim.clearReceived();
        s.click(listItem);
        QTRY_VERIFY(list->getPopup());
        auto* popup = qobject_cast<QQuickItem*>(list->getPopup());
        QVERIFY(popup);
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = child(popup, "entry1")) != nullptr);
        QTRY_VERIFY(entry->height() > 0);
        s.click(entry);
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("SA \"Sel 1\">1=7\r"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains(QStringLiteral("Off")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(listItem->property("currentText").toString(), QStringLiteral("Low"), 5000);
        disconnect(answers);
        s.sim.setResponder(nullptr);
        QTRY_VERIFY(!list->getPopup());

        // A reply of 8, which no entry carries, keeps the field; then choosing entry 2 sends 7 again.
        s.sim.setValue(SourceKey, QStringLiteral("8"));
        QTRY_COMPARE_WITH_TIMEOUT(list->getCurrentIndex(), -1, 5000);
        QCOMPARE(listItem->property("currentText").toString(), QStringLiteral("Low"));
        s.sim.clearReceived();
        s.click(listItem);
        QTRY_VERIFY(list->getPopup() && child(qobject_cast<QQuickItem*>(list->getPopup()), "entry1"));
        popup = qobject_cast<QQuickItem*>(list->getPopup());
        QVERIFY(popup);
        entry = child(popup, "entry1");
        QVERIFY(entry);
        QTRY_VERIFY(entry->height() > 0);
        s.click(entry);
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("SA \"Sel 1\">1=7\r"), 1, 10000);

        s.window.toggleConnection();
    }

    // Panel links and the command button send nothing; a link shows its target shortly after the click; a
    // link without a path raises the model's warning; a design's http image is never fetched.
    void panelLinksAndCommandButton()
    {
        Session s;
        QVERIFY(s.open());
        s.window.toggleConnection();
        QVERIFY(s.model()->selectPanel(QStringLiteral("..\\Main\\Page 2")));
        QCOMPARE(s.panelShown(), QStringLiteral("Page 2"));
        auto* back = widgetOf<WPanelLink>(s.control(201), "panellink");
        auto* nowhere = widgetOf<WPanelLink>(s.control(202), "panellink");
        auto* remote = widgetOf<WPanelLink>(s.control(203), "panellink");
        auto* command = widgetOf<WCmdButton>(s.control(204), "cmdbutton");
        QVERIFY(back && nowhere && remote && command);
        QTRY_VERIFY_WITH_TIMEOUT(s.sim.clientCount() > 0, 5000);
        wait(300); // whatever Page 1 had asked for has arrived
        s.sim.clearReceived();

        // The command button flashes and sends nothing.
        QQuickItem* commandItem = itemOf(command);
        QVERIFY(commandItem);
        QTest::mousePress(s.scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(commandItem));
        QCOMPARE(commandItem->property("flash").toBool(), true);
        QTest::mouseRelease(s.scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(commandItem));
        QTRY_COMPARE(commandItem->property("flash").toBool(), false);

        // No path: the model's warning, and the panel stays.
        s.click(itemOf(nowhere));
        QCOMPARE(m_dialogs, QStringList());
        QTRY_COMPARE(m_dialogs.size(), 1);
        QVERIFY(m_dialogs.first().startsWith(QStringLiteral("Warning: Error - No link has been defined")));
        QCOMPARE(s.panelShown(), QStringLiteral("Page 2"));

        // The design's http image: refused before any request.
        QQuickItem* picture = child(itemOf(remote), "picture");
        QVERIFY(picture);
        QVERIFY(picture->property("status").toInt() != 1); // never Image.Ready
        QVERIFY(!s.web.hasPendingConnections());

        // The link: not at once, but shortly after the click.
        QElapsedTimer clock;
        clock.start();
        s.click(itemOf(back));
        QVERIFY(back->isJumpPending());
        QCOMPARE(s.panelShown(), QStringLiteral("Page 2"));
        QTRY_COMPARE(s.panelShown(), QStringLiteral("Page 1"));
        QVERIFY(clock.elapsed() >= WPanelLink::JumpDelayMs);

        // Page 1's polls come after anything the clicks sent, on the same connection: they are all there is.
        QTRY_VERIFY_WITH_TIMEOUT(!s.sim.received().isEmpty(), 5000);
        for (const QByteArray& command : s.sim.received())
            QVERIFY2(isQuery(command), command.constData());
        QCOMPARE(m_dialogs.size(), 1);
        QVERIFY(!s.web.hasPendingConnections());
        s.window.toggleConnection();
    }

    // A VoIP call driven by the processor's script: dial, end, an incoming call accepted, held and ended.
    void voipCall()
    {
        Session s;
        s.sim.setValue(CallStateKey, QStringLiteral("IDLE"));
        s.sim.setValue(CallerIdKey, QStringLiteral("\"\""));
        s.sim.setCallScript(Phone, WDialer::ActionDial, QStringLiteral("ACTIVE"));
        s.sim.setCallScript(Phone, WDialer::ActionEnd, QStringLiteral("IDLE"));
        s.sim.setCallScript(Phone, WDialer::ActionAccept, QStringLiteral("ACTIVE"));
        s.sim.setCallScript(Phone, WDialer::ActionHold, QStringLiteral("HOLD"));
        QVERIFY(s.open());
        QVERIFY(s.model()->selectPanel(QStringLiteral("..\\Main\\Page 3")));
        auto* dialer = widgetOf<WDialer>(s.control(301), "dialer");
        QVERIFY(dialer);
        QQuickItem* item = itemOf(dialer);
        QVERIFY(item);
        for (const char* name : {"key1", "key2", "key3", "key4", "key5", "backspace", "callOrEnd", "callTime",
                                 "incomingDialog", "incomingId", "decline", "accept", "hold"})
            QVERIFY2(child(item, name), name);
        QCOMPARE(dialer->getCallType(), QStringLiteral("VoIP"));
        s.window.toggleConnection();
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_HangUp, 5000);
        QTRY_VERIFY(child(item, "key5")->width() > 0);

        // Dial 555-1234.
        for (const char* key : {"key5", "key5", "key5", "key1", "key2", "key3", "key4"})
            s.click(child(item, key));
        QCOMPARE(dialer->getDisplayText(), QStringLiteral("555-1234"));
        QVERIFY(child(item, "backspace")->isVisible());
        s.sim.clearReceived();
        s.click(child(item, "callOrEnd"));
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("MA \"Phone 1\">2=\"5551234\"\r"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_Active, 5000);
        QVERIFY(child(item, "callTime")->isVisible());
        QCOMPARE(dialer->getStatusText(), QStringLiteral("00:00"));
        QVERIFY(!child(item, "backspace")->isVisible());

        // End: the processor hangs up; "Call Ended" shows.
        s.click(child(item, "callOrEnd"));
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("MA \"Phone 1\">3\r"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_HangUp, 5000);
        QCOMPARE(dialer->getStatusText(), QStringLiteral("Call Ended"));

        // An incoming call with a caller id: the dialog shows it, as plain text.
        const QString caller = QStringLiteral("<b>Alice</b>");
        s.sim.setValue(CallerIdKey, QLatin1Char('"') + caller + QLatin1Char('"'));
        s.sim.setValue(CallStateKey, QStringLiteral("INCOMING"));
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_Incoming, 5000);
        QQuickItem* dialog = child(item, "incomingDialog");
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getIdString(), caller, 5000);
        QQuickItem* shownId = child(item, "incomingId");
        QCOMPARE(shownId->property("text").toString(), caller);
        QCOMPARE(shownId->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(child(item, "decline")->isVisible());

        // Accept.
        s.sim.clearReceived();
        s.click(child(item, "accept"));
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("MA \"Phone 1\">4\r"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_Active, 5000);
        QVERIFY(!dialog->isVisible());
        QTRY_VERIFY(child(item, "hold")->isVisible());

        // Hold.
        s.click(child(item, "hold"));
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("MA \"Phone 1\">6\r"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_Hold, 5000);
        QCOMPARE(dialer->getStatusText(), QStringLiteral("Hold"));
        QVERIFY(dialer->getIsHoldActive());

        // End from hold.
        s.click(child(item, "callOrEnd"));
        QTRY_COMPARE_WITH_TIMEOUT(s.sim.count("MA \"Phone 1\">3\r"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_HangUp, 5000);
        QCOMPARE(s.sets(), (QList<QByteArray>{"MA \"Phone 1\">4\r", "MA \"Phone 1\">6\r", "MA \"Phone 1\">3\r"}));

        // The processor goes away: 5 s later the dialer says so; its return replaces the text.
        s.sim.refuse();
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getStatusText(), WDialer::NoConnectionString, 15000);
        QCOMPARE(dialer->getDialerState(), WDialer::State_HangUp);
        QVERIFY(s.sim.resume());
        QTRY_VERIFY_WITH_TIMEOUT(dialer->getStatusText() != WDialer::NoConnectionString, 20000);
        s.window.toggleConnection();
    }

private:
    QStringList m_dialogs;
};

VLR_TEST_MAIN(TestWidgetKindsOnline)
#include "tst_widgets_kinds_online.moc"
