// A panel's widgets build what they draw the first time the panel is shown. Until then they must still take
// every device value that reaches them, so that the panel, once shown, draws what the device holds: the
// application opens a two-page design against the loopback processor, goes online on Page 1, and the values
// that Page 1's polls bring reach Page 2's controls (they show the same parameters) while Page 2 was never
// shown. Then Page 2 is shown, and its fader, value text, caption and button must draw those values.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWindow.h"
#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "UArchive.h"
#include "WButton.h"
#include "WSlider.h"

#include <QTemporaryDir>

using namespace DesignWriter;
using namespace WidgetTest;

namespace {
const QByteArray Project = R"xml(<ProjectInfo><Facility name="Lobby"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/><Property name="label" value="Main Rack"/>
<Property name="nodeID" value="1"/><Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="isMainQDX" value="True"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Gain" typeNumber="0">
<Property name="title" value="Gain"/><Property name="label" value="Gain 1"/><Property name="nodeID" value="7"/>
</Node>
</Nodes>)xml";

// A fader with its caption and value text on parameter 1 of "Gain 1" and a mute button on parameter 2;
// the ids of the controls start at base.
QString page(int base)
{
    return QStringLiteral(R"xml(
<Control name="Level" type="Slider">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>%1</id><connection>Chassis|||1</connection>
<Property name="widget">
<label><x>0</x><y>0</y><width>120</width><height>24</height><text>*LABEL*</text></label>
<slider><x>40</x><y>30</y><width>25</width><height>320</height><id>1</id><link>2</link></slider>
<textedit><x>20</x><y>360</y><width>60</width><height>20</height><id>2</id><link>1</link></textedit>
</Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
<Control name="Mute" type="Button">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>%2</id><connection>Chassis|||1</connection>
<Property name="widget"><button><x>15</x><y>390</y><width>75</width><height>30</height><action>alternating</action><title>Mute</title></button></Property>
<Property name="attributes"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform><struct>1</struct></list></Property>
</Control>)xml")
        .arg(base + 1)
        .arg(base + 2);
}

QByteArray panels(quint16 port)
{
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
</Panels></Scene></Scenes>
</ControlPanel>
)xml")
        .arg(port)
        .arg(page(100), page(200))
        .toUtf8();
}

const QString LevelKey = QStringLiteral("\"Gain 1\">1");
const QString MuteKey = QStringLiteral("\"Gain 1\">2");

// Where a fader's knob sits for a position: the maximum at the top, the travel being the height less the knob.
double knobYFor(QQuickItem* fader, int position)
{
    const double minimum = fader->property("minimumValue").toDouble();
    const double maximum = fader->property("maximumValue").toDouble();
    const double travel = fader->height() - fader->width();
    return travel - (position - minimum) / (maximum - minimum) * travel;
}
} // namespace

class TestPanelFirstShow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { UArchive::instance()->clear(); }

    void valuesReachAPanelNeverShown()
    {
        ProcessorSimulator sim;
        QVERIFY(sim.listen());
        sim.setValue(LevelKey, QStringLiteral("-20.0"));
        sim.setValue(MuteKey, QStringLiteral("F"));
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString path = dir.filePath(QStringLiteral("Lobby.cpz"));
        QVERIFY(writeFile(path, archive({member("/Lobby.vlp", projectFile(Project)),
                                         member("/Lobby.cpf", panels(sim.port()))})));

        DialogRecorder dialogs;
        MainWindow window;
        QVERIFY(DesignWindow::showAndOpen(window, path));
        MModel* model = window.getModel();
        QVERIFY(dialogs.requests.isEmpty());
        QVERIFY(model->getCurrentPanel());
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Page 1"));

        CComposite* scenes = model->getScenes();
        CControl* shownLevel = scenes->findControl(101u);
        CControl* level = scenes->findControl(201u);
        CControl* mute = scenes->findControl(202u);
        QVERIFY(shownLevel && level && mute);
        QQuickItem* shownFader = itemOf(widgetOf<WSlider>(shownLevel, "slider"));
        QQuickItem* fader = itemOf(widgetOf<WSlider>(level, "slider"));
        QQuickItem* valueText = itemOf(level->findWidget(QStringLiteral("textedit")));
        QQuickItem* caption = itemOf(level->findWidget(QStringLiteral("label")));
        QQuickItem* button = itemOf(widgetOf<WButton>(mute, "button"));
        QVERIFY(shownFader && fader && valueText && caption && button);
        // Page 2 has drawn nothing yet.
        QVERIFY(!fader->isVisible());
        QVERIFY(!findItem(fader, QStringLiteral("knob")));
        QVERIFY(!findItem(button, QStringLiteral("caption")));

        // Online on Page 1; then the processor changes both values by itself, and Page 1's polls bring them.
        window.toggleConnection();
        QTRY_COMPARE_WITH_TIMEOUT(shownFader->property("value").toInt(), -40, 5000);
        sim.setValue(LevelKey, QStringLiteral("6.0"));
        sim.setValue(MuteKey, QStringLiteral("O"));
        QTRY_COMPARE_WITH_TIMEOUT(shownFader->property("value").toInt(), 12, 5000);
        // Page 2's controls hold the values, still without drawing anything.
        QTRY_COMPARE_WITH_TIMEOUT(fader->property("value").toInt(), 12, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(button->property("checked").toBool(), true, 8000);
        QCOMPARE(valueText->property("text").toString(), QStringLiteral("6.0"));
        QVERIFY(model->getCurrentPanel());
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Page 1"));
        QVERIFY(!findItem(fader, QStringLiteral("knob")));

        // Page 2 shown for the first time draws what the processor holds.
        QVERIFY(model->selectPanel(QStringLiteral("..\\Main\\Page 2")));
        QVERIFY(model->getCurrentPanel());
        QCOMPARE(model->getCurrentPanel()->getTitle(), QStringLiteral("Page 2"));
        QVERIFY(fader->isVisible());
        QQuickItem* knob = findItem(fader, QStringLiteral("knob"));
        QVERIFY(knob);
        QVERIFY(knob->isVisible());
        QTRY_COMPARE(qRound(knob->y()), qRound(knobYFor(fader, 12)));
        QQuickItem* shownValue = findItem(valueText, QStringLiteral("valueText"));
        QVERIFY(shownValue);
        QCOMPARE(shownValue->property("text").toString(), QStringLiteral("6.0"));
        QQuickItem* shownCaption = findItem(caption, QStringLiteral("labelText"));
        QVERIFY(shownCaption);
        QCOMPARE(shownCaption->property("text").toString(), QStringLiteral("Gain 1"));
        QQuickItem* buttonCaption = findItem(button, QStringLiteral("caption"));
        QVERIFY(buttonCaption);
        QCOMPARE(buttonCaption->property("text").toString(), QStringLiteral("Mute"));
        // A checked button's caption is drawn in the accent colour.
        QCOMPARE(buttonCaption->property("color").value<QColor>(),
                 model->getInterfaceProperty("accentColor").value<QColor>());

        // And from now on it follows the processor like any shown panel.
        sim.setValue(LevelKey, QStringLiteral("-30.0"));
        QTRY_COMPARE_WITH_TIMEOUT(shownValue->property("text").toString(), QStringLiteral("-30.0"), 5000);
        QTRY_COMPARE(qRound(knob->y()), qRound(knobYFor(fader, -60)));
        QVERIFY(dialogs.requests.isEmpty());
        window.toggleConnection();
    }
};

VLR_TEST_MAIN(TestPanelFirstShow)
#include "tst_panel_first_show.moc"
