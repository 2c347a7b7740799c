// The device-tree view model built from hand-written templates: node rows, parameter rows and whole-template
// rows per node kind, the categories of each chassis, the order of the top rows; and the parameter lists read
// from templates.

#include "CParameter.h"
#include "HAudioIO.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HDante.h"
#include "HEchoCanel.h"
#include "HGroup.h"
#include "HQDXLink.h"
#include "HRCGroup.h"
#include "HRCRoom.h"
#include "HRoot.h"
#include "HardwareFixtures.h"
#include "TestSupport.h"
#include "XParameterHandler.h"

#include <QIcon>
#include <QStandardItemModel>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

using namespace HardwareFixtures;

namespace {

// Base names of the pictures under :/images/ that iconName tries in this order. An icon that is
// missing here is reported as "unknown-icon", so a new parameter icon must be added to the list.
const QStringList kIconNames = {"CompletePanel", "ButtonIcon",   "DropListIcon", "SliderIcon", "ParameterSetIcon",
                                "Dialer",        "AddLabel",     "polygon",      "AddCSC",     "meterBlack"};

// The icon's picture named after the image it was made from.
QString iconName(const QIcon& icon)
{
    if (icon.isNull())
        return QString();
    // Both pictures are brought to the same pixel format, then compared at the single point (8,
    // 8). This works only while the listed pictures differ at that point; if two agree there, the
    // earlier name in the list is returned.
    const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const QString& name : kIconNames) {
        const QImage image = QImage(":/images/" + name + ".png").convertToFormat(QImage::Format_ARGB32);
        if (!image.isNull() && image.pixel(8, 8) == shown.pixel(8, 8))
            return name;
    }
    // Kept apart from the empty string, which means that the row has no icon at all, so an
    // unexpected picture shows up in the comparison.
    return "unknown-icon";
}

// One line per row: indentation, text, {flags}, @ the node the row refers to, the icon.
void dump(const QStandardItem* item, int depth, const QMap<HNode*, QString>& names, QStringList& out)
{
    // Two blanks per level, then the text and the item flags as a number. A parameter row one
    // level down reads "  Gain {1077} @node SliderIcon".
    QString line = QString(depth * 2, ' ') + item->text() + " {" + QString::number(int(item->flags())) + "}";
    // Plain headings refer to no node and get no "@". A node that is not in names is written as
    // "?", so a row that points to an unexpected node cannot pass unnoticed.
    if (HNode* node = HNode::nodeOfItem(item))
        line += " @" + names.value(node, "?");
    const QString icon = iconName(item->icon());
    if (!icon.isEmpty())
        line += " " + icon;
    out << line;
    // Goes depth first in row order, and child(r) looks at column 0, so further columns would not
    // appear in the dump.
    for (int r = 0; r < item->rowCount(); ++r)
        dump(item->child(r), depth + 1, names, out);
}

// Leaves out the parent's own row, so its children stand at depth 0. A null parent gives an empty
// list.
QStringList dumpChildren(const QStandardItem* parent, const QMap<HNode*, QString>& names)
{
    QStringList out;
    for (int r = 0; parent && r < parent->rowCount(); ++r)
        dump(parent->child(r), 0, names, out);
    return out;
}

// The node has no parent yet; callers hand it to HRoot::addNode. Properties are "name=value"
// strings, as in "title=QDX-20".
HChassis* chassis(const QStringList& properties)
{
    auto* made = new HChassis;
    applyProperties(made, properties);
    return made;
}

// "block:<type number>", "output:<card>", "link", "dante".
HNode* makeNode(const QString& kind)
{
    // mid(6) drops the six characters of "block:", so "block:5" gives type number 5. For "output:"
    // below the prefix is seven characters long, and "output:4x4 Mic/Line" leaves "4x4 Mic/Line"
    // as the card.
    if (kind.startsWith("block:")) {
        auto* block = new HBlock;
        block->setTypeNum(kind.mid(6));
        return block;
    }
    if (kind.startsWith("output:"))
        return new HAudioIO(kind.mid(7), HAudioIO::output);
    if (kind == "link")
        return new HQDXLink;
    if (kind == "dante")
        return new HDante("Dante 64In64Out", HAudioIO::input);
    // An unknown kind gives null, which nodeRows checks before it adds the node to the chassis.
    return nullptr;
}

