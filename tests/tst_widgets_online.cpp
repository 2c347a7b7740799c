// End to end: the application opens a hand-authored design whose processor is a simulator on the loopback
// interface, goes online, and the user drags the fader and presses the mute button on the offscreen scene.
// What counts is the command text the processor receives, and the processor's answers moving the controls.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWriter.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "TTransform.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "WButton.h"
#include "WSlider.h"

#include <QRegularExpression>
#include <QSignalSpy>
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
<Property name="title" value="Gain"/>
<Property name="label" value="Gain 1"/>
<Property name="nodeID" value="7"/>
</Node>
</Nodes>)xml";

// One panel: a fader with its value text and caption on parameter 1 of "Gain 1", and its mute button on
// parameter 2. The connection points the main rack at the simulator.
QByteArray panels(quint16 port)
{
    return QStringLiteral(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Connections>
<Connection name="Chassis|||1"><Property name="attributes"><ipaddress>127.0.0.1</ipaddress><serialport>%1</serialport></Property></Connection>
</Connections>
<Scenes><Scene name="Main"><Panels><Panel name="Page 1" type="complete"><Controls>
<Control name="Level" type="Slider">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>101</id><connection>Chassis|||1</connection>
<Property name="widget">
<label><x>0</x><y>0</y><width>120</width><height>24</height><text>*LABEL*</text></label>
<slider><x>40</x><y>30</y><width>25</width><height>320</height><id>1</id><link>2</link></slider>
<textedit><x>20</x><y>360</y><width>60</width><height>20</height><id>2</id><link>1</link></textedit>
</Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
<Control name="Mute" type="Button">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>102</id><connection>Chassis|||1</connection>
<Property name="widget"><button><x>15</x><y>390</y><width>75</width><height>30</height><action>alternating</action><onimage>mute_on</onimage><offimage>mute_off</offimage><title>Mute</title></button></Property>
<Property name="attributes"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform><struct>1</struct></list></Property>
</Control>
</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml")
        .arg(port)
        .toUtf8();
}

const QString LevelKey = QStringLiteral("\"Gain 1\">1");
const QString MuteKey = QStringLiteral("\"Gain 1\">2");
const QByteArray LevelQuery = "GA\"Gain 1\">1\r";
const QByteArray MuteQuery = "GA\"Gain 1\">2\r";
const QRegularExpression LevelSet(QStringLiteral("^SA \"Gain 1\">1=(-?\\d+\\.\\d)\r$"));

QList<QByteArray> levelSets(const ProcessorSimulator& sim)
{
    QList<QByteArray> sets;
    for (const QByteArray& command : sim.received()) {
        if (command.startsWith("SA \"Gain 1\">1="))
            sets.append(command);
    }
    return sets;
}
} // namespace

