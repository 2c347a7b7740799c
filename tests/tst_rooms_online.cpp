// End to end: the application opens a hand-authored design with a room-combining group of three rooms on a
// processor simulated on the loopback interface, goes online, and the user presses room polygons on the
// offscreen scene. What counts is the command text the processor receives and the rooms shown.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWindow.h"
#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "HChassis.h"
#include "HRCGroupInfo.h"
#include "HRCRoom.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "ReplyTimeoutHold.h"
#include "UArchive.h"
#include "WActiveCombo.h"
#include "WComboSelection.h"
#include "WRoomSelection.h"

#include <QTemporaryDir>

using namespace DesignWriter;
using namespace WidgetTest;

namespace {
QByteArray roomBlock(int nodeId, int room, const QByteArray& name)
{
    return "<Node className=\"Quorvan.Forgel.Nodes.StandardRoomCombiner\" typeNumber=\"0\">"
           "<Property name=\"title\" value=\"Standard Room Combiner\"/>"
           "<Property name=\"label\" value=\"Hall\"/>"
           "<Property name=\"nodeID\" value=\"" + QByteArray::number(nodeId) + "\"/>"
           "<Property name=\"roomNumber\" value=\"" + QByteArray::number(room) + "\"/>"
           "<Property name=\"rcGroupNumber\" value=\"1\"/>"
           "<Property name=\"roomName\" value=\"" + name + "\"/></Node>\n";
}

QByteArray project()
{
    return R"xml(<ProjectInfo><Facility name="Hall"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/>
<Property name="label" value="Main Rack"/>
<Property name="nodeID" value="1"/>
<Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/>
<Property name="isMainQDX" value="True"/>
</Node>
)xml" + roomBlock(21, 1, "East") + roomBlock(22, 2, "West") + roomBlock(23, 3, "Lobby")
        + R"xml(</Nodes>
<RCGroups><RCGroup id="1"><Property name="label" value="Ballroom"/></RCGroup></RCGroups>
<Assignment><RCGroup id="1"/></Assignment>)xml";
}

// The room polygon of a room, as the generic room template draws it, at (x, y).
QByteArray roomPolygon(int id, int nodeId, const QByteArray& label, int x, int y)
{
    return "<Control name=\"Room Layout\" type=\"RoomSelector\"><block>" + label + "</block><nodeID>"
           + QByteArray::number(nodeId) + "</nodeID><nodeCategory>RCRooms</nodeCategory><id>" + QByteArray::number(id)
           + "</id><connection>Chassis|||1</connection>"
             "<Property name=\"widget\"><roomselector><x>" + QByteArray::number(x) + "</x><y>" + QByteArray::number(y)
           + "</y><width>90</width><height>90</height><polygon>0,0 90,0 90,60 90,90 60,90 0,90</polygon>"
             "<scale>1.0</scale><edit>true</edit></roomselector></Property>"
             "<Property name=\"attributes\"><range><struct>9</struct><transform>passThrough</transform></range>"
             "</Property></Control>";
}

// Kept within 200 by 320 units, so that all of it is on the small offscreen view.
// Panel "Rooms" shows the swatch row, all three rooms and room 1's names; panel "Lobby" shows room 3 again.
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
<Panel name="Rooms" type="complete"><Controls>
<Control name="Combination Control" type="ComboSelector"><block>Ballroom</block><id>100</id><connection>Chassis|||1</connection>
<Property name="widget"><comboselector><x>10</x><y>0</y><width>150</width><height>50</height><sideMargins>20</sideMargins></comboselector></Property>
</Control>
)xml")
               .arg(port)
               .toUtf8()
        + roomPolygon(101, 21, "[Hall-East]", 10, 60) + roomPolygon(102, 22, "[Hall-West]", 110, 60)
        + roomPolygon(103, 23, "[Hall-Lobby]", 10, 170)
        + R"xml(<Control name="Active Combination" type="ActiveRoomCombo"><block>[Hall-East]</block><nodeID>21</nodeID><nodeCategory>RCRooms</nodeCategory><id>104</id><connection>Chassis|||1</connection>