const QStringList kQdx20 = {"title=QDX-20", "label=Main", "deviceType=QDX-20", "nodeID=1"};
const QStringList kQdx11 = {"title=QDX-11 II", "label=Small", "deviceType=QDX-11 II", "nodeID=2"};
const QStringList kTrvA1 = {"title=TRV-A1", "label=Amp", "deviceType=TRV-A1", "nodeID=3"};

// Expected dump line of a parameter row. The flags 1077 are Qt's selectable 1, drag enabled 4,
// user checkable 16 and enabled 32, plus 1024, which is not one of Qt's own flags. With an empty
// icon the line ends after "@node".
QString param(const QString& text, const QString& icon, int depth = 1)
{
    return QString(depth * 2, ' ') + text + " {1077} @node" + (icon.isEmpty() ? "" : " " + icon);
}

// Expected dump line of a heading. 49 is selectable 1, user checkable 16 and enabled 32, so unlike
// a parameter row a heading cannot be dragged; it also has no node and no icon.
QString group(const QString& text, int depth = 1)
{
    return QString(depth * 2, ' ') + text + " {49}";
}

} // namespace

class TestDeviceTreeModel : public QObject
{
    Q_OBJECT

private slots:
    // --- parameter lists -------------------------------------------------------------------------------
    void parameterList_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // When false, the handler is never given a list to fill.
        QTest::addColumn<bool>("withList");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QStringList>("expected");

