// Room combining without a processor: the state a chassis holds (rooms, groups, combinations and the
// "GRC" answers that overwrite them), the commands a room click yields, and the group and room nodes that
// poll, route clicks and announce the results.

#include "TestSupport.h"

#include "DesignWriter.h"
#include "HChassis.h"
#include "HNodeFactory.h"
#include "HRCGroup.h"
#include "HRCGroupInfo.h"
#include "HRCRoom.h"
#include "RCCombo.h"
#include "RCGroup.h"
#include "XVLPHandler.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
using Lists = QList<QList<int>>;

// A state with one group of rooms 1..count, all of one type, named "Hall-Room{n}".
void fill(HRCGroupInfo& state, int group, int count, RoomType type = CombinerRoom,
          const QMap<int, QList<int>>& canCombine = {})
{
    // The node ids follow the room numbers, 101 for room 1. canCombine.value gives an empty list
    // for a room that is not in the map, so a test names partners just for the rooms it cares
    // about.
    for (int room = 1; room <= count; ++room)
        state.addRoom(room, QStringLiteral("Hall-Room%1").arg(room), group, type, 100 + room, canCombine.value(room));
}

// Puts the lists into the group's combinations, as earlier clicks and replies would have.
void place(HRCGroupInfo& state, int group, const Lists& combos)
{
    // The group must exist and have at least as many combinations as there are lists, since
    // neither is checked here. Combinations beyond the last list keep what they held.
    RCGroup* g = state.getRCGroup(group);
    for (int i = 0; i < combos.size(); ++i)
        g->getCombo(i)->setRoomList(combos.at(i));
    // Room records hold a combination index of their own, which setRoomList on the combination
    // does not bring up to date.
    state.updateRoomInfoComboIndexes();
}

// Combinations as text, "[1,2][][5]", so that a failure shows them.
QString text(const Lists& combos)
{
    QString result;
    for (const QList<int>& rooms : combos) {
        QStringList numbers;
        for (int room : rooms)
            numbers.append(QString::number(room));
        result += QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return result;
}

// An empty combination still shows as a pair of brackets, so the text also pins down which place a
// list landed in: rooms 1 and 5 in the first of two read [1,5][].
QString combosOf(HRCGroupInfo& state, int group)
{
    Lists result;
    RCGroup* g = state.getRCGroup(group);
    for (int i = 0; i < g->getComboCount(); ++i)
        result.append(g->getCombo(i)->getRoomList());
    return text(result);
}

// A project file's body: a main processor whose room combiner blocks define rooms 1 to 3 of group 1, the
// group, and its assignment.
QByteArray roomDesign()
{
    QByteArray rooms;
    for (int room = 1; room <= 3; ++room)
        rooms += "<Node className=\"Quorvan.Forgel.Nodes.StandardRoomCombiner\" typeNumber=\"0\">"
                 "<Property name=\"title\" value=\"Standard Room Combiner\"/><Property name=\"label\" value=\"Hall\"/>"
                 "<Property name=\"nodeID\" value=\"" + QByteArray::number(20 + room) + "\"/>"
                 "<Property name=\"roomNumber\" value=\"" + QByteArray::number(room) + "\"/>"
                 "<Property name=\"rcGroupNumber\" value=\"1\"/>"
                 "<Property name=\"roomName\" value=\"Room" + QByteArray::number(room) + "\"/></Node>\n";
    // The processor comes ahead of its rooms because blocks attach to the chassis read before
    // them; the group's definition precedes the assignment that refers to it.
    return "<ProjectInfo><Facility name=\"Hall\"/></ProjectInfo>\n<Nodes>\n"
           "<Node className=\"Quorvan.Forgel.Nodes.Devices.QDX\" typeNumber=\"0\">"
           "<Property name=\"title\" value=\"QDX-20 (Main)\"/><Property name=\"nodeID\" value=\"1\"/>"
           "<Property name=\"deviceType\" value=\"QDX-20\"/><Property name=\"ipAddress\" value=\"127.0.0.1\"/>"
           "<Property name=\"isMainQDX\" value=\"True\"/></Node>\n"
           + rooms
           + "</Nodes>\n<RCGroups><RCGroup id=\"1\"><Property name=\"label\" value=\"Ballroom\"/></RCGroup></RCGroups>\n"
             "<Assignment><RCGroup id=\"1\"/></Assignment>";
}

// Every room record names the combination that holds its room.
bool indexesAgree(HRCGroupInfo& state, int group)
{
    // The same fact is kept twice, in the room's record and in the group's lists. Rooms in no
    // combination are compared as well, so an index left over from an earlier combination is
    // found.
    RCGroup* g = state.getRCGroup(group);
    for (int room : g->getRoomList()) {
        if (state.getRoomInfo(group, room)->getComboIndex() != g->getComboIndex(room))
            return false;
    }
    return true;
}
} // namespace

