// A long run online: the application keeps a design online against loopback processors while each of them
// goes through every fault it can show, in a fixed order drawn from a fixed seed, with a normal phase after
// each fault. Afterwards every control must show its processor's value again, the indicator must be green,
// and each link must be one socket with nothing left in its queues. VLR_SOAK_SECONDS sets the length
// (default 120); the sanitizer build reports any leak at exit.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWriter.h"
#include "HChassis.h"
#include "IComposite.h"
#include "ITcpClient.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "WButton.h"
#include "WSlider.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

using namespace DesignWriter;
using namespace WidgetTest;

namespace {

constexpr int kRacks = 2;

QByteArray projectNodes()
{
    QByteArray nodes = "<ProjectInfo><Facility name=\"Soak\"/></ProjectInfo><Nodes>";
    for (int rack = 1; rack <= kRacks; ++rack) {
        nodes += QStringLiteral(R"xml(<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Rack %1)"/><Property name="label" value="Rack %1"/>
<Property name="nodeID" value="%1"/><Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="isMainQDX" value="%2"/></Node>
<Node className="Quorvan.Forgel.Nodes.Gain" typeNumber="0"><Property name="title" value="Gain"/>
<Property name="label" value="Gain %1"/><Property name="nodeID" value="7"/></Node>
)xml")
                     .arg(rack)
                     .arg(rack == 1 ? "True" : "False")
                     .toUtf8();
    }
    return nodes + "</Nodes>";
}

// One panel: on each rack a fader on parameter 1 and a mute button on parameter 2 of its gain block.
QByteArray panels(const QList<quint16>& ports)
{
    QString connections;
    QString controls;
    for (int rack = 1; rack <= kRacks; ++rack) {
        connections += QStringLiteral(
                           "<Connection name=\"Chassis|||%1\"><Property name=\"attributes\"><ipaddress>127.0.0.1"
                           "</ipaddress><serialport>%2</serialport></Property></Connection>")
                           .arg(rack)
                           .arg(ports.at(rack - 1));
        const int x = (rack - 1) * 150;
        controls += QStringLiteral(R"xml(<Control name="Level" type="Slider">
<block>Gain %1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>%3</id><connection>Chassis|||%1</connection>
<Property name="widget"><slider><x>%2</x><y>30</y><width>25</width><height>320</height><id>%5</id></slider></Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
<Control name="Mute" type="Button">
<block>Gain %1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>%4</id><connection>Chassis|||%1</connection>
<Property name="widget"><button><x>%2</x><y>390</y><width>75</width><height>30</height><action>alternating</action><title>Mute</title></button></Property>
<Property name="attributes"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform><struct>1</struct></list></Property>
</Control>
)xml")
                        .arg(rack)
                        .arg(x)
                        .arg(rack * 100 + 1)
                        .arg(rack * 100 + 2)
                        .arg(rack * 1000 + 11);
    }
    return QStringLiteral(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Connections>%1</Connections>
<Scenes><Scene name="Main"><Panels><Panel name="Page 1" type="complete"><Controls>%2</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml")
        .arg(connections, controls)
        .toUtf8();
}

QString levelKey(int rack)
{
    return QStringLiteral("\"Gain %1\">1").arg(rack);
}
QString muteKey(int rack)
{
    return QStringLiteral("\"Gain %1\">2").arg(rack);
}

// What a phase does to one processor.
enum class Fault { Silent, SplitReply, DisconnectMidReply, AbortMidReply, Garbage, NakAll, Gone, Reset, Closed };
const QList<Fault> kFaults = {Fault::Silent, Fault::SplitReply, Fault::DisconnectMidReply, Fault::AbortMidReply,
                              Fault::Garbage, Fault::NakAll, Fault::Gone, Fault::Reset, Fault::Closed};

const char* faultName(Fault fault)
{
    static const char* const names[] = {"silent", "split replies", "disconnect mid-reply", "abort mid-reply",
                                        "garbage", "NAK to all", "gone", "reset", "closed"};
    return names[int(fault)];
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    QStringList m_dialogs;

    static QString indicator(MainWindow& window)
    {
        return window.getModel()->getInterfaceProperty("connectInd").toString();
    }

    // Starts a fault on a processor; ended by endFault.
    static void startFault(ProcessorSimulator& sim, Fault fault)
    {
        switch (fault) {
        case Fault::Silent: sim.setFault(ProcessorSimulator::Fault::Silent); break;
        case Fault::SplitReply: sim.setFault(ProcessorSimulator::Fault::SplitReply); break;
        case Fault::DisconnectMidReply: sim.setFault(ProcessorSimulator::Fault::DisconnectMidReply); break;
        case Fault::AbortMidReply: sim.setFault(ProcessorSimulator::Fault::AbortMidReply); break;
        case Fault::Garbage: sim.setFault(ProcessorSimulator::Fault::Garbage); break;
        case Fault::NakAll: sim.setFault(ProcessorSimulator::Fault::NakAll); break;
        case Fault::Gone: sim.refuse(); break;
        case Fault::Reset: sim.dropClients(true); break;
        case Fault::Closed: sim.dropClients(false); break;
        }
    }

    static void endFault(ProcessorSimulator& sim, Fault fault)
    {
        sim.setFault(ProcessorSimulator::Fault::None);
        if (fault == Fault::Gone)
            sim.resume();
    }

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

    void onlineThroughEveryFault()
    {
        bool ok = false;
        int seconds = qEnvironmentVariableIntValue("VLR_SOAK_SECONDS", &ok);
        if (!ok || seconds <= 0)
            seconds = 120;
        const qint64 deadlineMs = qint64(seconds) * 1000;

        std::vector<std::unique_ptr<ProcessorSimulator>> racks;
        QList<quint16> ports;
        for (int rack = 1; rack <= kRacks; ++rack) {
            racks.push_back(std::make_unique<ProcessorSimulator>());
            ProcessorSimulator& sim = *racks.back();
            sim.setLifetime(deadlineMs + 120000);
            QVERIFY(sim.listen());
            sim.setValue(levelKey(rack), QStringLiteral("-20.0"));
            sim.setValue(muteKey(rack), QStringLiteral("F"));
            ports.append(sim.port());
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Soak.cpz"));
        QVERIFY(writeFile(path, archive({member("/Soak.vlp", projectFile(projectNodes())),
                                         member("/Soak.cpf", panels(ports))})));

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickWindow* scene = window.getFrame();
        QVERIFY(QTest::qWaitForWindowExposed(scene));
        MModel* model = window.getModel();
        model->openPanel(path);
        model->selectScene(0);
        QCOMPARE(m_dialogs, QStringList());
        CComposite* scenes = model->getScenes();

        QList<QQuickItem*> faders, buttons;
        for (int rack = 1; rack <= kRacks; ++rack) {
            auto* fader = widgetOf<WSlider>(scenes->findControl(uint(rack * 100 + 1)), "slider");
            auto* button = widgetOf<WButton>(scenes->findControl(uint(rack * 100 + 2)), "button");
            QVERIFY(fader && button);
            faders.append(itemOf(fader));
            buttons.append(itemOf(button));
        }

        const QString green = QStringLiteral("../../images/skins/Light/indicator_grn.png");
        window.getGoOnlineAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(indicator(window), green, 20000);
        for (int i = 0; i < kRacks; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(faders.at(i)->property("value").toInt(), -40, 10000);

        // Faults in a fixed order from a fixed seed: which rack, and how long (0.5 to 4 s), then a normal
        // phase in which the rack must come back and show a new value of its own.
        QRandomGenerator random(20261214u);
        QElapsedTimer clock;
        clock.start();
        int phase = 0;
        double level = -20.0;
        while (clock.elapsed() < deadlineMs) {
            const Fault fault = kFaults.at(phase % kFaults.size());
            const int rack = int(random.bounded(kRacks));
            const int faultMs = 500 + int(random.bounded(3500));
            ProcessorSimulator& sim = *racks.at(rack);
            qInfo("phase %d: rack %d %s for %d ms", phase, rack + 1, faultName(fault), faultMs);
            startFault(sim, fault);
            // The user keeps pressing while the link is in trouble: those sends must not jam the queue.
            const QPoint press = WidgetScene::centreOf(buttons.at(rack));
            QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, press);
            wait(faultMs);
            endFault(sim, fault);

            // Normal phase: the processor's own change reaches the fader again.
            level = level <= -50.0 ? -20.0 : level - 1.5;
            sim.setValue(levelKey(rack + 1), QString::number(level, 'f', 1));
            QTRY_COMPARE_WITH_TIMEOUT(faders.at(rack)->property("value").toInt(), int(level * 2), 30000);
            ++phase;
        }
        QVERIFY2(phase >= kFaults.size() || seconds < 60, "every fault ran at least once");

        // The end: every control shows its processor's value, the indicator is green, and each link is one
        // socket with empty queues.
        for (int rack = 1; rack <= kRacks; ++rack) {
            racks.at(rack - 1)->setValue(levelKey(rack), QStringLiteral("3.5"));
            racks.at(rack - 1)->setValue(muteKey(rack), QStringLiteral("O"));
        }
        for (int i = 0; i < kRacks; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(faders.at(i)->property("value").toInt(), 7, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(buttons.at(i)->property("checked").toBool(), true, 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(indicator(window), green, 20000);
        IComposite* links = model->getInterfaces();
        QCOMPARE(links->getCount(), kRacks);
        for (int i = 0; i < links->getCount(); ++i) {
            auto* client = qobject_cast<ITcpClient*>(links->getInterface(i));
            QVERIFY(client);
            QVERIFY(client->isSocketObjectExists());
            QTRY_COMPARE_WITH_TIMEOUT(client->queuedMessageCount(), 0, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(client->queuedReplyCount(), 0, 10000);
        }
        for (auto& sim : racks)
            QTRY_COMPARE_WITH_TIMEOUT(sim->clientCount(), 1, 10000);

        window.getGoOnlineAction()->trigger();
        for (auto& sim : racks)
            QTRY_COMPARE_WITH_TIMEOUT(sim->clientCount(), 0, 10000);
    }
};

VLR_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
