// Device-tree nodes: property reading, slot numbers, chassis lookups, the
// tree's searches, lists and pruning, the node factory, blocks, groups and
// parameter sets.

#include "HardwareFixtures.h"
#include "TestSupport.h"

#include "CParameter.h"
#include "HAudioIO.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HDante.h"
#include "HEchoCanel.h"
#include "HGroup.h"
#include "HNodeFactory.h"
#include "HParameterSet.h"
#include "HParameterSetList.h"
#include "HQDXLink.h"
#include "HRCGroup.h"
#include "HRCGroupInfo.h"
#include "RCGroup.h"
#include "HRCRoom.h"
#include "HRoot.h"
#include "PProtocol.h"

#include <memory>

using namespace HardwareFixtures;

namespace {

// Counts the nodes that have been destroyed, to tell "taken out" from "deleted".
struct DeathCounter
{
    int count = 0;
    // The connection has no context object and the lambda captures this, so the counter must still
    // be alive whenever a watched node dies. The tests that use it therefore go on until the count
    // equals the number of nodes they watched.
    void watch(HNode* node)
    {
        QObject::connect(node, &QObject::destroyed, [this] { ++count; });
    }
};

// Returns a bare pointer without a parent. The caller passes it on with addNode, after which the
// tree deletes it, or deletes it itself once remove has given it back. A nodeId of 0 is written
// too, which equals the value of a fresh node.
HBlock* block(const QString& title, int nodeId = 0)
{
    auto* node = new HBlock;
    applyProperties(node, { "title=" + title, "nodeID=" + QString::number(nodeId) });
    return node;
}

// Title and label get the same text. The title is what slotIndex varies to pick a model, and the
// label is what findsAndLists searches for, so one argument serves both uses.
HChassis* chassis(const QString& title, int nodeId = 0)
{
    auto* node = new HChassis;
    applyProperties(node, { "title=" + title, "label=" + title, "nodeID=" + QString::number(nodeId) });
    return node;
}

// A group of the given type under a fresh main chassis of the root.
HGroup* groupUnderMain(HRoot& root, const QString& groupType, const QString& chassisTitle = "QDX-20 (Main)")
{
    HChassis* main = chassis(chassisTitle);
    root.addNode(main);
    auto* group = new HGroup;
    applyProperties(group, { "groupType=" + groupType });
    // The group has to hang below a chassis before it gets an assignment: processAssignment looks
    // upwards for one, and without it only logs warnings, as the orphan in amplifierGroupMembers
    // shows.
    main->addNode(group);
    return group;
}

// A null receiver with the DeferredDelete type delivers pending deleteLater calls of all objects
// in this thread. Without an event loop running between the tests they would otherwise stay
// queued.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test runs the private slots one by one. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row and reads its columns with QFETCH.
// The tests share no tree: those that need one build their own HRoot on the stack and attach heap
// nodes to it, and the single-node tests use a bare node without any parent.
class TestHardwareNode : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, so a node waiting for
    // deleteLater is gone before the next one starts.
    void cleanup() { flushDeferredDeletes(); }

    // Fixes the defaults of a base node. Most unset numbers are -1, but node ID and index start at
    // 0, so 0 there cannot be told from "not set". Code elsewhere in these tests leans on that,
    // for example chassisLookups and groupReload, where ID 0 makes the label count.
    void freshNode()
    {
        HNode node;
        QCOMPARE(node.getLabel(), QString());
        QCOMPARE(node.getNodeID(), 0);
        QCOMPARE(node.getIndex(), 0);
        QCOMPARE(node.getListOrder(), -1);
        QCOMPARE(node.getPhoneCount(), -1);
        QCOMPARE(node.getChannelCount(), -1);
        QCOMPARE(node.getPortIndex(), -1);
        QCOMPARE(node.getPinIndex(), -1);
        QCOMPARE(node.getFlags(), quint32(HNode::NodeEmpty));
        QCOMPARE(node.getRoomColor(0), QStringLiteral("black"));
        QCOMPARE(node.getCardPin(0), -1);
        QCOMPARE(node.getChannelIndex("x"), -1);
        QVERIFY(node.getComboColorList().isEmpty());
        QVERIFY(!node.getOnline());
        QVERIFY(node.qualifyLoad(QString(), nullptr));
        HNode a;
        HNode b;
        // The base node picks the second candidate. Groups, parameter set lists and room-combining
        // groups pick the first one instead, as their own tests below check.
        QCOMPARE(node.selectChassis(&a, &b), &b);
        QCOMPARE(node.getField("ID"), QString());
        QCOMPARE(node.getLabelName(0), QString());
        // An index outside the list is answered, not asserted on: label names give an empty
        // string, port labels give the marker text "noPortLabel". processProperty uses that marker
        // to see whether a second port exists.
        QCOMPARE(node.getLabelName(-1), QString());
        QCOMPARE(node.getPortLabel(-1), QStringLiteral("noPortLabel"));
        QVERIFY(!node.getMeteredNodeList()->size());
    }