// There are no members and no init: each case builds its own state or chassis, so the cases can be
// run singly.
class TestRooms : public QObject
{
    Q_OBJECT

private slots:
    // --- the state ---------------------------------------------------------------------------------------------

    void combinationsFollowRoomCount_data()
    {
        // The number of combinations is half the rooms, rounded down, since a combination takes
        // two rooms: 3 give 1, 5 give 2 and 17 give 8.
        QTest::addColumn<int>("rooms");
        QTest::addColumn<int>("combos");
        QTest::addColumn<QString>("lastColour");
        QTest::newRow("one") << 1 << 0 << "";
        QTest::newRow("two") << 2 << 1 << "crimson";
        QTest::newRow("three") << 3 << 1 << "crimson";
        QTest::newRow("five") << 5 << 2 << "orange";
        QTest::newRow("sixteen") << 16 << 8 << "sienna";
        QTest::newRow("seventeen") << 17 << 8 << "sienna";
    }
    void combinationsFollowRoomCount()
    {
        QFETCH(int, rooms);
        QFETCH(int, combos);
        QFETCH(QString, lastColour);
        HRCGroupInfo state;
        fill(state, 1, rooms);
        state.addRoom(1, QStringLiteral("Hall-Again"), 1, CombinerRoom, 7, {}); // the same room again
        // Adding room 1 again must not count it twice: with three rooms that would make four, and
        // so two combinations instead of one.
        QCOMPARE(state.getRCGroup(1)->getComboCount(), combos);
        QCOMPARE(state.getComboColorList(1).size(), combos);
        // For a single room the index is -1. value() then answers an empty string, where at()
        // would be out of range.
        QCOMPARE(state.getComboColorList(1).value(combos - 1), lastColour);
        // The second call for the same room replaces its name.
        QCOMPARE(state.getRoomName(1, 1), QStringLiteral("Hall-Again"));
    }