class TestWidgetsOnline : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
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

    void dragFaderAndPressMute()
    {
        ProcessorSimulator sim;
        QVERIFY(sim.listen());
        sim.setValue(LevelKey, QStringLiteral("-20.0"));
        sim.setValue(MuteKey, QStringLiteral("F"));
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString path = dir.filePath(QStringLiteral("Lobby.cpz"));
        QVERIFY(writeFile(path, archive({member("/Lobby.vlp", projectFile(Project)),
                                         member("/Lobby.cpf", panels(sim.port()))})));

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickWindow* scene = window.getFrame();
        QVERIFY(QTest::qWaitForWindowExposed(scene));
        window.getModel()->openPanel(path);
        window.getModel()->selectScene(0);
        QCOMPARE(m_dialogs, QStringList());

        CComposite* scenes = window.getModel()->getScenes();
        CControl* level = scenes->findControl(101u);
        CControl* mute = scenes->findControl(102u);
        QVERIFY(level && mute);
        auto* fader = widgetOf<WSlider>(level, "slider");
        auto* button = widgetOf<WButton>(mute, "button");
        QVERIFY(fader && button);
        QQuickItem* faderItem = itemOf(fader);
        QQuickItem* buttonItem = itemOf(button);
        QCOMPARE(level->findWidget(QStringLiteral("label"))->getText(), QStringLiteral("Gain 1"));

        // Online: the polls bring the processor's values into the controls.
        window.toggleConnection();
        QTRY_COMPARE_WITH_TIMEOUT(faderItem->property("value").toInt(), -40, 5000);
        QCOMPARE(level->findWidget(QStringLiteral("textedit"))->getText(), QStringLiteral("-20.0"));
        QTRY_VERIFY_WITH_TIMEOUT(sim.count(MuteQuery) > 0, 5000);
        QCOMPARE(buttonItem->property("checked").toBool(), false);

        // Drag the knob down with the mouse.
        auto* knob = faderItem->findChild<QQuickItem*>(QStringLiteral("knob"));
        QVERIFY(knob);
        wait(100); // the knob's move to the polled value has ended
        QPoint at = WidgetScene::centreOf(knob);
        sim.clearReceived();
        QTest::mousePress(scene, Qt::LeftButton, Qt::NoModifier, at);
        QElapsedTimer drag;
        drag.start();
        for (int i = 0; i < 25; ++i) {
            at += QPoint(0, 3);
            QTest::mouseMove(scene, at);
            wait(4);
        }
        QTest::mouseRelease(scene, Qt::LeftButton, Qt::NoModifier, at);
        const qint64 dragMs = drag.elapsed();
        const int dragged = faderItem->property("value").toInt();
        QVERIFY(dragged < -40);
        const QByteArray last = QStringLiteral("SA \"Gain 1\">1=%1\r").arg(dragged * 0.5, 0, 'f', 1).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(levelSets(sim).contains(last), 3000);
        wait(100);
        const QList<QByteArray> sets = levelSets(sim);
        QVERIFY2(sets.size() >= 2, qPrintable(QString::number(sets.size())));
        QVERIFY2(sets.size() <= dragMs / WSlider::SendDelayMs + 1,
                 qPrintable(QStringLiteral("%1 sets in %2 ms").arg(sets.size()).arg(dragMs)));
        for (const QByteArray& set : sets)
            QVERIFY2(LevelSet.match(QString::fromUtf8(set)).hasMatch(), set.constData());
        QCOMPARE(sets.last(), last);
        QCOMPARE(sim.value(LevelKey), QString::number(dragged * 0.5, 'f', 1));

        // The processor's own change comes back through the polls; nothing is sent back.
        sim.clearReceived();
        sim.setValue(LevelKey, QStringLiteral("6.0"));
        QTRY_COMPARE_WITH_TIMEOUT(faderItem->property("value").toInt(), 12, 5000);
        QTRY_COMPARE(level->findWidget(QStringLiteral("textedit"))->getText(), QStringLiteral("6.0"));
        QCOMPARE(levelSets(sim), QList<QByteArray>());

        // Mute: the press sends the set's second entry.
        QTest::mousePress(scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(buttonItem));
        QTest::mouseRelease(scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(buttonItem));
        QCOMPARE(buttonItem->property("checked").toBool(), true);
        const int holdOff = button->holdOffRemainingMs(); // 5 s from the release
        // (a coarse timer may be set up to 5 % later)
        QVERIFY2(holdOff > 4000 && holdOff <= 5250, qPrintable(QString::number(holdOff)));
        QTRY_COMPARE_WITH_TIMEOUT(sim.count("SA \"Gain 1\">2=O\r"), 1, 3000);
        QCOMPARE(sim.value(MuteKey), QStringLiteral("O"));

        // The processor unmutes by itself: polled answers within the hold-off are not shown, later ones are.
        // What is looked at is the answer to a poll that the processor read after it unmuted, once that answer
        // is in, however long it takes on a loaded machine.
        sim.setValue(MuteKey, QStringLiteral("F"));
        sim.clearReceived();
        QSignalSpy answers(button->getTransform(), &TTransform::replyValueReady);
        qsizetype answersBeforePoll = -1;
        const QMetaObject::Connection polled =
            connect(&sim, &ProcessorSimulator::commandReceived, this, [&](const QByteArray& command) {
                if (answersBeforePoll < 0 && command + '\r' == MuteQuery)
                    answersBeforePoll = answers.count();
            });
        QTRY_VERIFY_WITH_TIMEOUT(answersBeforePoll >= 0 && answers.count() > answersBeforePoll, 4000);
        disconnect(polled);
        QVERIFY(button->isHoldOffRunning());
        QCOMPARE(buttonItem->property("checked").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(buttonItem->property("checked").toBool(), false, 5000 + 3000);
        QCOMPARE(sim.count("SA \"Gain 1\">2=F\r"), 0);

        window.toggleConnection();
    }

private:
    QStringList m_dialogs;
};

VLR_TEST_MAIN(TestWidgetsOnline)
#include "tst_widgets_online.moc"