    // The field column names the getter that processProperty reads, and expected is its result as
    // text. Properties are applied in the order listed, and that order is part of what some rows
    // check.
    void processProperty_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // Properties are interpreted one at a time against the title known at that moment. With
        // the title first, actionCount=4 gives 4 and marks the node as multi-channel. In the next
        // row the count comes before the title, finds no matching one and leaves 0 without the
        // mark.
        QTest::newRow("actionCount after title") << QStringList{ "title=Virtual GPO 1", "actionCount=4" } << "action" << "4 multi";
        QTest::newRow("actionCount before title") << QStringList{ "actionCount=4", "title=Virtual GPO 1" } << "action" << "0";
        // The same controlCount=6 lands in different places depending on the title: the control
        // count for "Logic", the action count for "Logic Input 2", and nowhere for "Gain", whose
        // control count stays 0.
        QTest::newRow("controlCount on Logic") << QStringList{ "title=Logic", "controlCount=6" } << "control" << "6 multi";
        QTest::newRow("controlCount on Logic Input") << QStringList{ "title=Logic Input 2", "controlCount=6" } << "action" << "6 multi";
        QTest::newRow("controlCount elsewhere") << QStringList{ "title=Gain", "controlCount=6" } << "control" << "0";
        QTest::newRow("RAZ channelCount") << QStringList{ "title=RAZ 8", "channelCount=8" } << "channelCount" << "8 multi";
        // An empty expected value means that both limits are empty. The level property is skipped
        // for a RAZ title although the same text is taken on "Gain" in the next row.
        QTest::newRow("RAZ ignores level") << QStringList{ "title=RAZ 8", "level:12:-60" } << "max" << "";
        QTest::newRow("level on Gain") << QStringList{ "title=Gain", "level:12:-60" } << "max" << "12,-60";
        // A level goes either to the node's own max and min or to the named slider limits, never
        // to both in these rows: "Gain" fills the first, a room combiner the second. The two
        // combiner rows below check the opposite halves.
        QTest::newRow("level on Gain keeps no gain levels") << QStringList{ "title=Gain", "level:12:-60" } << "gain:level" << "";
        QTest::newRow("level on combiner") << QStringList{ "title=Standard Room Combiner", "level:12:-60" } << "gain:level" << "12,-60";
        // The lone comma is an empty maximum joined to an empty minimum, so this row also says
        // that neither was set.
        QTest::newRow("level on combiner keeps max") << QStringList{ "title=Standard Room Combiner", "level:12:-60" } << "max" << ",";
        QTest::newRow("tone band") << QStringList{ "title=Tone EQ", "mid:6:-6" } << "gain:mid" << "6,-6";
        // The combiner ignores teleconInputs and keeps the default of -1, while the router in the
        // next row takes the 2.
        QTest::newRow("telecon on combiner") << QStringList{ "title=General Purpose Room Combiner", "teleconInputs=2" } << "phone" << "-1";
        QTest::newRow("telecon on router") << QStringList{ "title=Conference Room Router", "teleconInputs=2" } << "phone" << "2";
        QTest::newRow("router level") << QStringList{ "title=Conference Room Router", "masterVolume:10:-80" } << "gain:masterVolume" << "10,-80";
        QTest::newRow("router room") << QStringList{ "title=Conference Room Router", "roomNumber=3", "rcGroupNumber=2" } << "room" << "3/2";
        // label22 must not be taken for a second port. If it were, the second port label would be
        // X and the result "L|X" and not "L".
        QTest::newRow("USB Out labels") << QStringList{ "title=USB Out", "label1=L", "label22=X" } << "ports" << "L";
        // The number in the property name does not choose the position: outName3 is the first name
        // read, so it becomes port 0.
        QTest::newRow("USB In names") << QStringList{ "title=USB In", "outName3=PC" } << "ports" << "PC";
        QTest::newRow("USB level") << QStringList{ "title=USB In", "levelIn:0:-40" } << "max" << "0,-40";
        // Labels are stored in the order they arrive, not by their number. inputLabel3 comes first
        // and so is index 0, inputLabel1 follows as index 1.
        QTest::newRow("input labels on RAZ") << QStringList{ "title=RAZ 4", "inputLabel3=Mic", "inputLabel1=Lectern" } << "inputs" << "Mic|Lectern";
        QTest::newRow("nodeID not a number") << QStringList{ "nodeID=abc" } << "nodeID" << "0";
        QTest::newRow("nodeID") << QStringList{ "nodeID=42" } << "nodeID" << "42";
    }

    void processProperty()
    {
        QFETCH(QStringList, properties);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        HNode node;
        applyProperties(&node, properties);
        // The suffix is added to the three counts only, so those rows check the multi-channel mark
        // together with the number.
        const QString multi = node.getIsNodeWithMultipleChannels() ? QStringLiteral(" multi") : QString();
        // A field without a branch below leaves this empty, and a row expecting an empty text
        // would then pass without reading anything, so a new field name needs its own branch. For
        // "gain:mid" the first five characters are cut off and "mid" is passed to getSliderLimits.
        QString actual;
        if (field == "action")
            actual = QString::number(node.getActionCount()) + multi;
        else if (field == "control")
            actual = QString::number(node.getControlCount()) + multi;
        else if (field == "channelCount")
            actual = QString::number(node.getChannelCount()) + multi;
        else if (field == "max")
            actual = node.getMaxValue().isEmpty() && node.getMinValue().isEmpty() && expected.isEmpty()
                         ? QString()
                         : node.getMaxValue() + "," + node.getMinValue();
        else if (field.startsWith("gain:"))
            actual = node.getSliderLimits(field.mid(5));
        else if (field == "phone")
            actual = QString::number(node.getPhoneCount());
        else if (field == "room")
            actual = QString::number(node.getRoomNumber()) + "/" + QString::number(node.getRCGroupNumber());
        else if (field == "ports")
            actual = node.getPortLabel(0) + (node.getPortLabel(1) == "noPortLabel" ? QString() : "|" + node.getPortLabel(1));
        else if (field == "inputs")
            actual = node.getLabelName(0) + "|" + node.getLabelName(1);
        else if (field == "nodeID")
            actual = QString::number(node.getNodeID());
        QCOMPARE(actual, expected);
    }

    // Lists the slot expected for a card title on a given chassis model. A port index of -1 means
    // that no port is given and the title alone has to decide.
    void slotIndex_data()
    {
        QTest::addColumn<QString>("chassisTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("expected");

        // The relation between channel number and slot depends on the model: Input 6 is slot 3
        // here and Input 10 is slot 5 on a QDC-50, yet Input 13 is slot 13 on a QDX-20. A rule
        // that fits one model must not be reused for another.
        QTest::newRow("QDX-20A input 6") << "QDX-20A (Main)" << "Input 6" << -1 << 3;
        QTest::newRow("QDX-90 output 3") << "QDX-90" << "Output 3" << -1 << 3;
        QTest::newRow("QDX-20 input 13") << "QDX-20" << "Input 13" << -1 << 13;
        QTest::newRow("QDC-5AEC Dante") << "QDC-5AEC" << "Dante" << -1 << 7;
        // These titles carry no channel number, so the port index decides. On this chassis port 2
        // gives slot 1, but port 9 gives slot 10, so the slot is not a fixed offset from the port.
        QTest::newRow("KVEX analog in port 2") << "KVEX330" << "Analog In" << 2 << 1;
        QTest::newRow("KVEX analog in port 9") << "KVEX330" << "Analog In" << 9 << 10;
        QTest::newRow("TRV output port 0") << "TRV-A4" << "Amp Output" << 0 << 2;
        // A chassis title that is not recognised gives -1, the same answer as a card without a
        // chassis.
        QTest::newRow("unknown chassis") << "Mystery" << "Card" << -1 << -1;
        QTest::newRow("QDC-50C Torvane") << "QDC-50C" << "Torvane" << -1 << 6;
        QTest::newRow("QDC-50 input 10") << "QDC-50" << "Input 10" << -1 << 5;
        QTest::newRow("QDX-70 output 5") << "QDX-70" << "Output 5" << -1 << 3;
        QTest::newRow("QDX-40AD input 9") << "QDX-40AD" << "Input 9" << -1 << 4;
        QTest::newRow("QDC-70C USB") << "QDC-70C" << "USB In" << -1 << 10;
    }

    void slotIndex()
    {
        QFETCH(QString, chassisTitle);
        QFETCH(QString, title);
        QFETCH(int, portIndex);
        QFETCH(int, expected);
        HRoot root;
        HChassis* parent = chassis(chassisTitle);
        root.addNode(parent);
        auto* card = new HNode;
        applyProperties(card, { "title=" + title });
        card->setPortIndex(portIndex);
        // The card must be attached before the slot is asked for, because the model comes from the
        // chassis above it.
        parent->addNode(card);
        QCOMPARE(card->getSlotIndex(), expected);

        // The same title without a parent gives -1 in every row, which proves that the title alone
        // is never enough.
        HNode orphan;
        applyProperties(&orphan, { "title=" + title });
        QCOMPARE(orphan.getSlotIndex(), -1);
    }

    void chassisLookups()
    {
        HRoot root;
        HChassis* numbered = chassis("QDX-20", 12);
        HChassis* unnumbered = chassis("QDX-40");
        root.addNode(numbered);
        root.addNode(unnumbered);
        HBlock* a = block("Gain", 1);
        HBlock* b = block("Gain", 2);
        numbered->addNode(a);
        unnumbered->addNode(b);

        // With a node ID the chassis is named by category and number, "Chassis|||12". With ID 0
        // the plain name is used instead, so an unnumbered chassis depends on its name being
        // distinct.
        QCOMPARE(a->getChassisNodeIDString(), QStringLiteral("Chassis|||12"));
        QCOMPARE(b->getChassisNodeIDString(), QStringLiteral("QDX-40"));
        QCOMPARE(a->getChassis(), QStringLiteral("QDX-20"));
        QCOMPARE(a->getChassisObj(), numbered);
        QCOMPARE(a->getChassisNode(), numbered);
        QCOMPARE(a->getRoot(), &root);

        HBlock orphan;
        QCOMPARE(orphan.getChassisNodeIDString(), QStringLiteral("???"));
        QCOMPARE(orphan.getChassis(), QStringLiteral("???"));
        // The expected warning must be announced before the call that logs it. Qt Test also fails
        // the test if the announced message never comes, so this checks that the warning exists.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No chassis found in a parent search from"));
        QCOMPARE(orphan.getChassisObj(), nullptr);
    }

    void templatePath()
    {
        HRoot root;
        auto* amp = new HChassis;
        applyProperties(amp, { "title=KVE812", "deviceType=KVE812" });
        root.addNode(amp);
        HBlock* combiner = block("Room Combiner");
        combiner->setTypeNum("7");
        amp->addNode(combiner);
        // The path is put together from three parts: KVE from the chassis read as KVE812, the
        // block's title with its space removed, and the type number 7 after an underscore. The
        // argument does not show up in the result.
        QCOMPARE(combiner->getPath("x"), QStringLiteral(":/data/KVE/RoomCombiner_7.xml"));

        HBlock orphan;
        applyProperties(&orphan, { "title=Room Combiner" });
        orphan.setTypeNum("7");
        // Without a chassis the platform part is empty, which leaves two slashes in a row. The
        // rest of the path is still built.
        QCOMPARE(orphan.getPath("x"), QStringLiteral(":/data//RoomCombiner_7.xml"));
    }

    void leafPanelState()
    {
        HNode orphan;
        // A node outside any tree ignores the mark, so no flag is set.
        orphan.setInPanel(true);
        QCOMPARE(orphan.getFlags(), quint32(HNode::NodeEmpty));

        HRoot root;
        HChassis* parent = chassis("QDX-20");
        root.addNode(parent);
        HBlock* gain = block("Gain");
        parent->addNode(gain);
        // Marking a leaf does two things: it sets the panel flag on the leaf and the connect flag
        // on the chassis above it. Only the first is undone when the mark is taken back.
        gain->setInPanel(true);
        QVERIFY(gain->getFlag(HNode::NodeInPanel));
        QVERIFY(parent->getFlag(HNode::NodeConnect));
        gain->setInPanel(false);
        QVERIFY(!gain->getFlag(HNode::NodeInPanel));
        QVERIFY(parent->getFlag(HNode::NodeConnect)); // stays for the life of the chassis
        gain->setInPanel(true);
        // Called on the root, this takes the panel mark off nodes two levels down.
        root.releaseInPanel();
        QVERIFY(!gain->getInPanel());
    }

    void pruneEmptyNodes()
    {
        // Root: dashboard chassis A with an empty leaf, chassis B with an empty
        // leaf, chassis C with a leaf the reader filled.
        auto root = std::make_unique<HRoot>();
        DeathCounter deaths;
        // A chassis of this type survives pruning even after its last child is gone, unlike B
        // below, which ends up just as childless and is taken out.
        auto* a = new HChassis(HChassis::LoudspeakerType);
        auto* b = chassis("QDX-20");
        auto* c = chassis("QDX-40");
        HBlock* leafA = block("Gain");
        HBlock* leafB = block("Gain");
        HBlock* leafC = block("Gain");
        // Nodes start out empty, as the factory test checks, and an empty leaf is pruned. This
        // call makes the leaf count as filled, and that in turn keeps its chassis C.
        leafC->clearEmpty();
        for (HNode* node : QList<HNode*>{ a, b, c, leafA, leafB, leafC })
            deaths.watch(node);
        root->addNode(a);
        root->addNode(b);
        root->addNode(c);
        a->addNode(leafA);
        b->addNode(leafB);
        c->addNode(leafC);

        // The guarded pointer turns null when the object is destroyed, so it tells whether B was
        // deleted or just left the tree.
        QPointer<HChassis> detached = b;
        // This reference from a surviving leaf is what keeps B alive. Without it nothing would
        // point at B once its own leaf is pruned.
        leafC->setMainChassis(b);
        // The result is false although two leaves are deleted and B is taken out, so it must not
        // be read as "nothing was removed". The counts below carry the proof.
        QVERIFY(!root->removeEmptyNodes());
        QCOMPARE(deaths.count, 2); // the empty leaves of A and B
        QCOMPARE(root->getCount(), 2);
        QCOMPARE(root->getNode(0), a); // the dashboard chassis stays
        QCOMPARE(root->getNode(1), c);
        // B is out of the tree but alive: C's leaf still points at it.
        QVERIFY(detached);
        QCOMPARE(leafC->getMainChassis(), b);
        QCOMPARE(root->getDetachedCount(), 1);
        QVERIFY(!b->getParent());

        // Clearing deletes the detached chassis as well. Two nodes had died before, and now A, B,
        // C and C's leaf follow, which makes six.
        QVERIFY(!root->clear());
        QCOMPARE(root->getCount(), 0);
        QCOMPARE(root->getDetachedCount(), 0);
        QVERIFY(!detached);
        QCOMPARE(deaths.count, 6);
    }

    void pruneLeaves()
    {
        HRoot root;
        HChassis* parent = chassis("QDX-20");
        root.addNode(parent);
        HBlock* filled = block("Gain");
        filled->clearEmpty();
        HBlock* empty = block("Gain");
        parent->addNode(filled);
        parent->addNode(empty);
        QPointer<HBlock> emptyWatch = empty;
        // Called on a filled leaf this changes nothing. Called on the chassis in the next line it
        // deletes the empty child, and the filled one stays as the single child.
        QVERIFY(!filled->removeEmptyNodes());
        QVERIFY(!parent->removeEmptyNodes());
        QVERIFY(!emptyWatch);
        QCOMPARE(parent->getCount(), 1);
    }

    void removeNodesNotInPanel()
    {
        HRoot root;
        DeathCounter deaths;
        HChassis* used = chassis("QDX-20");
        HChassis* unused = chassis("QDX-40");
        HBlock* shown = block("Gain");
        HBlock* hidden = block("Gain");
        HBlock* unusedLeaf = block("Gain");
        for (HNode* node : QList<HNode*>{ used, unused, shown, hidden, unusedLeaf })
            deaths.watch(node);
        root.addNode(used);
        root.addNode(unused);
        used->addNode(shown);
        used->addNode(hidden);
        unused->addNode(unusedLeaf);
        shown->setInPanel(true);

        // Only the marked leaf and the chassis above it stay. The hidden leaf, the unused chassis
        // and that chassis' leaf are deleted, which makes three.
        QVERIFY(!root.removeInPanel(false));
        QCOMPARE(deaths.count, 3);
        QCOMPARE(root.getCount(), 1);
        QCOMPARE(used->getCount(), 1);
        QCOMPARE(used->getNode(0), shown);

        // With the mark gone the second pass deletes the leaf and its chassis, three plus two. The
        // connect flag that the chassis got from the earlier mark does not save it.
        shown->setInPanel(false);
        QVERIFY(!root.removeInPanel(false));
        QCOMPARE(root.getCount(), 0);
        QCOMPARE(deaths.count, 5);
    }

    void findsAndLists()
    {
        HRoot root;
        QList<HNode*> list;
        // An empty tree answers false and leaves the list empty. A null list is accepted too and
        // gives false.
        QVERIFY(!root.getNodeList("Chassis", &list));
        QVERIFY(list.isEmpty());
        QVERIFY(!root.getNodeList("Chassis", nullptr));

        HChassis* first = chassis("QDX-20", 3);
        HChassis* second = chassis("QDX-40", 4);
        root.addNode(first);
        root.addNode(second);
        HBlock* gain = block("Gain", 7);
        // The string ID is separate from the number given as nodeID: the same block is found as 7
        // by number and as "g7" through the "id" field.
        gain->setID("g7");
        first->addNode(gain);
        HBlock* selector = block("Selector", 8);
        second->addNode(selector);

        QCOMPARE(root.findNode(7), gain);
        // Searching by number alone looks at leaves such as the block. A chassis is reached by its
        // number only when the category is given as well, as in the line after next.
        QCOMPARE(root.findNode(3), nullptr); // composites do not test themselves by id
        QCOMPARE(root.findNode(QStringLiteral("Chassis"), 4), second);
        QCOMPARE(root.findNode(HBlock::tr("Blocks"), "id", "g7"), gain);
        // Without a category the field search does not match the chassis itself either. The
        // three-argument form in the next line finds it.
        QCOMPARE(root.findNode(QStringLiteral("label"), QStringLiteral("QDX-40")), nullptr);
        QCOMPARE(root.findNode(QStringLiteral("Chassis"), QStringLiteral("label"), QStringLiteral("QDX-40")), second);
        // With nothing but a category the first match in tree order is returned.
        QCOMPARE(root.findNode(QStringLiteral("Chassis")), first);

        QVERIFY(root.getNodeList("Chassis", &list));
        QCOMPARE(list, (QList<HNode*>{ first, second }));
        // A chassis answers "Chassis" with itself only, other categories with its children.
        list = { &root };
        // The root put into the list beforehand is still there afterwards, so for its own category
        // a chassis appends: root plus itself makes two.
        QVERIFY(first->getNodeList("Chassis", &list));
        QCOMPARE(list.size(), 2);
        // For any other category the list is started afresh: the two entries from before are gone
        // and the block alone remains.
        QVERIFY(first->getNodeList(HBlock::tr("Blocks"), &list));
        QCOMPARE(list, (QList<HNode*>{ gain }));

        // Blocks of every chassis are listed, not only the last chassis' ones.
        QVERIFY(root.getNodeList(HBlock::tr("Blocks"), &list));
        QCOMPARE(list, (QList<HNode*>{ gain, selector }));

        // A room-combining group between blocks does not drop the earlier ones.
        first->addNode(new HRCGroup);
        HBlock* later = block("Gain", 9);
        first->addNode(later);
        QVERIFY(first->getExpandedNodeList(HBlock::tr("Blocks"), &list));
        QCOMPARE(list, (QList<HNode*>{ gain, later }));

        // A node can be removed only by its direct parent. The root refuses its grandchild with
        // false and keeps both chassis.
        QVERIFY(!root.remove(gain)); // a grandchild
        QCOMPARE(root.getCount(), 2);
    }

    void attachAndReorder()
    {
        HRoot root;
        HChassis* parent = chassis("QDX-20");
        root.addNode(parent);
        HBlock* p = block("Gain", 1);
        HBlock* q = block("Gain", 2);
        HBlock* r = block("Gain", 3);
        parent->addNode(p);
        parent->addNode(q);
        parent->addNode(r);
        QCOMPARE(p->getParent(), parent);
        // Attaching hands the parent's protocol to the child, so a node has one without further
        // setup.
        QCOMPARE(p->getProtocol(), parent->getProtocol());

        // Moves the given child to the end: p, q, r becomes q, r, p. Repeating it changes nothing,
        // and a node that is not a child leaves the order alone, which is why q is first below.
        parent->reorderNodeList(p);
        QCOMPARE(parent->getNode(2), p);
        parent->reorderNodeList(p);
        QCOMPARE(parent->getNode(2), p);
        HBlock stranger;
        parent->reorderNodeList(&stranger);
        QCOMPARE(parent->getNode(0), q);
        // An index below zero or past the end gives null, so callers can probe without checking
        // the count first.
        QCOMPARE(parent->getNode(-1), nullptr);
        QCOMPARE(parent->getNode(3), nullptr);

        PProtocol protocol;
        PProtocol* own = parent->getProtocol();
        // Setting a protocol on a chassis passes it to the children and leaves the chassis' own
        // one in place. The two can therefore differ until a child is completed.
        parent->setProtocol(&protocol);
        QCOMPARE(q->getProtocol(), &protocol);
        QCOMPARE(parent->getProtocol(), own);
        QVERIFY(q->completeNode()); // a block takes its parent's protocol
        QCOMPARE(q->getProtocol(), own);

        // Attaching the same child twice would delete it twice.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already a child"));
        parent->addNode(q);
        QCOMPARE(parent->getCount(), 3);

        // Removing a direct child gives true, clears its parent and hands ownership back, so it
        // has to be deleted by hand here.
        QVERIFY(parent->remove(q));
        QVERIFY(!q->getParent());
        delete q;
    }

    void referenceMarks()
    {
        HRoot root;
        HChassis* parent = chassis("QDX-20");
        root.addNode(parent);
        HBlock* gain = block("Gain");
        parent->addNode(gain);
        for (HNode* node : QList<HNode*>{ &root, parent, gain })
            node->setFlag(HNode::NodeReferenced);
        // With true as the argument the root keeps its own mark, while the chassis and the leaf
        // below it lose theirs.
        root.markAllNodesUnreferenced(true);
        QVERIFY(root.getFlag(HNode::NodeReferenced));
        QVERIFY(!parent->getFlag(HNode::NodeReferenced));
        QVERIFY(!gain->getFlag(HNode::NodeReferenced));
    }

    void meteredNodesAndMainChassis()
    {
        HRoot root;
        HChassis* amp = chassis("KVEX330");
        HChassis* main = chassis("QDX-20 (Main)");
        root.addNode(amp);
        root.addNode(main);
        HNode* meter = block("Gain");
        amp->addNode(meter);
        // This list holds plain pointers to nodes that the chassis also has as children. A pruned
        // node therefore has to leave the list as well, or the list would keep a dead pointer.
        amp->getMeteredNodeList()->append(meter);
        meter->setMainChassis(main);
        QCOMPARE(meter->getMainChassis(), main);

        HBlock* other = block("Gain");
        amp->addNode(other);
        // Marking one leaf under each chassis keeps both chassis through the pruning below, so
        // that the meter node is the single one to go.
        other->setInPanel(true);
        other->setMainChassis(main);
        main->addNode(block("Gain"));
        main->getNode(0)->setInPanel(true);
        // The meter node is not on any panel: it goes, and leaves the chassis' list.
        QVERIFY(!root.removeInPanel(false));
        QCOMPARE(amp->getCount(), 1);
        QVERIFY(amp->getMeteredNodeList()->isEmpty());

        // Here the chassis is taken out and deleted by the caller, and the leaf that referred to
        // it must then answer null. In pruneEmptyNodes the root keeps such a chassis alive
        // instead, and the reference stays valid.
        QVERIFY(root.remove(main));
        delete main;
        QCOMPARE(other->getMainChassis(), nullptr);
    }

    // The detail column depends on the class: platform and serial port for a chassis, direction
    // number and card name for an audio card. For the other classes it is not compared.
    void factory_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("cardType");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("detail");

        for (const char* name : { "QDX", "TarselQdx", "Pelmet", "Qdc50", "Qdc5AEC", "Qdc70c" })
            QTest::newRow(name) << name << "" << "HChassis" << "QDX 10055";
        QTest::newRow("Ostra") << "Ostra" << "" << "HChassis" << "VRA60 49494";
        // These receiving types get direction 1 and the sending types in the next loop get 2. The
        // card name is cut for the latter: "VOIP-2" becomes "VOIP".
        for (const char* name : { "Input", "PstnRx", "VoipRx", "UsbRx" })
            QTest::newRow(name) << name << "USB" << "HAudioIO" << "1 USB";
        for (const char* name : { "Output", "PstnTx", "VoipTx", "UsbTx" })
            QTest::newRow(name) << name << "VOIP-2" << "HAudioIO" << "2 VOIP";
        // The trailing space is the separator that factory writes before an empty card name.
        QTest::newRow("Input, no card type") << "Input" << "" << "HAudioIO" << "1 ";
        QTest::newRow("QDXLinkTx") << "QDXLinkTx" << "" << "HQDXLink" << "3 ";
        QTest::newRow("Torvane") << "Torvane" << "" << "HQDXLink" << "3 ";
        // The card type is kept whole here, so "VOIP-x" is not shortened as it is for the plain
        // audio types above.
        QTest::newRow("DanteRx") << "DanteRx" << "VOIP-x" << "HDante" << "1 VOIP-x";
        QTest::newRow("DanteTx") << "DanteTx" << "D" << "HDante" << "2 D";
        // These type names yield no node at all, which an empty class name stands for. Callers of
        // the factory have to expect null. The prefix keeps the row for the empty name readable.
        for (const char* name : { "", "Mobrel", "Serialin", "Serialout", "GPO", "GPI", "DeviceNode" })
            QTest::newRow(qPrintable(QStringLiteral("null ") + name)) << name << "" << "" << "";
        QTest::newRow("Group") << "Group" << "" << "HGroup" << "";
        QTest::newRow("RCGroup") << "RCGroup" << "" << "HRCGroup" << "";
        QTest::newRow("RCRoom") << "RCRoom" << "" << "HRCRoom" << "";
        QTest::newRow("ParameterSet") << "ParameterSet" << "" << "HParameterSet" << "";
        QTest::newRow("PanelList") << "PanelList" << "" << "HParameterSetList" << "";
        // Names are matched exactly, including case and trailing spaces: "input" and "Input " are
        // not "Input". Any name in this loop falls through to a plain block, not to null.
        for (const char* name : { "group", "input", "Input ", "QDXLinkRx", "GPI2", "Gain", "ostra" })
            QTest::newRow(qPrintable(QStringLiteral("block ") + name)) << name << "" << "HBlock" << "";
    }

    void factory()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, cardType);
        QFETCH(QString, className);
        QFETCH(QString, detail);
        // The new node has no parent, so the test owns it until the end of the row.
        std::unique_ptr<HNode> node(HNodeFactory().getNode(typeName, cardType));
        if (className.isEmpty()) {
            QVERIFY(!node);
            return;
        }
        QVERIFY(node);
        QCOMPARE(QString::fromLatin1(node->metaObject()->className()), className);
        if (auto* device = qobject_cast<HChassis*>(node.get())) {
            QCOMPARE(device->getPlatform() + " " + device->getSerialPort(), detail);
            QVERIFY(device->isChassis());
        } else if (auto* card = qobject_cast<HAudioIO*>(node.get())) {
            QCOMPARE(QString::number(card->getIoType()) + " " + card->getCardName(), detail);
        }
        // A node from the factory counts as empty until clearEmpty is called on it. If it stays
        // that way, removeEmptyNodes prunes it as a leaf.
        QVERIFY(node->getEmpty());
    }

    void backgroundMusicSources_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QStringList>("expected");
        const QString labels = "leftLabelList=In1,In2,Aux1,Aux2";
        // The list holds inputs first, then music sources. inputCount=2 skips In1 and In2,
        // bgmCount=2 takes the next two, and "None" is put in front.
        QTest::newRow("two sources") << QStringList{ labels, "inputCount=2", "bgmCount=2" } << QStringList{ "None", "Aux1", "Aux2" };
        QTest::newRow("none") << QStringList{ labels, "inputCount=2", "bgmCount=0" } << QStringList{ "None" };
        // Asking for three when two are left after the inputs gives just those two, without empty
        // entries.
        QTest::newRow("more than listed") << QStringList{ labels, "inputCount=2", "bgmCount=3" } << QStringList{ "None", "Aux1", "Aux2" };
        // The choice is made when bgmCount is read. A list that arrives later is neither cut nor
        // given a "None", so all four names come back.
        QTest::newRow("count before list") << QStringList{ "bgmCount=2", labels } << QStringList{ "In1", "In2", "Aux1", "Aux2" };
        QTest::newRow("count before anything") << QStringList{ "bgmCount=2" } << QStringList{};
    }

    void backgroundMusicSources()
    {
        QFETCH(QStringList, properties);
        QFETCH(QStringList, expected);
        HBlock node;
        applyProperties(&node, properties);
        QList<QString> sources;
        // The call reports success even when the list comes out empty, so the result says nothing
        // about the number of sources.
        QVERIFY(node.getBGMSourceList(sources));
        QCOMPARE(QStringList(sources), expected);
        // The presence of the property makes a node a music source node, not its value: bgmCount=0
        // counts as well.
        QCOMPARE(node.getIsBGMSourceNode(), properties.join(",").contains("bgmCount"));
    }

    void blockItemList()
    {
        HBlock node;
        applyProperties(&node, { "name1=Mic", "inLchName2=PC", "title=Selector" });
        // Each name is followed by a comma, the last one included, so splitting this text gives
        // one empty entry at the end. Names from both property spellings go into the same list in
        // reading order.
        QCOMPARE(node.getItemList(), QStringLiteral("Mic,PC,"));
        QCOMPARE(node.getTitle(), QStringLiteral("Selector")); // the base reads every property too
    }

    void canCombine_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        // Braces hold pairs, joined by either sign, and the result is the partner of the asking
        // room. For room 3 the pair 1+3 gives 1 and 3|4 gives 4.
        QTest::newRow("pairs") << 3 << "{1+3}{3|4}" << QList<int>{ 1, 4 };
        // With a bracketed list behind the pairs just the 1 is left: neither the 4 from the second
        // pair nor the listed 5 is taken.
        QTest::newRow("pairs and stray list") << 3 << "{1+3}{3|4}[5]" << QList<int>{ 1 };
        // A bracketed list is taken as it stands. The room itself need not be in it.
        QTest::newRow("list") << 9 << "[5,6]" << QList<int>{ 5, 6 };
        // The pair 4+5 does not contain room 1 and adds nothing, which leaves 2 and 3.
        QTest::newRow("three pairs") << 1 << "{1+2}{1|3}{4+5}" << QList<int>{ 2, 3 };
        QTest::newRow("not numbers") << 1 << "{a+b}" << QList<int>{};
        QTest::newRow("list with one item") << 2 << "[7]" << QList<int>{ 7 };
        QTest::newRow("empty") << 2 << "" << QList<int>{};
    }

    void canCombine()
    {
        QFETCH(int, room);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        HBlock router;
        // The title comes first because the room properties are read according to it, as in the
        // other property tests.
        applyProperties(&router, { "title=Conference Room Router", "roomNumber=" + QString::number(room),
                                   "roomCombine=" + text });
        QList<int> rooms;
        router.getCanCombineList(rooms);
        QCOMPARE(rooms, expected);
    }

    void roomState()
    {
        HRoot root;
        HChassis* main = chassis("QDX-20 (Main)");
        root.addNode(main);
        HBlock* router = block("Conference Room Router", 31);
        // The title was already read inside block, so these room properties find the router title
        // in place.
        applyProperties(router, { "label=Hall", "roomNumber=1", "rcGroupNumber=2", "roomCombine=[2]", "roomName=East" });
        HBlock* combiner = block("Standard Room Combiner", 32);
        applyProperties(combiner, { "label=Wing", "roomNumber=2", "rcGroupNumber=2", "roomName=West" });
        main->addNode(router);
        main->addNode(combiner);
        main->gatherRCGroupInfo(router);
        main->gatherRCGroupInfo(combiner);
        // A block without room properties may be passed as well. The room checks that follow still
        // have to hold after it.
        HBlock gain;
        main->gatherRCGroupInfo(&gain);
        HRCGroupInfo* state = main->getRCGroupInfo();
        const RoomInfo* east = state->getRoomInfo(2, 1);
        const RoomInfo* west = state->getRoomInfo(2, 2);
        QVERIFY(east && west);
        // The room's name is made of the block's label and its room name with a hyphen between
        // them.
        QCOMPARE(east->getName(), QStringLiteral("Hall-East"));
        QCOMPARE(east->getRoomType(), HRCGroupInfo::RouterRoom);
        QCOMPARE(east->getCanCombineList(), QList<int>{ 2 });
        QCOMPARE(east->getNodeID(), 31);
        QCOMPARE(west->getRoomType(), HRCGroupInfo::CombinerRoom);
        QVERIFY(state->getRCGroup(2));
        // Both blocks name group 2, so the group is shared and lists both room numbers.
        QCOMPARE(state->getRCGroup(2)->getRoomList(), (QList<int>{ 1, 2 }));

        HChassis* other = chassis("QDX-40");
        root.addNode(other);
        // Carries group 2 over to a chassis that has no room blocks of its own. Both rooms can
        // then be looked up there.
        root.consolidateRCGroupInfo(other, "2");
        QVERIFY(other->getRCGroupInfo()->getRoomInfo(2, 1) && other->getRCGroupInfo()->getRoomInfo(2, 2));
        // Clearing empties the state object but does not replace it: the pointer fetched earlier
        // is used again and now finds neither room nor group. Pointers to single rooms should be
        // fetched anew after this.
        main->clearRCGroupInfo();
        QVERIFY(!state->getRoomInfo(2, 1) && !state->getRCGroup(2));
    }

    void blockKinds_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<bool>("kept");
        // "Gain" must match in full, so "Gain 2" in the next row is dropped, and so is lower-case
        // "gain" further down. Titles such as "RAZ 16" or "Logic Input 3" may carry a number.
        QTest::newRow("Gain") << QStringList{ "title=Gain" } << true;
        QTest::newRow("Gain 2") << QStringList{ "title=Gain 2" } << false;
        QTest::newRow("Selector") << QStringList{ "title=Selector" } << true;
        QTest::newRow("RAZ") << QStringList{ "title=RAZ 16" } << true;
        QTest::newRow("router") << QStringList{ "title=Conference Room Router" } << true;
        QTest::newRow("GP combiner") << QStringList{ "title=General Purpose Room Combiner" } << true;
        QTest::newRow("standard combiner") << QStringList{ "title=Standard Room Combiner" } << true;
        // For "Logic" the title is not enough. The script decides: the toggle script keeps the
        // block, the latch script in the next row does not.
        QTest::newRow("toggle logic") << QStringList{ "title=Logic", "scriptFile=lib/toggleff.js" } << true;
        QTest::newRow("other logic") << QStringList{ "title=Logic", "scriptFile=lib/latch.js" } << false;
        QTest::newRow("logic input") << QStringList{ "title=Logic Input 3" } << true;
        QTest::newRow("virtual GPO") << QStringList{ "title=Virtual GPO 1" } << true;
        QTest::newRow("loudspeaker") << QStringList{ "title=VRA60 Zone" } << true;
        QTest::newRow("Tone EQ") << QStringList{ "title=Tone EQ" } << true;
        QTest::newRow("ToneEQ") << QStringList{ "title=ToneEQ" } << true;
        QTest::newRow("lower case") << QStringList{ "title=gain" } << false;
        QTest::newRow("no title") << QStringList{} << false;
    }

    void blockKinds()
    {
        QFETCH(QStringList, properties);
        QFETCH(bool, kept);
        HBlock node;
        applyProperties(&node, properties);
        // completeNode returns whether the block is to be kept. The category in the next line is
        // the same either way.
        QCOMPARE(node.completeNode(), kept);
        QCOMPARE(node.getCategory(), HBlock::tr("Blocks"));
    }

    void groupTypeNumber_data()
    {
        QTest::addColumn<QString>("groupType");
        QTest::addColumn<QString>("typeNum");
        QTest::newRow("Level") << "Level" << "0";
        // Must be matched as a whole, because it contains the texts of two other types: taking it
        // for "Level" or "Mute" would give 0 or 2.
        QTest::newRow("Level + Mute") << "Level + Mute" << "1";
        QTest::newRow("Mute") << "Mute" << "2";
        QTest::newRow("Selector") << "Selector" << "3";
        QTest::newRow("other") << "Fader" << "9";
    }

    void groupTypeNumber()
    {
        QFETCH(QString, groupType);
        QFETCH(QString, typeNum);
        HGroup group;
        // Set beforehand to a value that no known type uses. The "other" row expects 9 back, so an
        // unknown group type leaves the number untouched.
        group.setTypeNum("9");
        applyProperties(&group, { "groupType=" + groupType, "title=Group" });
        QVERIFY(group.completeNode());
        QCOMPARE(group.getTypeNum(), typeNum);
        QCOMPARE(group.getGroupType(), groupType);
        QCOMPARE(group.getPlatform(), QStringLiteral("Veltrane"));
    }

    void selectorGroup()
    {
        HRoot root;
        HGroup* group = groupUnderMain(root, "Selector");
        HNode* main = group->getParent();
        QCOMPARE(group->selectChassis(main, nullptr), main);

        const auto assign = [group](const QList<QPair<QString, QString>>& pairs) {
            group->processAssignment(attributes(pairs), false);
        };
        // The first assignment fixes the target of the group at 12, and its value becomes the
        // first label.
        assign({ { "targetID", "12" }, { "targetProp", "name1" }, { "targetValue", "Mic" } });
        // A selector range adds one label in angle brackets per step from minimum to maximum, both
        // included: 1 to 3 by 1 gives three.
        assign({ { "targetID", "12" }, { "targetProp", "selector" }, { "targetMin", "1" }, { "targetMax", "3" },
                 { "targetStep", "1" } });
        // An assignment for another target is ignored in full: the target stays 12 and its label
        // is not added.
        assign({ { "targetID", "14" }, { "targetProp", "name2" }, { "targetValue", "Other" } });
        QCOMPARE(group->getTargetID(), 12);
        QCOMPARE(group->getLabelList(), (QStringList{ "Mic", "<1>", "<2>", "<3>" }));
        // Member IDs are gathered under an amplifier chassis, as amplifierGroupMembers shows.
        // Under this chassis the list stays empty.
        QVERIFY(group->getKvexGroupMemberIdList().isEmpty());

        // Bounds that are not numbers add nothing.
        assign({ { "targetID", "12" }, { "targetProp", "selector" }, { "targetMin", "a" }, { "targetMax", "3" },
                 { "targetStep", "1" } });
        QCOMPARE(group->getLabelList().size(), 4);
    }

    void selectorGroupBounds_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("labels");
        // A step of zero or less would never reach the upper bound, so such a range adds no labels
        // and logs a warning.
        QTest::newRow("zero step") << "1" << "3" << "0" << 0;
        QTest::newRow("negative step") << "1" << "3" << "-1" << 0;
        // The first label is 2147483645 and adding 2 gives 2147483647, the second. One more step
        // would overflow a 32-bit int, so the loop has to end before adding again.
        QTest::newRow("near the top of int") << "2147483645" << "2147483647" << "2" << 2;
        // The range would need over two billion labels. It is cut at the limit and a warning is
        // logged.
        QTest::newRow("huge range") << "0" << "2147483647" << "1" << int(HGroup::MaxSelectorLabels);
        // A lower bound above the upper one gives no labels. No warning is announced for it below,
        // unlike the bad steps.
        QTest::newRow("empty range") << "5" << "1" << "1" << 0;
    }

    void selectorGroupBounds()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QString, step);
        QFETCH(int, labels);
        HRoot root;
        HGroup* group = groupUnderMain(root, "Selector");
        if (step.toInt() < 1)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no labels added"));
        if (labels == HGroup::MaxSelectorLabels)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped at"));
        group->processAssignment(attributes({ { "targetID", "5" }, { "targetProp", "selector" }, { "targetMin", low },
                                              { "targetMax", high }, { "targetStep", step } }),
                                 false);
        QCOMPARE(group->getLabelList().size(), labels);
    }

    void amplifierGroupMembers()
    {
        HRoot root;
        HGroup* group = groupUnderMain(root, "Level", "KVEX330");
        // The repeated 5 is stored once, so the list keeps the order of first appearance without
        // duplicates.
        for (const char* id : { "5", "5", "6" })
            group->processAssignment(attributes({ { "targetID", id } }), false);
        QCOMPARE(group->getKvexGroupMemberIdList(), (QList<int>{ 5, 6 }));

        HGroup orphan;
        // A single call logs both messages when the group has no chassis, and the test fails if
        // either is missing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No chassis node found"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No chassis for HGroup found."));
        orphan.processAssignment(attributes({ { "targetID", "5" } }), false);
    }

    void groupReload()
    {
        HRoot root;
        HChassis* main = chassis("QDX-20 (Main)");
        root.addNode(main);
        const auto makeGroup = [](const QString& label, int id) {
            auto* group = new HGroup;
            applyProperties(group, { "title=Group", "label=" + label, "nodeID=" + QString::number(id) });
            return group;
        };
        // Both groups have node ID 0 and the same title, so the label is the one thing that tells
        // them apart.
        HGroup* a = makeGroup("A", 0);
        HGroup* b = makeGroup("B", 0);
        main->addNode(a);
        main->addNode(b);
        // Stands for a group read again on reload. It is not in the tree, so the test owns it, and
        // the search must return the existing B. Without a root the answer is null.
        std::unique_ptr<HGroup> parsed(makeGroup("B", 0));
        QCOMPARE(parsed->isNodeAlreadyPresent(&root), b);
        QCOMPARE(parsed->isNodeAlreadyPresent(nullptr), nullptr);
    }

    void echoCanceller()
    {
        HEchoCanel node;
        applyProperties(&node, { "title=AEC" });
        // Completing the node replaces whatever title was read, here "AEC", with a fixed one.
        QVERIFY(node.completeNode());
        QCOMPARE(node.getTitle(), QStringLiteral("EchoCancel"));
        QCOMPARE(node.getTypeNum(), QStringLiteral("0"));
        QCOMPARE(node.getCategory(), HEchoCanel::tr("Echo Cancellation"));
    }

    void parameterSets()
    {
        HRoot root;
        HChassis* main = chassis("QDX-20 (Main)");
        root.addNode(main);
        const auto makeSet = [main](const QString& id, const QString& label) {
            auto* set = new HParameterSet;
            applyProperties(set, { "title=P.Set 1", "label=" + label });
            set->setID(id);
            main->addNode(set);
            return set;
        };
        HParameterSet* four = makeSet("4", "Morning");
        // Completing a set changes its title from "P.Set 1" to "PSet1". The title is used in the
        // template path below, so this has to come first.
        QVERIFY(four->completeNode());
        QVERIFY(makeSet("9", "Evening")->completeNode());
        QCOMPARE(four->getTitle(), QStringLiteral("PSet1"));
        QCOMPARE(four->getTypeNum(), QStringLiteral("0"));
        QCOMPARE(four->getPlatform(), QStringLiteral("Veltrane"));
        // A path exists only for a name that matches a listed parameter. The same call succeeds
        // after the loop below has added "Morning".
        QCOMPARE(four->getPath("Morning"), QString()); // no parameters listed
        for (const char* text : { "Morning", "Select" }) {
            auto* parameter = new CParameter;
            parameter->setText(text);
            four->getParameterList().append(parameter); // owned by the node
        }
        QCOMPARE(four->getPath("Morning"), QStringLiteral(":/data/Veltrane/PSet1_0.xml"));
        // "Select" leads to a different template from the other listed name. The title is checked
        // again afterwards because asking for this path must not change it.
        QCOMPARE(four->getPath("Select"), QStringLiteral(":/data/Veltrane/ParamList_0.xml"));
        QCOMPARE(four->getTitle(), QStringLiteral("PSet1"));
        QCOMPARE(four->getPath("Other"), QString());
        QString filter = "Set";
        four->adjustFilter(filter);
        QVERIFY(filter.isEmpty());

        auto* list = new HParameterSetList;
        main->addNode(list);
        // No set with ID 7 exists. The list is attached and the sets are in the tree before this
        // loop, since the names are looked up when an ID is added.
        for (const char* id : { "4", "7", "9" })
            list->addParameterSet(id);
        QList<QString> names;
        QList<int> ids;
        QVERIFY(list->getItemandIndexLists(names, ids));
        // IDs are kept even when no set was found, names are not: three IDs come with two names.
        // The two lists can thus differ in length.
        QCOMPARE(ids, (QList<int>{ 4, 7, 9 }));
        QCOMPARE(QStringList(names), (QStringList{ "Morning", "Evening" }));
        QCOMPARE(list->selectChassis(main, nullptr), main);
        QCOMPARE(list->getCategory(), HParameterSetList::tr("ParameterSetLists"));

        // A set that arrives after the list's assignment is not named.
        HParameterSetList orphanList;
        orphanList.addParameterSet("4");
        // Names still holds two entries from the call before, so finding it empty also shows that
        // the call clears the lists it is given.
        QCOMPARE(orphanList.getItemandIndexLists(names, ids), true);
        QVERIFY(names.isEmpty());

        // On a reload, sets without a node id are recognised by their label.
        std::unique_ptr<HParameterSet> parsed(new HParameterSet);
        // Uses the title in its completed form, since the set in the tree was already renamed by
        // completeNode.
        applyProperties(parsed.get(), { "title=PSet1", "label=Morning" });
        QCOMPARE(parsed->isNodeAlreadyPresent(&root), four);
    }

    void roomCombiningNodes()
    {
        HRoot root;
        HChassis* main = chassis("QDX-20 (Main)");
        root.addNode(main);
        auto* group = new HRCGroup;
        main->addNode(group);
        auto* room = new HRCRoom;
        group->addNode(room);
        QCOMPARE(group->getCategory(), HRCGroup::tr("RCGroups"));
        QCOMPARE(room->getCategory(), HRCRoom::tr("RCRooms"));
        QCOMPARE(group->getTypeNum(), QStringLiteral("0"));
        QCOMPARE(room->getPlatform(), QStringLiteral("Veltrane"));
        QVERIFY(!room->isQueryActive());
        // The room takes the number for its query from the group above it, so the ID must be set
        // before the message is asked for.
        group->setID(QStringLiteral("2"));
        // Asking for the message has a side effect: the query counts as active from then on, while
        // it was inactive just before.
        QCOMPARE(room->getQueryMessage(), QStringLiteral("GRC 2\r"));
        QVERIFY(room->isQueryActive());
        QCOMPARE(group->selectChassis(main, nullptr), main);
    }

    void phoneNamesStayUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reverse");
        QTest::newRow("phone") << "Phone3 Level" << false;
        QTest::newRow("reverse plain") << "Front Desk Level" << true;
        // The nested repeats here and the unclosed bracket in the next row have a meaning in
        // regular expressions. The text must come back unchanged whatever it would mean as a
        // pattern.
        QTest::newRow("reverse pattern characters") << "(((a+)+)+ Level" << true;
        QTest::newRow("reverse broken pattern") << "[Lobby Level" << true;
    }

    void phoneNamesStayUnchanged()
    {
        QFETCH(QString, text);
        QFETCH(bool, reverse);
        HNode node;
        QString copy = text;
        // The base node reports false and leaves the text alone in both directions. The copy is
        // needed because the argument is passed by reference.
        QVERIFY(!node.replacePhoneName(copy, reverse));
        QCOMPARE(copy, text);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included below it.
VLR_TEST_MAIN(TestHardwareNode)
#include "tst_hardware_node.moc"