    void replies_data()
    {
        QTest::addColumn<int>("rooms");
        QTest::addColumn<Lists>("before");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<Lists>("after");
        QTest::newRow("two lists") << 4 << Lists{{}, {}} << "GRC 1,[1,2][3,4]\r" << Lists{{1, 2}, {3, 4}};
        // A reply without lists clears the pair but leaves room 5. A lone room is known here
        // alone, because the click that places it yields no command, so the processor cannot
        // mention it.
        QTest::newRow("head only keeps a single room")
            << 6 << Lists{{1, 2}, {5}, {}} << "GRC 1,\r" << Lists{{}, {5}, {}};
        // Rooms 3 and 4 go to the third combination; room 5 keeps its place and the first, just
        // cleared, stays empty.
        QTest::newRow("single room survives")
            << 6 << Lists{{1, 2}, {5}, {}} << "GRC 1,[3,4]" << Lists{{}, {5}, {3, 4}};
        // With two combinations there is no third to go to, so the list takes the place of the
        // lone room, and 5 is then in none.
        QTest::newRow("list placed on the single room")
            << 5 << Lists{{1, 2}, {5}} << "GRC 1,[3,4]" << Lists{{}, {3, 4}};
        // Six rooms have three combinations. The fourth list overwrites the last one, and its
        // rooms stay in the order received, 6 before 5.
        QTest::newRow("more lists than combinations")
            << 6 << Lists{{1, 2}, {3, 4}, {5, 6}} << "GRC 1,[1,2][3,4][5,6][6,5]" << Lists{{1, 2}, {3, 4}, {6, 5}};
        // This reply and the next three are dropped whole: the pair 1 and 2 stays, whereas an
        // accepted reply would have cleared it.
        QTest::newRow("group 0") << 4 << Lists{{1, 2}, {}} << "GRC 0,[3,4]" << Lists{{1, 2}, {}};
        QTest::newRow("group not a number") << 4 << Lists{{1, 2}, {}} << "GRC x,[3,4]" << Lists{{1, 2}, {}};
        QTest::newRow("no comma before the lists") << 4 << Lists{{1, 2}, {}} << "GRC 1[3,4]" << Lists{{1, 2}, {}};
        QTest::newRow("group this chassis lacks") << 4 << Lists{{1, 2}, {}} << "GRC 7,[3,4]" << Lists{{1, 2}, {}};
        // The complete list is applied and the unfinished one left out; the reply as a whole is
        // not refused.
        QTest::newRow("part without closing bracket")
            << 4 << Lists{{}, {}} << "GRC 1,[1,2][3,4" << Lists{{1, 2}, {}};
        // No room 0 from an empty list or from entries that are no room numbers.
        QTest::newRow("empty list") << 4 << Lists{{1, 2}, {}} << "GRC 1,[]" << Lists{{}, {}};
        // Of the six entries 1 and 3 remain. Room numbers start at 1, so zero and negative numbers
        // fall away along with the text and the gap.
        QTest::newRow("entries that name no room")
            << 4 << Lists{{}, {}} << "GRC 1,[1,x,,0,-2,3]" << Lists{{1, 3}, {}};
    }
    void replies()
    {
        QFETCH(int, rooms);
        QFETCH(Lists, before);
        QFETCH(QString, reply);
        QFETCH(Lists, after);
        HRCGroupInfo state;
        fill(state, 1, rooms);
        place(state, 1, before);
        state.setCombosFromGRCResponse(reply);
        QCOMPARE(combosOf(state, 1), text(after));
        // place refreshed the indexes for the lists before the reply, so agreement now shows that
        // applying a reply refreshes them too.
        QVERIFY(indexesAgree(state, 1));
    }

    void unchangedReplyAppliedOnce()
    {
        HRCGroupInfo state;
        fill(state, 2, 4);
        const QString reply = QStringLiteral("GRC 2,[1,2][3,4]\r");
        state.setCombosFromGRCResponse(reply);
        place(state, 2, {{}, {}}); // changed here since
        // The text equals the last reply, so it is not applied and the local change survives. Were
        // it applied, the pairs would be back in the next line.
        state.setCombosFromGRCResponse(reply);
        QCOMPARE(combosOf(state, 2), text(Lists{{}, {}}));
        state.resetLastGrcResponse();
        state.setCombosFromGRCResponse(reply);
        QCOMPARE(combosOf(state, 2), text(Lists{{1, 2}, {3, 4}}));

        // A click changes what is shown: the processor's next answer counts even when it is the last one.
        QString colour;
        // Takes room 1 out of the first combination, leaving room 2 alone there.
        state.toggleRoomInSelectedCombo(1, 2, 0, colour);
        QCOMPARE(combosOf(state, 2), text(Lists{{2}, {3, 4}}));
        state.setCombosFromGRCResponse(reply);
        QCOMPARE(combosOf(state, 2), text(Lists{{1, 2}, {3, 4}}));
    }