<Property name="widget"><activeroomcombo><x>10</x><y>280</y><width>190</width><height>23</height><separator>, </separator><borderwidth>1</borderwidth><autosize>true</autosize><sideMargins>10</sideMargins></activeroomcombo></Property>
<Property name="attributes"><range><struct>9</struct><transform>passThrough</transform></range></Property>
</Control>
</Controls></Panel>
<Panel name="Lobby" type="complete"><Controls>)xml"
        + roomPolygon(201, 23, "[Hall-Lobby]", 20, 80)
        + R"xml(</Controls></Panel>
</Panels></Scene></Scenes>
</ControlPanel>
)xml";
}

const QByteArray JoinAll = "SRC 1,[1,2,3]\r";
const QByteArray Poll = "GRC 1\r";

// The commands received after the last one equal to marker (all when there is none).
QList<QByteArray> receivedAfter(const ProcessorSimulator& sim, const QByteArray& marker)
{
    const QList<QByteArray> all = sim.received();
    const qsizetype at = all.lastIndexOf(marker);
    return at < 0 ? all : all.mid(at + 1);
}
} // namespace

class TestRoomsOnline : public QObject
{
    Q_OBJECT

    // Every modal request of the code under test, recorded instead of shown.
    std::unique_ptr<DialogRecorder> m_dialogs;

private slots:
    void init()
    {
        m_dialogs = std::make_unique<DialogRecorder>();
    }
    void cleanup()
    {
        m_dialogs.reset();
        UArchive::instance()->clear();
    }