        // Wraps the entries in a well-formed document; the rows below put their own entries
        // between head and tail.
        const QByteArray head = "<?xml version=\"1.0\"?><VLD><Parameters>";
        const QByteArray tail = "</Parameters></VLD>";
        QTest::newRow("empty Parameters") << head + tail << true << true << QStringList();
        QTest::newRow("two entries in order")
            << head + "<parameter><text>Level</text><type>Slider</type></parameter>"
                      "<parameter><text>Mute</text><type>Button</type></parameter>" + tail
            << true << true << QStringList{"Level|Slider", "Mute|Button"};
        // Blanks at both ends go, and the run of blank, line break, tab and blank inside becomes
        // one blank, so the text reads "Room Level".
        QTest::newRow("blanks trimmed and collapsed")
            << head + "<parameter><text>  Room \n\t Level  </text><type> Slider </type></parameter>" + tail << true
            << true << QStringList{"Room Level|Slider"};
        QTest::newRow("other leaves ignored")
            << head + "<parameter><label>Lbl</label><text>Level</text><type>Slider</type></parameter>" + tail
            << true << true << QStringList{"Level|Slider"};
        // Characters placed directly in the parameter element, before or between its leaves, must
        // not leak into the text or the type.
        QTest::newRow("text directly inside ignored")
            << head + "<parameter>stray<text>Gate</text>words<type>Button</type></parameter>" + tail << true
            << true << QStringList{"Gate|Button"};
        // The entry is stored when its element closes, whichever leaves it had. A missing leaf
        // stays an empty half beside the "|".
        QTest::newRow("missing type") << head + "<parameter><text>Mute</text></parameter>" + tail << true << true
                                      << QStringList{"Mute|"};
        QTest::newRow("missing text") << head + "<parameter><type>Button</type></parameter>" + tail << true << true
                                      << QStringList{"|Button"};
        QTest::newRow("any parent")
            << QByteArray("<VLD><Other><parameter><text>A</text><type>Label</type></parameter></Other></VLD>")
            << true << true << QStringList{"A|Label"};
        // The unfinished outer entry is freed; only the inner one is complete.
        QTest::newRow("nested parameter")
            << head + "<parameter><text>Outer</text><parameter><text>Inner</text><type>Button</type></parameter>"
                      "</parameter>" + tail
            << true << true << QStringList{"Inner|Button"};
        // The closing tag "tex" does not match "text", which is a fatal XML error. Entry A was
        // already closed and stays in the list, while B was still open and is dropped.
        QTest::newRow("fatal error keeps what came before")
            << head + "<parameter><text>A</text><type>Slider</type></parameter><parameter><text>B</tex>" + tail
            << true << false << QStringList{"A|Slider"};
        // Without a target the document still parses successfully, and the entry it describes
        // reaches no list.
        QTest::newRow("no target list")
            << head + "<parameter><text>Level</text><type>Slider</type></parameter>" + tail << false << true
            << QStringList();
    }

    void parameterList()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, withList);
        QFETCH(bool, parses);
        QFETCH(QStringList, expected);

        // Declared outside the inner block, so reader and handler are gone before the entries are
        // read. This shows that the entries outlive the handler and belong to the owner of the
        // list.
        QList<CParameter*> list;
        {
            QXmlSimpleReader reader;
            QXmlInputSource source;
            source.setData(xml);
            XParameterHandler handler;
            reader.setContentHandler(&handler);
            // The same object receives content and errors. Its error side writes the "Fatal error
            // on line" warning that the test expects for a broken document.
            reader.setErrorHandler(&handler);
            if (withList)
                handler.setParameterList(&list);
            // The expectation must be set before the parse. It also works the other way round: if
            // the warning does not come, Qt Test fails the test.
            if (!parses)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Fatal error on line"));
            QCOMPARE(reader.parse(&source), parses);
        }
        QStringList got;
        for (const CParameter* p : list)
            got << p->getText() + "|" + p->getType();
        // Deleted before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the entries behind.
        qDeleteAll(list);
        QCOMPARE(got, expected);
    }

    // Several types share a picture, for instance Slider and LevelButton. The match is case
    // sensitive, so "slider" finds nothing.
    void iconPath_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Button") << "Button" << ":/images/ButtonIcon.png";
        QTest::newRow("DropList") << "DropList" << ":/images/DropListIcon.png";
        QTest::newRow("Slider") << "Slider" << ":/images/SliderIcon.png";
        QTest::newRow("ParameterSet") << "ParameterSet" << ":/images/ParameterSetIcon.png";
        QTest::newRow("Dialer") << "Dialer" << ":/images/Dialer.png";
        QTest::newRow("Label") << "Label" << ":/images/AddLabel.png";
        QTest::newRow("RoomSelector") << "RoomSelector" << ":/images/polygon.png";
        QTest::newRow("ActiveRoomCombo") << "ActiveRoomCombo" << ":/images/AddLabel.png";
        QTest::newRow("ComboSelector") << "ComboSelector" << ":/images/AddCSC.png";
        QTest::newRow("LevelButton") << "LevelButton" << ":/images/SliderIcon.png";
        QTest::newRow("Meter") << "Meter" << ":/images/meterBlack.png";
        QTest::newRow("lower-case slider") << "slider" << "";
        QTest::newRow("empty") << "" << "";
    }

    void iconPath()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        CParameter parameter;
        parameter.process("parameter", "type", type);
        // A type without a picture is logged with its name and gives an empty path. The message is
        // expected just for those rows, since an expected message that never comes would fail the
        // others.
        if (icon.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Icon path for .*" + type + ".* not found$"));
        QCOMPARE(parameter.getIconPath(), icon);
        // A path beginning with ":/" points into the compiled resources, so this catches a picture
        // that was renamed or left out of them.
        if (!icon.isEmpty())
            QVERIFY2(QFile::exists(icon), qPrintable(icon));
    }

    // --- rows of one node -------------------------------------------------------------------------------
    void nodeRows_data()
    {
        QTest::addColumn<QStringList>("chassisProperties");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("category");
        // Expected value of the NodeInModel flag. It is separate from the rows, since a node can
        // count as in the model and still show none.
        QTest::addColumn<bool>("inModel");
        QTest::addColumn<QStringList>("expected");

        const QStringList analogIn = {"title=Analog In", "label=In 1", "nodeID=20"};
        // The six parameters keep their order in the template and lie directly under the node's
        // label. Polarity has no icon but still gets its row.
        QTest::newRow("six parameters") << kQdx20 << "block:6" << analogIn << "Blocks" << true
                                        << QStringList{group("In 1", 0),
                                                       param("Gain", "SliderIcon"),
                                                       param("Mute", "ButtonIcon"),
                                                       param("Source", "DropListIcon"),
                                                       param("Level", "meterBlack"),
                                                       param("Caption", "AddLabel"),
                                                       param("Polarity", "")};
        // A template that offers no single parameters is represented as a whole: one row with the
        // node's label again and the CompletePanel icon. Its flags 2101 differ from the 1077 of a
        // parameter row in having 2048 in place of 1024.
        const QStringList whole = {group("In 1", 0), "  In 1 {2101} @node CompletePanel"};
        QTest::newRow("template without parameters") << kQdx20 << "block:0" << analogIn << "Blocks" << true << whole;
        QTest::newRow("template that does not parse") << kQdx20 << "block:1" << analogIn << "Blocks" << true << whole;
        // With no template for the type there is not even a heading, and the node is not flagged
        // as in the model. An empty or unreadable template, as in the two rows above, still gives
        // the whole-template row.
        QTest::newRow("no template") << kQdx20 << "block:5" << analogIn << "Blocks" << false << QStringList();

        // The label "----" marks a channel that is not in use. It adds no rows, but the node still
        // counts as in the model.
        QTest::newRow("unused amplifier channel")
            << kTrvA1 << "output:4x4 Mic/Line" << QStringList{"title=Amp Output", "label=----"} << "Amp I/O" << true
            << QStringList();
        QTest::newRow("used amplifier channel")
            << kTrvA1 << "output:4x4 Mic/Line" << QStringList{"title=Amp Output", "label=Out 1"} << "Amp I/O"
            << true
            << QStringList{group("Out 1", 0), param("Amp Level", "SliderIcon"), param("Amp Mute", "ButtonIcon")};

        // Parameters are gathered under the first word of their text: "Low Gain" and "Low Freq" go
        // under "Low". This adds a level, hence depth 2 for the parameters.
        QTest::newRow("tone equaliser")
            << kQdx20 << "block:0" << QStringList{"title=Tone EQ 1", "label=EQ"} << "Blocks" << true
            << QStringList{group("EQ", 0),          group("Low"),
                           param("Low Gain", "SliderIcon", 2), param("Low Freq", "SliderIcon", 2),
                           group("Mid"),            param("Mid Gain", "SliderIcon", 2),
                           param("Mid Freq", "SliderIcon", 2), group("High"),
                           param("High Gain", "SliderIcon", 2), param("High Freq", "SliderIcon", 2)};

        const QStringList link = {"title=QDXLink", "label=Link", "label1=Ch A", "label2=Ch B", "label3=Ch C",
                                  "label4=Ch D"};
        // Pairs per channel on the small processor, which also has no meters; the fifth pair has no label.
        // A channel row reads card label, "-", channel label.
        QTest::newRow("digital link on QDX-11")
            << kQdx11 << "link" << link << "Digital I/O" << true
            << QStringList{group("Link", 0),
                           group("Link-Ch A"), param("Level 1", "SliderIcon", 2), param("Mute 1", "ButtonIcon", 2),
                           group("Link-Ch B"), param("Level 2", "SliderIcon", 2), param("Mute 2", "ButtonIcon", 2),
                           group("Link-Ch C"), param("Level 3", "SliderIcon", 2), param("Mute 3", "ButtonIcon", 2),
                           group("Link-Ch D"), param("Level 4", "SliderIcon", 2), param("Mute 4", "ButtonIcon", 2)};
        // Here a channel takes three parameters by position, not by the number in their text. The
        // eleven parameters split into 3, 3, 3 and 2, so "Level 3" follows "Mute 2" under Ch B,
        // and "Level 5" and "Mute 5" fill Ch D.
        QTest::newRow("digital link on QDX-20")
            << kQdx20 << "link" << link << "Digital I/O" << true
            << QStringList{group("Link", 0),
                           group("Link-Ch A"), param("Level 1", "SliderIcon", 2), param("Mute 1", "ButtonIcon", 2),
                           param("Meter 1", "meterBlack", 2),
                           group("Link-Ch B"), param("Level 2", "SliderIcon", 2), param("Mute 2", "ButtonIcon", 2),
                           param("Level 3", "SliderIcon", 2),
                           group("Link-Ch C"), param("Mute 3", "ButtonIcon", 2), param("Level 4", "SliderIcon", 2),
                           param("Mute 4", "ButtonIcon", 2),
                           group("Link-Ch D"), param("Level 5", "SliderIcon", 2), param("Mute 5", "ButtonIcon", 2)};

        // A microphone is shown under its input label; one without a label keeps its own text.
        const QStringList raz = {"title=RAZ", "label=Zone", "inputLabel1=Lectern", "inputLabel2=Aisle"};
        // Shared start of both room-zone cases. Mic 1 and Mic 2 take the headings Lectern and
        // Aisle from inputLabel1 and inputLabel2; Gate has no such label and is its own heading.
        const QStringList razFirstThree = {group("Zone", 0),
                                           group("Lectern"), param("Mic 1", "SliderIcon", 2),
                                           group("Aisle"),   param("Mic 2", "SliderIcon", 2),
                                           group("Gate"),    param("Gate", "ButtonIcon", 2)};
        // Mic 9 has no input label, "Mic" has no number and "Mic -1" no usable one, so each of
        // them appears under its own text.
        QTest::newRow("room zone")
            << kQdx20 << "block:0" << raz << "Blocks" << true
            << razFirstThree + QStringList{group("Mic 9"), param("Mic 9", "SliderIcon", 2),
                                           group("Mic"), param("Mic", "SliderIcon", 2),
                                           group("Mic -1"), param("Mic -1", "SliderIcon", 2)};
        // A channelCount of 2 removes the last three groups, Mic 9, Mic and Mic -1, while Gate,
        // which is no microphone, stays.
        QTest::newRow("room zone, two channels")
            << kQdx20 << "block:0" << raz + QStringList{"channelCount=2"} << "Blocks" << true << razFirstThree;

        // The router template holds eight phones' controls; two phones leave 12 of 40 out.
        QStringList router = {group("Router", 0)};
        QStringList routerNoMics = router;
        // The meters go into router alone; the case without microphones must not show them.
        for (int i = 1; i <= 4; ++i)
            router << param(QString("Pre-AEC Mic %1").arg(i), "meterBlack");
        // Entries 5 to 28 are 24 sliders. With the 4 meters that makes 28 rows, which is 40 less
        // the 12 that belong to absent phones.
        for (int i = 5; i <= 28; ++i) {
            router << param(QString("Room Level %1").arg(i), "SliderIcon");
            routerNoMics << param(QString("Room Level %1").arg(i), "SliderIcon");
        }
        const QStringList crr = {"title=Conference Room Router", "label=Router", "teleconInputs=2"};
        QTest::newRow("room router") << kQdx20 << "block:0" << crr << "Blocks" << true << router;
        // A micInputs of 0 removes the 4 meter rows and leaves the 24 sliders with their numbering
        // unchanged.
        QTest::newRow("room router without microphones")
            << kQdx20 << "block:0" << crr + QStringList{"micInputs=0"} << "Blocks" << true << routerNoMics;

        QTest::newRow("logic outputs")
            << kQdx20 << "block:0" << QStringList{"title=Logic Output", "label=GPO", "actionCount=3"} << "Blocks"
            << true
            << QStringList{group("GPO", 0), param("Output 1", "ButtonIcon"), param("Output 2", "ButtonIcon"),
                           param("Output 3", "ButtonIcon")};

        const QStringList dante = {"label=Dante", "label1=Tx 1", "label2=Tx 2"};
        QTest::newRow("dante card")
            << kQdx20 << "dante" << dante << "Dante I/O" << true
            << QStringList{group("Dante", 0), group("Tx 1"), param("Gain", "SliderIcon", 2), group("Tx 2"),
                           param("Mute", "ButtonIcon", 2)};
        // Three labels meet two parameters: Tx 1 and Tx 2 take one each, and Tx 3 gets no heading
        // because nothing is left to put under it.
        QTest::newRow("dante card, more labels than parameters, no meters")
            << kQdx11 << "dante" << dante + QStringList{"label3=Tx 3"} << "Dante I/O" << true
            << QStringList{group("Dante", 0), group("Tx 1"), param("Gain", "SliderIcon", 2), group("Tx 2"),
                           param("Mute", "ButtonIcon", 2)};
    }

    void nodeRows()
    {
        QFETCH(QStringList, chassisProperties);
        QFETCH(QString, kind);
        QFETCH(QStringList, properties);
        QFETCH(QString, category);
        QFETCH(bool, inModel);
        QFETCH(QStringList, expected);

        HRoot root;
        HChassis* device = chassis(chassisProperties);
        root.addNode(device);
        HNode* node = makeNode(kind);
        QVERIFY(node);
        device->addNode(node);
        applyProperties(node, properties);

        QStandardItemModel model;
        root.buildModel(&model);

        // The tree holds a single chassis, and chassis rows come before the headings that belong
        // to the root, so row 0 is the device.
        QStandardItem* deviceRow = model.item(0, 0);
        QVERIFY(deviceRow);
        QCOMPARE(deviceRow->text(), device->getLabel());
        QStandardItem* categoryRow = nullptr;
        // Categories are searched by text among the direct children of the device row, since their
        // position depends on the kind of chassis.
        for (int r = 0; r < deviceRow->rowCount(); ++r) {
            QStandardItem* row = deviceRow->child(r);
            QVERIFY(row);
            if (row->text() == category)
                categoryRow = row;
        }
        QVERIFY2(categoryRow, qPrintable(category));
        // Names for the three nodes a row may refer to here; dump prints them after the "@".
        const QMap<HNode*, QString> names = {{&root, "root"}, {device, "chassis"}, {node, "node"}};
        QCOMPARE(dumpChildren(categoryRow, names), expected);
        QCOMPARE(node->getFlag(HNode::NodeInModel), inModel);

        // Every parameter shown remembers its own row.
        for (CParameter* parameter : node->getParameterList()) {
            // A parameter that was left out of the tree has no item, so null is skipped. For the
            // others the link must hold both ways: parameter to row, and row to node.
            if (QStandardItem* row = parameter->getItem()) {
                QCOMPARE(row->text(), parameter->getText());
                QCOMPARE(HNode::nodeOfItem(row), node);
            }
        }
    }

    // --- the whole model ----------------------------------------------------------------------------------
    void topRowsAndCategories()
    {
        HRoot root;
        root.addNode(chassis(kQdx20));
        // Same deviceType as the chassis before it but another title, and it gains USB I/O. The
        // title therefore decides the categories here, just as KVEX990 and TRV-A1 differ below
        // while sharing a deviceType.
        root.addNode(chassis({"title=QDC-50C", "label=Conf", "deviceType=QDX-20", "nodeID=4"}));
        root.addNode(chassis({"title=QDC-70C", "label=Tarsel", "deviceType=LNK-9", "nodeID=7"}));
        root.addNode(chassis({"title=KVEX990", "label=Kvex", "deviceType=TRV-A1", "nodeID=5"}));
        root.addNode(chassis(kTrvA1));
        // A loudspeaker chassis is part of the tree but gets no top row, and its NodeInModel flag
        // stays off.
        auto* speaker = new HChassis(HChassis::LoudspeakerType);
        applyProperties(speaker, {"title=VRA60", "label=Array", "nodeID=6"});
        root.addNode(speaker);

        QStandardItemModel model;
        root.buildModel(&model);
        QStringList top;
        for (int r = 0; r < model.rowCount(); ++r) {
            QStandardItem* item = model.item(r);
            QVERIFY(item);
            // Marks the rows that refer to the root itself, which tells the common headings from
            // the device rows.
            QString line = item->text() + (HNode::nodeOfItem(item) == &root ? " @root" : "");
            QStringList categories;
            for (int c = 0; c < item->rowCount(); ++c) {
                QVERIFY(item->child(c));
                categories << item->child(c)->text();
            }
            if (!categories.isEmpty())
                line += ": " + categories.join(", ");
            top << line;
        }
        // Devices come in the order they were added, then the four headings of the root. None of
        // these chassis has child nodes, so the categories are made even when they are empty.
        const QStringList expected = {
            "Main: Analog I/O, Digital I/O, Dante I/O, Blocks",
            "Conf: Analog I/O, Digital I/O, USB I/O, Dante I/O, Blocks",
            "Tarsel: Analog I/O, Digital I/O, PSTN I/O, VoIP I/O, USB I/O, Dante I/O, Blocks",
            "Kvex: Amp I/O, Digital I/O",
            "Amp: Amp I/O",
            "Groups @root",
            "ParameterSets @root",
            "RCGroups @root",
            "ParameterSetLists @root"};
        QCOMPARE(top, expected);
        QVERIFY(root.getFlag(HNode::NodeInModel));
        QVERIFY(!speaker->getFlag(HNode::NodeInModel));
    }

    void groupsUnderTheRootHeading()
    {
        HRoot root;
        HChassis* device = chassis(kQdx20);
        root.addNode(device);
        auto* levelGroup = new HGroup;
        // The group is a child of the chassis, yet its row is expected under the root's Groups
        // heading and not under a category of the device.
        device->addNode(levelGroup);
        applyProperties(levelGroup, {"title=Group", "label=All Mics", "groupType=Level"});
        QVERIFY(levelGroup->completeNode());
        auto* echo = new HEchoCanel;
        device->addNode(echo);
        echo->completeNode();

        QStandardItemModel model;
        root.buildModel(&model);
        // Without the recursive flag findItems looks at the top level only, so this also proves
        // that Groups is a top row and occurs there once.
        const QList<QStandardItem*> groups = model.findItems("Groups");
        QCOMPARE(groups.size(), 1);
        const QMap<HNode*, QString> names = {{levelGroup, "node"}};
        QCOMPARE(dumpChildren(groups.first(), names),
                 (QStringList{group("All Mics", 0), param("Level", "SliderIcon")}));
        // The echo canceller has no heading of its own: no row.
        QVERIFY(model.findItems("Echo Cancellation", Qt::MatchRecursive).isEmpty());
    }

    void kvexComponentsOnlyUnderAProcessor()
    {
        HRoot root;
        HChassis* processor = chassis(kQdx20);
        HChassis* amplifier = chassis(kTrvA1);
        root.addNode(processor);
        root.addNode(amplifier);
        HNode* onProcessor = makeNode("block:6");
        HNode* onAmplifier = makeNode("output:4x4 Mic/Line");
        processor->addNode(onProcessor);
        amplifier->addNode(onAmplifier);
        applyProperties(onProcessor, {"title=Analog In", "label=In 1"});
        applyProperties(onAmplifier, {"title=Amp Output", "label=Out 1"});
        // Both nodes get the same mark before the model is built, so the kind of chassis above
        // them decides the different outcome.
        onProcessor->setIsKvexComponent();
        onAmplifier->setIsKvexComponent();

        QStandardItemModel model;
        root.buildModel(&model);
        QVERIFY(onProcessor->getFlag(HNode::NodeInModel));
        QVERIFY(!onAmplifier->getFlag(HNode::NodeInModel));
        // The search must be recursive because node headings lie below device and category. One
        // match is right for a template with parameters; a whole-template row would repeat the
        // label and give two.
        QCOMPARE(model.findItems("In 1", Qt::MatchRecursive).size(), 1);
        QVERIFY(model.findItems("Out 1", Qt::MatchRecursive).isEmpty());
    }

    void rebuildReplacesTheParameters()
    {
        HRoot root;
        HChassis* device = chassis(kQdx20);
        root.addNode(device);
        HNode* node = makeNode("block:6");
        device->addNode(node);
        applyProperties(node, {"title=Analog In", "label=In 1"});
        QStandardItemModel first;
        root.buildModel(&first);
        QStandardItemModel second;
        root.buildModel(&second);
        // Six and not twelve: the second build replaces the parameters of the first instead of
        // adding to them.
        QCOMPARE(node->getParameterList().size(), 6);
        // The first model still exists at this point, so the check proves that the parameter now
        // points to its row in the newer one.
        QCOMPARE(node->getParameterList().first()->getItem()->model(), &second);
    }

    // Groups, echo cancellers and rooms look their heading up by text alone, and only a single match counts.
    void headingsFoundByText()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem("Groups"));
        // Lobby is nested under Groups, so finding it requires a search through all levels.
        model.item(0)->appendRow(new QStandardItem("Lobby"));
        HChassis device;
        auto* levelGroup = new HGroup;
        device.addNode(levelGroup);
        auto* echo = new HEchoCanel;
        device.addNode(echo);
        auto* rooms = new HRCGroup;
        device.addNode(rooms);
        // The room takes its heading from this label, so it must be set before the lookups below.
        rooms->setLabel("Lobby");
        auto* room = new HRCRoom;
        rooms->addNode(room);

        QCOMPARE(levelGroup->findCategory(&model, "Groups"), model.item(0));
        QCOMPARE(echo->findCategory(&model, "Groups"), model.item(0));
        // A room's heading is its group's label, whatever text it is given.
        QCOMPARE(room->findCategory(&model, "RCRooms"), model.item(0)->child(0));

        // A second row with each text makes both lookups ambiguous. The answer is then null, not
        // the first match.
        model.appendRow(new QStandardItem("Groups"));
        model.appendRow(new QStandardItem("Lobby"));
        QCOMPARE(levelGroup->findCategory(&model, "Groups"), nullptr);
        QCOMPARE(room->findCategory(&model, "RCRooms"), nullptr);

        // These nodes have no parent, so the room has no group to take a label from. The lookup
        // must still return, with null.
        HGroup loose;
        HRCRoom looseRoom;
        QCOMPARE(loose.findCategory(&model, "Groups"), nullptr);
        QCOMPARE(looseRoom.findCategory(&model, "Lobby"), nullptr);
    }

    void moveItemToEnd()
    {
        HRoot root;
        QStandardItemModel model;
        model.appendRow(new QStandardItem("Y"));
        model.appendRow(new QStandardItem("X"));
        // X is already last, so the order must not change.
        root.moveItemToEnd(&model, "X");
        QCOMPARE(model.item(0)->text(), QString("Y"));
        QCOMPARE(model.item(1)->text(), QString("X"));
        // Now the item moves from row 0 past X, and no row is lost or doubled on the way.
        root.moveItemToEnd(&model, "Y");
        QCOMPARE(model.item(0)->text(), QString("X"));
        QCOMPARE(model.item(1)->text(), QString("Y"));
        // A null model must be tolerated; there is nothing to compare, the call just has to
        // return.
        root.moveItemToEnd(nullptr, "X");
    }

    void nullModel()
    {
        HRoot root;
        HChassis* device = chassis(kQdx20);
        root.addNode(device);
        // Given as plain text, so the message must match to the letter, and the test fails if it
        // is not written.
        QTest::ignoreMessage(QtDebugMsg, "HRoot::buildModel - pModel not defined. Skipping addModelItems.");
        root.buildModel(nullptr);
        // Nothing was added, so neither the root nor its chassis may claim to be in a model.
        QVERIFY(!root.getFlag(HNode::NodeInModel));
        QVERIFY(!device->getFlag(HNode::NodeInModel));
    }

    void channelIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        // The second word is a number counted from 1 and the index counts from 0, so "Mic 3" gives
        // 3 - 1 = 2.
        QTest::newRow("Mic 3") << "Mic 3" << 2;
        QTest::newRow("runs of blanks") << "Mic \t 12" << 11;
        // Zero converts without trouble and 0 - 1 gives -1, the same value that stands for a
        // failed conversion. Callers cannot tell the two apart by the result.
        QTest::newRow("Mic 0") << "Mic 0" << -1;
        QTest::newRow("no second word") << "Mic" << -1;
        QTest::newRow("not a number") << "Mic A" << -1;
    }

    void channelIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        HNode node;
        // The warning is expected only where no number can be read. "Mic 0" does not warn, so it
        // must not be listed here, or the missing message would fail it.
        if (text == "Mic" || text == "Mic A")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Failed to convert string attribute to channel number.*"));
        QCOMPARE(node.extractChannelIndex(text), index);
    }
};

VLR_TEST_MAIN(TestDeviceTreeModel)
#include "tst_devicetree_model.moc"