    // The last reply is the state's own: another chassis' state taking the same reply, or a design with a
    // room-combining group read only to be checked (whose group makes its rooms afresh in the check's own
    // tree), does not make this state apply its unchanged reply again.
    void lastReplyIsTheStateOwn_data()
    {
        QTest::addColumn<bool>("checkADesign"); // else another state takes the same reply
        QTest::newRow("another state takes the same reply") << false;
        QTest::newRow("a design with a room group is checked") << true;
    }
    void lastReplyIsTheStateOwn()
    {
        QFETCH(bool, checkADesign);
        HRCGroupInfo state;
        fill(state, 1, 4);
        const QString reply = QStringLiteral("GRC 1,[1,2][3,4]\r");
        state.setCombosFromGRCResponse(reply);
        place(state, 1, {{}, {}}); // changed here since
        if (checkADesign) {
            // Made inside the branch, so the folder and the design in it are removed as soon as
            // the check is done.
            QTemporaryDir dir(VlrTest::testFolderTemplate());
            const QString path = dir.filePath(QStringLiteral("Hall.vlp"));
            QVERIFY(DesignWriter::writeFile(path, DesignWriter::projectFile(roomDesign())));
            QString reason;
            QVERIFY2(XVLPHandler::check(path, &reason), qPrintable(reason));
        } else {
            HRCGroupInfo other;
            fill(other, 1, 4);
            other.setCombosFromGRCResponse(reply);
            // The other state has not seen this reply and applies it. With one memory for both, it
            // would take the reply for a repeat and stay empty.
            QCOMPARE(combosOf(other, 1), text(Lists{{1, 2}, {3, 4}}));
        }
        state.setCombosFromGRCResponse(reply);
        // Still empty, because the state remembers its own last reply. Had the step in between
        // wiped or replaced that memory, both pairs would have come back.
        QCOMPARE(combosOf(state, 1), text(Lists{{}, {}}));
    }

    void namesColoursAndMissingEntries()
    {
        HRCGroupInfo state;
        state.addRoom(1, QStringLiteral("Hall-Stage"), 1, CombinerRoom, 11, {});
        state.addRoom(2, QStringLiteral("Hall-Lobby"), 1, CombinerRoom, 12, {});
        state.addRoom(3, QStringLiteral("Lobby"), 1, CombinerRoom, 13, {});
        state.addRoom(4, QStringLiteral("A-B-C"), 1, CombinerRoom, 14, {});
        fill(state, 2, 6);
        place(state, 1, {{1, 2, 3, 4}, {}});
        place(state, 2, {{}, {}, {5, 6}});
        QList<QString> names;
        state.getCombinedRooms(1, 1, names);
        // Room 1, the one asked for, is left out. A name with one dash loses the part before it; a
        // name with no dash or with two is kept whole, so two different rooms both read Lobby.
        QCOMPARE(names, (QList<QString>{"Lobby", "Lobby", "A-B-C"}));
        // Room 5 is in the third combination, and colours go by position: crimson, orange, yellow.
        QCOMPARE(state.getRoomColor(2, 5), QStringLiteral("yellow"));
        QCOMPARE(state.getRoomColor(2, 1), QStringLiteral("lightgray"));

        // Lookups of what is not there answer defaults and add nothing.
        QCOMPARE(state.getRoomColor(9, 1), QStringLiteral("lightgray"));
        QCOMPARE(state.getRoomName(1, 9), QStringLiteral("UNKNOWN"));
        QCOMPARE(state.getRoomNodeID(1, 9), -1);
        QVERIFY(state.getComboColorList(9).isEmpty());
        // Two different misses: room 9 does not exist in the group, and in the next line the room
        // exists but the group has no combination 5.
        QVERIFY(!state.isRoomInCombo(1, 9, 0));
        QVERIFY(!state.isRoomInCombo(1, 1, 5));
        // names still holds the three entries from the earlier call, so this shows that the list
        // is emptied even when the group is not found.
        state.getCombinedRooms(9, 1, names);
        QVERIFY(names.isEmpty());
        state.setGroupName(9, QStringLiteral("Nowhere"));
        state.setGroupName(1, QStringLiteral("Ballroom"));
        // Neither the lookups nor naming group 9 may create it, so the numbers are still 1 and 2.
        QCOMPARE(state.getGroupNumbers(), (QList<int>{1, 2}));
        QCOMPARE(state.getRCGroup(1)->getName(), QStringLiteral("Ballroom"));
        QCOMPARE(state.getRCGroup(2)->getName(), QStringLiteral("NOT_NAMED"));

        int group = 0;
        int room = 0;
        QVERIFY(HRCGroupInfo::parseRoomKey(HRCGroupInfo::buildRoomKey(3, 12), group, room));
        QCOMPARE(HRCGroupInfo::buildRoomKey(3, 12), QStringLiteral("RK_3_12"));
        QCOMPARE(group, 3);
        QCOMPARE(room, 12);
        QVERIFY(!HRCGroupInfo::parseRoomKey(QStringLiteral("RK_3"), group, room));
        // A key that cannot be parsed sets the group to -1 instead of leaving the 3 from the call
        // before.
        QCOMPARE(group, -1);
    }