    void joinSplitAndRefuse()
    {
        ReplyTimeoutHold timeout; // the processor answers: a command is written once, however late it is read
        ProcessorSimulator sim;
        QVERIFY(sim.listen());
        sim.setValue(QStringLiteral("GRC 1"), QStringLiteral("[1,2]"));
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString path = dir.filePath(QStringLiteral("Hall.cpz"));
        QVERIFY(writeFile(path, archive({member("/Hall.vlp", projectFile(project())),
                                         member("/Hall.cpf", panels(sim.port()))})));

        MainWindow window;
        QVERIFY(DesignWindow::showAndOpen(window, path));
        QQuickWindow* scene = window.getFrame();
        MModel* model = window.getModel();
        QVERIFY(m_dialogs->requests.isEmpty());

        CComposite* scenes = model->getScenes();
        auto widget = [&](unsigned id, const char* kind) {
            CControl* control = scenes->findControl(id);
            return control ? control->findWidget(QString::fromLatin1(kind)) : nullptr;
        };
        auto* swatches = qobject_cast<WComboSelection*>(widget(100, "comboselector"));
        auto* east = qobject_cast<WRoomSelection*>(widget(101, "roomselector"));
        auto* west = qobject_cast<WRoomSelection*>(widget(102, "roomselector"));
        auto* lobby = qobject_cast<WRoomSelection*>(widget(103, "roomselector"));
        auto* eastNames = qobject_cast<WActiveCombo*>(widget(104, "activeroomcombo"));
        auto* lobbyElsewhere = qobject_cast<WRoomSelection*>(widget(201, "roomselector"));
        QVERIFY(swatches && east && west && lobby && eastNames && lobbyElsewhere);
        QVERIFY(lobby->getNode() && lobby->getNode() == lobbyElsewhere->getNode());
        QCOMPARE(lobby->getNode()->getLabel(), QStringLiteral("[Hall-Lobby]"));
        // Three rooms make one combination.
        QCOMPARE(swatches->getComboColors(), QStringList{QStringLiteral("crimson")});

        HChassis* chassis = lobby->getNode()->getChassisObj();
        QVERIFY(chassis);
        HRCGroupInfo* state = chassis->getRCGroupInfo();

        // Online: the group's poll brings the processor's combination.
        window.toggleConnection();
        QTRY_VERIFY_WITH_TIMEOUT(sim.count(Poll) > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(east->getIsSelected() && west->getIsSelected(), 5000);
        QCOMPARE(state->getRoomColor(1, 1), QStringLiteral("crimson"));
        QCOMPARE(state->getRoomColor(1, 2), QStringLiteral("crimson"));
        QCOMPARE(state->getRoomColor(1, 3), QStringLiteral("lightgray"));
        QVERIFY(!lobby->getIsSelected());
        QTRY_COMPARE_WITH_TIMEOUT(eastNames->getRoomNames(), QStringList{QStringLiteral("West")}, 5000);

        // A press inside room 3 (combination 0 selected) joins it: the whole state is sent, once, although
        // the room is shown on two panels.
        QQuickItem* lobbyItem = itemOf(lobby);
        QVERIFY(lobbyItem && lobbyItem->isVisible());
        QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(lobbyItem));
        QTRY_COMPARE_WITH_TIMEOUT(sim.count(JoinAll), 1, 5000);
        // An answer the processor wrote before it read the join may come in after it and show the room apart
        // for a round trip; the answer to the first poll after the join is in once the next poll has gone out.
        QTRY_VERIFY_WITH_TIMEOUT(receivedAfter(sim, JoinAll).count(Poll) >= 2, 10000);
        QCOMPARE(sim.count(JoinAll), 1);
        QCOMPARE(sim.value(QStringLiteral("GRC 1")), QStringLiteral("[1,2,3]"));
        QTRY_VERIFY_WITH_TIMEOUT(lobby->getIsSelected(), 5000);
        QTRY_VERIFY(lobbyElsewhere->getIsSelected());
        QTRY_COMPARE(eastNames->getRoomNames(), (QStringList{QStringLiteral("West"), QStringLiteral("Lobby")}));

        // The processor refuses the next change: its unchanged answer puts the room back.
        sim.setResponder([](const QByteArray& command) -> std::optional<QByteArray> {
            if (command.startsWith("SRC "))
                return QByteArray(1, ProcessorSimulator::Nak) + "\r";
            return std::nullopt;
        });
        QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(lobbyItem));
        QTRY_VERIFY_WITH_TIMEOUT(!lobby->getIsSelected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(sim.count("SRC 1,[1,2]\r") > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(lobby->getIsSelected(), 5000);
        QCOMPARE(state->getRoomColor(1, 3), QStringLiteral("crimson"));
        QCOMPARE(sim.value(QStringLiteral("GRC 1")), QStringLiteral("[1,2,3]"));
        sim.setResponder(nullptr);

        // With the indicator red, a press does nothing at all. A click is worked out a pass of the event loop
        // after the press, so the room is looked at only after some passes.
        sim.refuse();
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd").toString().contains("red"), 5000);
        auto* lobbyNode = qobject_cast<HRCRoom*>(lobby->getNode());
        QVERIFY(lobbyNode);
        QSignalSpy clicked(lobbyNode, &HRCRoom::roomControlClicked);
        const qsizetype before = sim.received().size();
        QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(lobbyItem));
        wait(300);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(state->getRoomColor(1, 3), QStringLiteral("crimson"));
        QVERIFY(lobby->getIsSelected() && lobbyElsewhere->getIsSelected());
        // Nor does it reach the processor later: back, and polled twice since, it has had no command.
        QVERIFY(sim.resume());
        QTRY_VERIFY_WITH_TIMEOUT(sim.received().mid(before).count(Poll) >= 2, 15000);
        for (const QByteArray& command : sim.received().mid(before))
            QVERIFY2(!command.startsWith("SRC "), command.constData());
        QCOMPARE(sim.value(QStringLiteral("GRC 1")), QStringLiteral("[1,2,3]"));
        QVERIFY(lobby->getIsSelected());
        QVERIFY(m_dialogs->requests.isEmpty());
    }
};

VLR_TEST_MAIN(TestRoomsOnline)
#include "tst_rooms_online.moc"