    // --- the commands of a click -----------------------------------------------------------------------------------

    void clicks_data()
    {
        QTest::addColumn<int>("rooms");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("canCombine"); // of the clicked room
        QTest::addColumn<Lists>("before");
        // The place of the selected combination, counted from 0, not a room number.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<Lists>("after");
        const int combiner = CombinerRoom;
        const int router = RouterRoom;
        // One room is not yet a combination for the processor, so the click yields no command,
        // though the room already takes its colour.
        QTest::newRow("first room of an empty combination")
            << 5 << combiner << QList<int>{} << Lists{{}, {}} << 0 << 5 << "" << "crimson" << Lists{{5}, {}};
        // For this room type a join lists the group's combinations as they will be, not just the
        // change; the empty second one is left out.
        QTest::newRow("join sends the whole state")
            << 5 << combiner << QList<int>{} << Lists{{1}, {}} << 0 << 5 << "SRC 2,[1,5]\r" << "crimson"
            << Lists{{1, 5}, {}};
        // The split names the room that stays first and the clicked room after it. It is sent
        // because the pair ends here, and the clicked room falls back to the colour of a free
        // room.
        QTest::newRow("leaving one room behind sends the split")
            << 5 << combiner << QList<int>{} << Lists{{1, 5}, {}} << 0 << 5 << "SRC 2,1,5,S\r" << "lightgray"
            << Lists{{1}, {}};
        // One click both leaves and joins. Room 3 is appended to the list, which then reads 4, 5,
        // 3, while the command has the rooms in ascending order.
        QTest::newRow("move between combinations")
            << 5 << combiner << QList<int>{} << Lists{{1, 2, 3}, {4, 5}} << 1 << 3 << "SRC 2,[1,2][3,4,5]\r"
            << "orange" << Lists{{1, 2}, {4, 5, 3}};
        QTest::newRow("only room leaves") << 5 << combiner << QList<int>{} << Lists{{4}, {}} << 0 << 4 << ""
                                          << "lightgray" << Lists{{}, {}};
        // Room 3 may combine with 2 and 4, and of these 4 is in the combination. The command
        // therefore names 4 as the partner, not room 1, and the clicked room after it.
        QTest::newRow("router joins through its partner")
            << 4 << router << QList<int>{2, 4} << Lists{{1, 4}, {}} << 0 << 3 << "SRC 2,4,3,J\r" << "crimson"
            << Lists{{1, 4, 3}, {}};
        // Room 1 is not among the partners 2 and 4, so the join is refused and the combination
        // stays as it was. The prefix marks the result as a message for the user, not a command.
        QTest::newRow("router without a partner fails")
            << 4 << router << QList<int>{2, 4} << Lists{{1}, {}} << 0 << 3
            << "FAILURE::Cannot add 'Hall-Room3' to the selected combination." << "crimson" << Lists{{1}, {}};
        // The partner 2 is not in the combination, so there is no pair to split and no command,
        // yet the room does leave.
        QTest::newRow("router leaves with no partner left")
            << 4 << router << QList<int>{2} << Lists{{1, 3}, {}} << 0 << 3 << "" << "lightgray" << Lists{{1}, {}};
        // A group of one room has no combinations, so the selected index 0 points at nothing; the
        // click must cope with that and yield no command.
        QTest::newRow("group without combinations") << 1 << combiner << QList<int>{} << Lists{} << 0 << 1 << ""
                                                    << "crimson" << Lists{};
    }
    void clicks()
    {
        QFETCH(int, rooms);
        QFETCH(int, type);
        QFETCH(QList<int>, canCombine);
        QFETCH(Lists, before);
        QFETCH(int, selected);
        QFETCH(int, clicked);
        QFETCH(QString, result);
        QFETCH(QString, colour);
        QFETCH(Lists, after);
        HRCGroupInfo state;
        // Just the clicked room gets partners; the join and the split go by its list.
        fill(state, 2, rooms, RoomType(type), {{clicked, canCombine}});
        place(state, 2, before);
        QString shown;
        QCOMPARE(state.toggleRoomInSelectedCombo(clicked, 2, selected, shown), result);
        QCOMPARE(shown, colour);
        QCOMPARE(combosOf(state, 2), text(after));
        if (!after.isEmpty() && !result.startsWith("FAILURE::"))
            QVERIFY(indexesAgree(state, 2));
    }

    void roomListOrder()
    {
        RCCombo combo(1);
        combo.setRoomList({12, 3, 10, 1});
        // Sorted as numbers: sorted as text, 10 and 12 would come before 3.
        QCOMPARE(combo.getCommaSeparatedRoomList(), QStringLiteral("1,3,10,12"));
    }

    // --- the nodes --------------------------------------------------------------------------------------------------

    void groupMakesRoomNodesAndPolls()
    {
        HChassis chassis(QStringLiteral("QDX"));
        HRCGroupInfo* state = chassis.getRCGroupInfo();
        for (int room : {1, 2, 3, 5})
            state->addRoom(room, QStringLiteral("Hall-Room%1").arg(room), 4, CombinerRoom, 40 + room, {});
        auto* group = new HRCGroup();
        // The ID ties the node to the state: it is the group number under which the rooms were
        // added.
        group->setID(QStringLiteral("4"));
        chassis.addNode(group);
        // The group reaches the room state through its chassis, so the parent has to be set before
        // addRCRooms; without a chassis no rooms are made.
        group->setParent(&chassis);
        HNodeFactory factory;
        group->addRCRooms(&factory, false);
        // The state holds four rooms, but number 4 is missing and room 5, beyond the gap, gets no
        // node.
        QCOMPARE(group->getCount(), 3);
        auto* room3 = qobject_cast<HRCRoom*>(group->getNode(2));
        QVERIFY(room3);
        QCOMPARE(room3->getLabel(), QStringLiteral("[Hall-Room3]"));
        QCOMPARE(room3->getNodeID(), 43);
        QCOMPARE(room3->getRoomNumber(), 3);
        QCOMPARE(chassis.findNode(QStringLiteral("RCRooms"), 43), room3);
        QCOMPARE(chassis.findNode(QStringLiteral("RCGroups"), QStringLiteral("id"), QStringLiteral("4")), group);

        // One query per 997 ms, whichever room asks.
        QVERIFY(!room3->isQueryActive());
        // Started before the query, so the measured time cannot come out shorter than the real
        // hold.
        QElapsedTimer sinceQuery;
        sinceQuery.start();
        // Asking for the message also starts the hold, and the next line finds room 1's node
        // active as well, since the hold belongs to the whole group.
        QCOMPARE(room3->getQueryMessage(), QStringLiteral("GRC 4\r"));
        QVERIFY(group->getNode(0)->isQueryActive());
        QCOMPARE(group->queryActiveIntervalMs(), 997);
        // Neither early (a coarse timer may end up to 5 %, 50 ms, before) nor late.
        while (room3->isQueryActive() && sinceQuery.elapsed() < 997 + 1000)
            QTest::qWait(5);
        // Read straight after the loop, before the checks can add to it.
        const qint64 endedAfter = sinceQuery.elapsed();
        QVERIFY2(!room3->isQueryActive(), "still holding 2 s after the query");
        // The bound of 847 ms leaves room for the 50 ms of a coarse timer and some more.
        QVERIFY2(endedAfter >= 997 - 150, qPrintable(QStringLiteral("ended after %1 ms").arg(endedAfter)));

        // A reply reaches every room node's widgets; colours and names follow it.
        QSignalSpy ready(room3, &HNode::queryResponseReady);
        room3->setQueryResponse(QStringLiteral("GRC 4,[1,3]"));
        QCOMPARE(ready.count(), 1);
        // Room 3 answers for itself, in the first combination, although the argument is -1.
        QCOMPARE(room3->getRoomColor(-1), QStringLiteral("crimson"));
        QList<QString> names;
        room3->getCombinedRooms(-1, names);
        QCOMPARE(names, QList<QString>{"Room1"});

        // A reload relabels the nodes it has and makes no second set of connections.
        state->addRoom(3, QStringLiteral("Hall-Annex"), 4, CombinerRoom, 99, {});
        group->addRCRooms(&factory, true);
        QCOMPARE(group->getCount(), 3);
        QCOMPARE(room3->getLabel(), QStringLiteral("[Hall-Annex]"));
        QCOMPARE(room3->getNodeID(), 99);

        // A click reaches only room 3's node, a pass of the event loop later.
        QList<QSignalSpy*> sends;
        // The spies are held by pointer because QSignalSpy cannot be copied into a list; they are
        // deleted at the end.
        for (int i = 0; i < 3; ++i)
            sends.append(new QSignalSpy(group->getNode(i), &HNode::sendMessage));
        QSignalSpy colours(room3, &HNode::updateRoomColor);
        room3->processRoomControlClick();
        QCOMPARE(sends.at(2)->count(), 0);
        // Runs the event loop until the message arrives or the wait times out; right after the
        // click the count was still 0.
        QTRY_COMPARE(sends.at(2)->count(), 1);
        // The reply had joined 1 and 3, so the click on 3 splits them, with the room that stays
        // named first.
        QCOMPARE(sends.at(2)->at(0).at(0).toString(), QStringLiteral("SRC 4,1,3,S\r"));
        QCOMPARE(colours.count(), 1);
        QCOMPARE(colours.at(0).at(0).toString(), QStringLiteral("lightgray"));
        // Gives a stray message to the other two nodes the chance to arrive before the next line
        // says there was none.
        QCoreApplication::processEvents();
        QCOMPARE(sends.at(0)->count() + sends.at(1)->count(), 0);
        qDeleteAll(sends);
    }

    void failedJoinShowsTheReasonOnly()
    {
        HChassis chassis(QStringLiteral("QDX"));
        HRCGroupInfo* state = chassis.getRCGroupInfo();
        state->addRoom(1, QStringLiteral("Hall-East"), 1, RouterRoom, 11, {2});
        state->addRoom(2, QStringLiteral("Hall-West"), 1, RouterRoom, 12, {1});
        state->addRoom(3, QStringLiteral("Hall-Lobby"), 1, RouterRoom, 13, {2});
        state->setCombosFromGRCResponse(QStringLiteral("GRC 1,[1,2]"));
        // Leaves room 1 alone in the first combination. The lobby may combine with room 2 only, so
        // its join is bound to fail.
        place(*state, 1, {{1}});
        auto* group = new HRCGroup();
        group->setID(QStringLiteral("1"));
        chassis.addNode(group);
        group->setParent(&chassis);
        HNodeFactory factory;
        group->addRCRooms(&factory, false);
        HNode* lobby = group->getNode(2);
        QVERIFY(lobby);
        QSignalSpy errors(lobby, &HNode::showErrorDialog);
        QSignalSpy sends(lobby, &HNode::sendMessage);
        QSignalSpy colours(lobby, &HNode::updateRoomColor);
        lobby->processRoomControlClick();
        QTRY_COMPARE(errors.count(), 1);
        // The FAILURE:: prefix has been taken off; the user sees the bare sentence.
        QCOMPARE(errors.at(0).at(0).toString(),
                 QStringLiteral("Cannot add 'Hall-Lobby' to the selected combination."));
        // Signals come with the event loop, so the zero counts below mean something only after
        // another pass.
        QCoreApplication::processEvents();
        QCOMPARE(sends.count(), 0);
        QCOMPARE(colours.count(), 0);
    }

    void nodesWithoutStateOrParent()
    {
        HRCGroup group; // under no chassis
        HNodeFactory factory;
        group.addRCRooms(&factory, false);
        QCOMPARE(group.getCount(), 0);
        // The fallback colours differ: lightblue from a group without state, purple from a room
        // without a group, and lightgray from the state itself, so the answer tells which level
        // gave it.
        QCOMPARE(group.getRoomColor(1), QStringLiteral("lightblue"));
        QVERIFY(group.getComboColorList().isEmpty());
        HRCRoom room;
        QCOMPARE(room.getRoomColor(-1), QStringLiteral("purple"));
        QVERIFY(!room.isQueryActive());
        QCOMPARE(room.getQueryMessage(), QString());
    }
};

VLR_TEST_MAIN(TestRooms)
#include "tst_rooms.moc"
