// The control-panel file and template reader: texts, filters, finding and creating chassis and blocks, the
// nesting of scenes and panels, broken files, and the parameter lists of templates.

#include "CComposite.h"
#include "CControl.h"
#include "CParameter.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HRoot.h"
#include "MModel.h"
#include "TTransform.h"
#include "TestSupport.h"
#include "XControlHandler.h"
#include "XParameterHandler.h"
#include "XSkinHandler.h"
#include "tst_panel_fakes.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {

// A control-panel file around the given sections.
QByteArray panelFile(const QByteArray& inside)
{
    // The declaration must be the first thing in an XML file, so sections go in through inside,
    // within the ControlPanel element. That element counts as nesting level 1 for the depth tests.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>\n" + inside + "\n</ControlPanel>\n";
}

// One scene "Main" with one panel "Page" holding the given controls.
QByteArray onePanel(const QByteArray& controls)
{
    // firstControl() relies on this nesting: one scene, one panel, then the controls in the order
    // given.
    return "<Scenes><Scene name=\"Main\"><Panels><Panel name=\"Page\" type=\"complete\"><Controls>\n" + controls
           + "\n</Controls></Panel></Panels></Scene></Scenes>";
}

// A control with the given leaves and one label widget.
QByteArray control(const QByteArray& name, const QByteArray& leaves, const QByteArray& widget = "<label><x>1</x></label>")
{
    // The type stays "Label" whatever widget is passed; tests choose the widget through its
    // element name. The texts are pasted in without escaping, so callers can hand over entities,
    // CDATA or broken markup as they are.
    return "<Control name=\"" + name + "\" type=\"Label\">" + leaves + "<Property name=\"widget\">" + widget
           + "</Property></Control>";
}

} // namespace

// Every test function, and every row of a data-driven one, starts from the fixture that init()
// builds and cleanup() takes down. The temporary folder is the exception: it lives as long as the
// test object and is shared by all of them.
class TestPanelReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    // Parent of the items the widget factory makes. It has to exist before the factory does and
    // outlive the panel, so init() creates it first and cleanup() deletes it last.
    QQuickItem* m_scene = nullptr;
    MModel* m_model = nullptr;
    HRoot* m_root = nullptr;
    // The root that files are read into. Reads within one test add up in it, as
    // templateFromMemory() shows.
    CComposite* m_panel = nullptr;
    HChassis* m_main = nullptr;
    HChassis* m_annex = nullptr;

    // Reads the text as a file into the root panel.
    bool read(const QByteArray& text, const QString& filter = QString(), HNode* source = nullptr)
    {
        // The same name is used for each read. Truncate below drops the previous text, so a
        // shorter design cannot end in leftovers of a longer one.
        const QString path = m_dir.filePath("design.cpf");
        QFile file(path);
        // A file that cannot be written looks like a failed load to the caller. The tests that
        // expect a failure still notice it, because the warnings they announce with
        // ignoreMessage() would then be missing, which fails the test.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(text);
        // loadControl() opens the file again by its path, so the buffered text has to be on disk
        // by now.
        file.close();
        return m_panel->loadControl(m_root, source, path, filter);
    }

    HChassis* chassis(const QString& label, int id)
    {
        // The caller gets a plain pointer for later comparisons. cleanup() deletes just m_root,
        // not the nodes, so the pointer must not be used after the test.
        auto* c = new HChassis();
        c->setLabel(label);
        c->setNodeID(id);
        m_root->addNode(c);
        return c;
    }

    HBlock* block(HChassis* parent, const QString& label, int id)
    {
        // Ids need to differ only within one chassis: init() gives id 7 to a block on both.
        auto* b = new HBlock();
        b->setLabel(label);
        b->setNodeID(id);
        parent->addNode(b);
        return b;
    }

    // Reads a template's parameter list into list (none: the entries are dropped).
    static bool readParameters(QByteArray xml, QList<CParameter*>* list)
    {
        XParameterHandler handler;
        // Entries that land in list belong to the caller, who frees them with qDeleteAll().
        handler.setParameterList(list);
        // QBuffer works on the array it is pointed at and wants it modifiable. That is why xml is
        // taken by value, which also lets callers pass temporaries and literals.
        QBuffer buffer(&xml);
        buffer.open(QIODevice::ReadOnly);
        QXmlInputSource source(&buffer);
        QXmlSimpleReader reader;
        return XmlHandler::parse(reader, &source, &handler);
    }

    // Walks root, scene, panel, control and takes the first at each step, so it fits files built
    // with onePanel(). A missing scene or panel gives null, which callers check or compare
    // against.
    CControl* firstControl() const
    {
        CControl* scene = m_panel->getControl(0);
        CComposite* panel = scene ? qobject_cast<CComposite*>(qobject_cast<CComposite*>(scene)->getControl(0)) : nullptr;
        return panel ? panel->getControl(0) : nullptr;
    }

private slots:
    void init()
    {
        // A failed check here makes Qt Test skip the test function, so no test runs without a
        // folder to write to.
        QVERIFY(m_dir.isValid());
        m_scene = new QQuickItem();
        // Must be in place before anything is read, because the controls get their widgets from
        // this factory while the file is being parsed.
        WDelegate::instance()->setFactory(new RecordingWidgetFactory(m_scene));
        m_model = new MModel();
        m_root = new HRoot();
        m_panel = new CComposite();
        m_panel->setModel(m_model);
        // Two devices: "Main Rack" (node id 12) with blocks "Gain 1" (id 7) and "Gain 2" (id 8), and "Annex"
        // (node id 0, as a chassis without id in its design) with a block "Gain 1" (id 7).
        m_main = chassis("Main Rack", 12);
        block(m_main, "Gain 1", 7);
        block(m_main, "Gain 2", 8);
        m_annex = chassis("Annex", 0);
        // Same label and same id as the first block of "Main Rack" on purpose: a control that
        // names "Gain 1" or id 7 can be told apart only by its connection.
        block(m_annex, "Gain 1", 7);
    }

    void cleanup()
    {
        // The order matters: controls refer to nodes and to the model, and their widgets are bound
        // to items under m_scene. The panel therefore goes first, while what it refers to still
        // exists, and the scene goes last.
        delete m_panel;
        delete m_root;
        delete m_model;
        WDelegate::instance()->setFactory(nullptr);
        delete m_scene;
        // Objects released with deleteLater() wait for an event loop. Delivering the deferred
        // deletes here destroys them now instead of in the middle of a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- texts ---------------------------------------------------------------------------------------------

    void cleanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Ordinary blanks are content, at the ends as well as in runs; tabs and line ends count as
        // layout.
        QTest::newRow("blanks kept at the ends and in runs") << " A  B " << " A  B ";
        QTest::newRow("tab without blank collapses") << "A\tB" << "A B";
        // The exception to keeping blanks: a text with nothing else in it becomes empty, so the
        // indentation between elements does not turn into a value.
        QTest::newRow("blanks only") << "   " << "";
        // The line ends at both sides go, while the two blanks before and after the letter stay.
        QTest::newRow("indented leaf keeps its blanks") << "\n  A  \n" << "  A  ";
        QTest::newRow("line end trimmed") << "plain\n" << "plain";
        // Blank, tab and blank give three blanks: the tab turns into one and the two real ones are
        // kept beside it.
        QTest::newRow("tab between blanks") << "A \t B" << "A   B";
        // The sequence &sp; must come out as it went in, so cleaning may not use it as a marker
        // for blanks and then turn it back.
        QTest::newRow("placeholder text is data") << "a &sp;b" << "a &sp;b";
    }

    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(XControlHandler::cleanText(text), expected);
    }

    void textReachesTheWidgetWhole_data()
    {
        // An XML reader may hand over one element's text in several pieces, for example around an
        // entity or a CDATA section. The last two rows check that the pieces are joined, with the
        // blanks at the seams intact.
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << QByteArray("<title> A  B </title>") << " A  B ";
        QTest::newRow("split by an entity") << QByteArray("<title>Bass &amp; Treble</title>") << "Bass & Treble";
        QTest::newRow("split by a CDATA section") << QByteArray("<title>A<![CDATA[ & ]]>B</title>") << "A & B";
    }

    void textReachesTheWidgetWhole()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, expected);
        QVERIFY(read(panelFile(onePanel(control("Caption", "", "<label><x>1</x>" + title + "</label>")))));
        RecordingWidget* label = recordingWidget(firstControl(), "label");
        QVERIFY(label);
        QCOMPARE(label->getText(), expected);
    }

    // --- templates --------------------------------------------------------------------------------------------

    void templateFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("all") << QString() << QStringList{"Level", "Mute"};
        QTest::newRow("Mute") << "Mute" << QStringList{"Mute"};
        // A filter that matches nothing is not an error: the load still returns true and the panel
        // stays empty.
        QTest::newRow("unknown") << "Bass" << QStringList{};
    }

    void templateFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, titles);
        // The search starts at m_main, so it finds this chassis's "Gain 1" and not the block with
        // the same label on "Annex".
        HNode* gain = m_main->findNode(QStringLiteral("label"), QStringLiteral("Gain 1"));
        // A path starting with ":/" is a Qt resource built into the program, so this bypasses
        // read() and its file on disk.
        QVERIFY(m_panel->loadControl(m_root, gain, ":/data/QDX/Gain_0.xml", filter));
        QStringList read;
        for (int i = 0; i < m_panel->getCount(); ++i) {
            QVERIFY(m_panel->getControl(i));
            read << m_panel->getControl(i)->getTitle();
            // A template read for a node binds every control to it.
            QCOMPARE(m_panel->getControl(i)->getNode(), gain);
        }
        QCOMPARE(read, titles);
    }

    void shippedTemplates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("controls"); // "title:transform type" per control
        QTest::addColumn<QStringList>("parameters");
        QTest::newRow("gain") << ":/data/QDX/Gain_0.xml" << QStringList{"Level:StrV", "Mute:ChrL"}
                              << QStringList{"Level|Slider", "Mute|Button"};
        QTest::newRow("level group") << ":/data/Veltrane/Group_0.xml" << QStringList{"Level:GrpV"}
                                     << QStringList{"Level|Slider"};
        QTest::newRow("level and mute group") << ":/data/Veltrane/Group_1.xml"
                                              << QStringList{"Level:GrpV", "Mute:Bin8"}
                                              << QStringList{"Level|Slider", "Mute|Button"};
        QTest::newRow("mute group") << ":/data/Veltrane/Group_2.xml" << QStringList{"Mute:Bin8"}
                                    << QStringList{"Mute|Button"};
        QTest::newRow("selector group") << ":/data/Veltrane/Group_3.xml" << QStringList{"Source:GrpV"}
                                        << QStringList{"Source|DropList"};
        // The empty part after the colon means the control has no transform. The template also
        // lists no parameters.
        QTest::newRow("panel link") << ":/data/Veltrane/Link.xml" << QStringList{"Link:"} << QStringList{};
    }

    void shippedTemplates()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, controls);
        QFETCH(QStringList, parameters);
        // No source node and no filter: every control of the template is read, and none is tied to
        // a block by the caller.
        QVERIFY(m_panel->loadControl(m_root, nullptr, path, QString()));
        QStringList read;
        for (int i = 0; i < m_panel->getCount(); ++i) {
            CControl* c = m_panel->getControl(i);
            read << c->getTitle() + ":" + (c->getTransform() ? c->getTransform()->getTransformType() : QString());
            // RecordingWidgetFactory returns null for element names outside its list. A shipped
            // template that starts to use a new element needs that name added there.
            QVERIFY(!c->getWidgets().isEmpty());
        }
        QCOMPARE(read, controls);

        // The same file is read a second time with the other handler, since controls and
        // parameters are separate sections with separate readers.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<CParameter*> list;
        QVERIFY(readParameters(file.readAll(), &list));
        QStringList listed;
        for (CParameter* p : list)
            listed << p->getText() + "|" + p->getType();
        // Freed before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leak the entries.
        qDeleteAll(list);
        QCOMPARE(listed, parameters);
    }

    void templateFromMemory()
    {
        QByteArray one = "<VLD><Controls>" + control("Caption", "") + "</Controls></VLD>";
        CControl* c = m_panel->readControl(m_root, one);
        QVERIFY(c);
        QCOMPARE(c->getTitle(), QString("Caption"));
        QByteArray two = "<VLD><Controls>" + control("A", "") + control("B", "") + "</Controls></VLD>";
        // With two controls there is no single one to return, so the result is null, yet both have
        // been added to the panel.
        QCOMPARE(m_panel->readControl(m_root, two), nullptr);
        // One control from the first call and two from the second.
        QCOMPARE(m_panel->getCount(), 3);
    }

    // --- binding to chassis and blocks ------------------------------------------------------------------------

    void binding_data()
    {
        QTest::addColumn<QByteArray>("leaves");
        QTest::addColumn<QString>("chassisLabel"); // "" = unbound
        QTest::addColumn<QString>("blockLabel");
        QTest::addColumn<int>("blockId");
        // The leaves contradict each other: the label says "Gain 2", but id 7 in category "Blocks"
        // is "Gain 1", and the id decides. In "Chassis|||12" the number is the chassis's node id,
        // here "Main Rack"; a connection without the bars is matched by label.
        QTest::newRow("category and id win over the label")
            << QByteArray("<block>Gain 2</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory>"
                          "<connection>Chassis|||12</connection>")
            << "Main Rack" << "Gain 1" << 7;
        QTest::newRow("label when no id") << QByteArray("<block>Gain 2</block><connection>Main Rack</connection>")
                                          << "Main Rack" << "Gain 2" << 8;
        // No block has id 70, so the search falls back to the label and finds "Gain 2" with id 8.
        QTest::newRow("label when the id is unknown")
            << QByteArray("<block>Gain 2</block><nodeID>70</nodeID><nodeCategory>Blocks</nodeCategory>"
                          "<connection>Main Rack</connection>")
            << "Main Rack" << "Gain 2" << 8;
        // A block that a known chassis lacks is created there under the given label; its node id
        // stays 0.
        QTest::newRow("new block") << QByteArray("<block>Gain 9</block><connection>Main Rack</connection>")
                                   << "Main Rack" << "Gain 9" << 0;
        QTest::newRow("same block on the other chassis")
            << QByteArray("<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory>"
                          "<connection>Annex</connection>")
            << "Annex" << "Gain 1" << 7;
        // "x" converts to 0, and "Annex" is the chassis with node id 0. A malformed id therefore
        // binds to that chassis instead of leaving the control unbound.
        QTest::newRow("id that is not a number looks for id 0")
            << QByteArray("<block>Gain 1</block><connection>Chassis|||x</connection>") << "Annex" << "Gain 1" << 7;
        // A connection alone still yields a node under the chassis, carrying the label
        // "uninitialized" and id 0.
        QTest::newRow("connection before any block") << QByteArray("<connection>Main Rack</connection>")
                                                      << "Main Rack" << "uninitialized" << 0;
        // Unlike a block, a chassis is not created on a control's demand. The Connections section
        // does that, see connectionsFindOrCreateTheirChassis().
        QTest::newRow("unknown chassis leaves it unbound")
            << QByteArray("<block>Gain 1</block><connection>Chassis|||99</connection>") << "" << "" << 0;
    }

    void binding()
    {
        QFETCH(QByteArray, leaves);
        QFETCH(QString, chassisLabel);
        QFETCH(QString, blockLabel);
        QFETCH(int, blockId);
        // Has to be announced before the read that triggers it. The test also fails if the warning
        // does not come, so this checks that an unbound control is reported.
        if (chassisLabel.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("names the connection"));
        // The read succeeds in the unbound row too: a control without a chassis is worth a warning
        // but does not reject the file.
        QVERIFY(read(panelFile(onePanel(control("Level", leaves)))));
        CControl* c = firstControl();
        QVERIFY(c);
        HNode* node = c->getNode();
        if (chassisLabel.isEmpty()) {
            QCOMPARE(node, nullptr);
            return;
        }
        QVERIFY(node);
        QCOMPARE(node->getLabel(), blockLabel);
        QCOMPARE(node->getNodeID(), blockId);
        QVERIFY(node->getParent());
        QCOMPARE(node->getParent()->getLabel(), chassisLabel);
        // Reading a bound control leaves marks on the device tree: the block is flagged as used in
        // a panel and its chassis as one to connect.
        QVERIFY(node->getFlag(HNode::NodeInPanel));
        QVERIFY(node->getParent()->getFlag(HNode::NodeConnect));
        QCOMPARE(c->getWidgets().size(), 1);
        QCOMPARE(c->getWidgets().first()->getNode(), node);
    }

    void connectionsFindOrCreateTheirChassis()
    {
        // Three cases in one section: id 12 exists and is updated, id 5 is unknown and gets
        // created, and "Rack A" is created by label. The section stands before the scenes because
        // controls look up their chassis while they are read.
        QVERIFY(read(panelFile(
            "<Connections>"
            "<Connection name=\"Chassis|||12\"><Property name=\"attributes\"><ipaddress>127.0.0.1</ipaddress>"
            "<serialport>10077</serialport></Property></Connection>"
            "<Connection name=\"Chassis|||5\"><Property name=\"attributes\"><ipaddress>::1</ipaddress></Property></Connection>"
            "<Connection name=\"Rack A\"/>"
            "</Connections>"
            + onePanel(control("Five", "<block>Gain 1</block><connection>Chassis|||5</connection>")
                       + control("Rack", "<block>Gain 1</block><connection>Rack A</connection>")))));

        QCOMPARE(m_main->getIPAddress(), QString("127.0.0.1"));
        QCOMPARE(m_main->getSerialPort(), QString("10077"));

        // A chassis made for "Chassis|||5" keeps node id 5, so the controls that name it find it.
        auto* five = qobject_cast<HChassis*>(m_root->findNode(QStringLiteral("Chassis"), 5));
        QVERIFY(five);
        QCOMPARE(five->getLabel(), QString("Chassis|||5"));
        QCOMPARE(five->getIPAddress(), QString("::1"));
        auto* rack = qobject_cast<HChassis*>(m_root->findNode("Chassis", "label", "Rack A"));
        QVERIFY(rack);

        auto* scene = qobject_cast<CComposite*>(m_panel->getControl(0));
        QVERIFY(scene);
        auto* panel = qobject_cast<CComposite*>(scene->getControl(0));
        QVERIFY(panel && panel->getControl(0) && panel->getControl(1));
        QVERIFY(panel->getControl(0)->getNode() && panel->getControl(1)->getNode());
        // Compares the nodes themselves and not their labels, so a second chassis made under the
        // same name would be caught.
        QCOMPARE(panel->getControl(0)->getNode()->getParent(), five);
        QCOMPARE(panel->getControl(1)->getNode()->getParent(), rack);
        QVERIFY(five->getFlag(HNode::NodeConnect));
        QVERIFY(rack->getFlag(HNode::NodeConnect));
        // No connection or control names "Annex", so being in the tree is not enough to get it
        // connected.
        QVERIFY(!m_annex->getFlag(HNode::NodeConnect));
    }

    // The file is read in one pass and a control is bound when it is met. The chassis created
    // afterwards exists, but the control is not bound again.
    void connectionsAfterScenesComeTooLate()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("names the connection"));
        QVERIFY(read(panelFile(onePanel(control("Late", "<block>Gain 1</block><connection>Rack B</connection>"))
                               + "<Connections><Connection name=\"Rack B\"/></Connections>")));
        QCOMPARE(firstControl()->getNode(), nullptr);
        QVERIFY(m_root->findNode("Chassis", "label", "Rack B"));
    }

    // --- scenes and panels ----------------------------------------------------------------------------------

    void nesting()
    {
        QVERIFY(read(panelFile(
            "<Scenes>"
            "<Scene name=\"Empty\"/>"
            "<Scene name=\"Hall\"><Panels>"
            "<Panel name=\"One\" type=\"custom\"><Controls>" + control("A", "") + "</Controls></Panel>"
            "<Panel name=\"Two\"><Controls>" + control("B", "") + control("C", "") + "</Controls></Panel>"
            "</Panels>"
            // after the last panel: the scene is the container
            "<Controls>" + control("Loose", "") + "</Controls>"
            // wrong parents make nothing
            "<Panel name=\"Stray\"/><Control name=\"Stray\"/>"
            "</Scene></Scenes>"
            "<Scene name=\"Stray\"/>")));

        QCOMPARE(m_panel->getType(), QString("Scenes"));
        // "Empty" and "Hall"; the stray scene stands outside the Scenes element and makes nothing.
        QCOMPARE(m_panel->getCount(), 2);
        auto* empty = qobject_cast<CComposite*>(m_panel->getControl(0));
        auto* hall = qobject_cast<CComposite*>(m_panel->getControl(1));
        QVERIFY(empty && hall);
        // A composite's type names what it holds, so a scene has type "Panels" and a panel has
        // type "Controls".
        QCOMPARE(empty->getType(), QString("Panels"));
        QCOMPARE(empty->getSection(), QString("Scene"));
        QCOMPARE(empty->getCount(), 0);
        QCOMPARE(hall->getTitle(), QString("Hall"));
        // The panels "One" and "Two", then the control "Loose", which joins the scene itself
        // because no panel is open at that point.
        QCOMPARE(hall->getCount(), 3);
        auto* one = qobject_cast<CComposite*>(hall->getControl(0));
        auto* two = qobject_cast<CComposite*>(hall->getControl(1));
        QVERIFY(one && two && hall->getControl(2));
        QCOMPARE(one->getType(), QString("Controls"));
        QCOMPARE(one->getTitle(), QString("One"));
        QCOMPARE(one->getPanelType(), QString("custom"));
        QCOMPARE(two->getPanelType(), QString("complete")); // derived while still empty
        QCOMPARE(two->getCount(), 2);
        QCOMPARE(hall->getControl(2)->getTitle(), QString("Loose"));
        // Covers the three misplaced elements at once: a panel and a control directly inside a
        // scene, and a scene outside Scenes.
        QVERIFY(!m_panel->findControl(QString("Stray")));
    }

    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        // "A" is complete before the error, so the reader has already built something that must be
        // thrown away again.
        QTest::newRow("unclosed control") << panelFile(onePanel(control("A", "") + "<Control name=\"B\" type=\"Label\">"));
        // Here the whole scene has been read when the surplus closing tag turns up.
        QTest::newRow("mismatched tag") << panelFile(onePanel(control("A", "")) + "</Scenes>");
        QTest::newRow("not XML") << QByteArray("\x01\x02 not a design");
    }

    void brokenFiles()
    {
        QFETCH(QByteArray, text);
        // Two warnings are due: the parser's, with the position, and the loader's, saying the file
        // is not well formed. Leaving out either would fail the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not well formed"));
        QVERIFY(!read(text));
        // Nothing half-read stays to be shown.
        QCOMPARE(m_panel->getCount(), 0);
    }

    void missingFile()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot open the control file"));
        QVERIFY(!m_panel->loadControl(m_root, nullptr, m_dir.filePath("absent.cpf"), QString()));
        QCOMPARE(m_panel->getCount(), 0);
    }

    void widgetValueWithoutControl()
    {
        // Given as a plain string, the message has to match in full, including the two blanks
        // before the 7 and the one after it. The 7 is the text of the x element below.
        QTest::ignoreMessage(QtWarningMsg, "m_pActiveControl not defined while trying to processWidget(  7 )");
        // The canvas opens a widget section while no control is being read. The value is dropped
        // with the warning and the file still loads.
        QVERIFY(read(panelFile("<Canvas><Property name=\"widget\"><x>7</x></Property></Canvas>")));
    }

    // --- parameter lists ------------------------------------------------------------------------------------

    void parameterList_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("expected"); // "text|type" per parameter
        QTest::newRow("empty") << QByteArray("<VLD><Parameters/></VLD>") << QStringList{};
        // Parameter texts lose their outer blanks, unlike the control texts in cleanText_data().
        // The Controls section that follows adds nothing to the list.
        QTest::newRow("trimmed and ordered")
            << QByteArray("<VLD><Parameters><parameter><text>  Level </text><type>Slider</type></parameter>\n"
                          "<parameter><label>Off</label><text>Mute</text><type>Button</type></parameter></Parameters>"
                          "<Controls><Control name=\"Level\"/></Controls></VLD>")
            << QStringList{"Level|Slider", "Mute|Button"};
        // An entry is made for each parameter element, even an empty one; missing leaves are empty
        // strings, hence "|".
        QTest::newRow("missing leaves") << QByteArray("<VLD><Parameters><parameter><type>Meter</type></parameter>"
                                                      "<parameter/></Parameters></VLD>")
                                        << QStringList{"|Meter", "|"};
    }

    void parameterList()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, expected);
        QList<CParameter*> list;
        QVERIFY(readParameters(xml, &list));
        QStringList read;
        for (CParameter* p : list)
            read << p->getText() + "|" + p->getType();
        qDeleteAll(list);
        QCOMPARE(read, expected);
    }

    void parameterListWithoutTargetOrBroken()
    {
        // No list: the entries read are dropped, not leaked, also the one a parse error cuts short.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        // The text ends inside the second entry, so one finished and one unfinished entry have to
        // be disposed of. Just one warning is expected, since this path does not go through
        // loadControl().
        QVERIFY(!readParameters("<VLD><Parameters><parameter><text>Level</text></parameter><parameter><text>Cut",
                                 nullptr));
    }

    // --- hostile documents -----------------------------------------------------------------------------------

    // Every reader refuses a document type (so no entity is declared or expanded) and a document nested
    // deeper than any design needs, instead of expanding or recursing without end. The skin reader keeps its
    // own state but has the same limits.
    void refusesHostileDocuments_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("xml");
        // Opened and not closed: the depth limit has to stop the reader long before it could
        // notice the missing end tags.
        const QByteArray deep = QByteArray("<a>").repeated(20000);
        // Expanded, b would be eight times ten letters, 80 characters. That is harmless in size;
        // the rows check that the declaration itself is refused.
        const QByteArray laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
        const QByteArray external = "<!DOCTYPE r SYSTEM \"file:///etc/hostname\">";
        // A file 65 elements deep; the deepest design file needs about a dozen.
        QByteArray justTooDeep = panelFile(QByteArray("<a>").repeated(64) + QByteArray("</a>").repeated(64));

        QTest::newRow("panels nested 20000 deep") << "panel" << panelFile(deep);
        QTest::newRow("panels nested 65 deep") << "panel" << justTooDeep;
        QTest::newRow("panels declaring entities")
            << "panel" << laughs + panelFile(onePanel(control("A", "", "<label><title>&b;&b;</title></label>")));
        QTest::newRow("panels naming an outside file") << "panel" << external + panelFile(onePanel(control("A", "")));
        QTest::newRow("parameters nested 20000 deep") << "parameters" << "<VLD><Parameters>" + deep;
        QTest::newRow("parameters declaring entities")
            << "parameters" << laughs + "<VLD><Parameters><parameter><text>&b;</text></parameter></Parameters></VLD>";
        QTest::newRow("skin nested 20000 deep") << "skin" << "<Skin><string>" + deep;
        QTest::newRow("skin declaring entities")
            << "skin" << laughs + "<Skin><string><textColor>&b;</textColor></string></Skin>";
    }

    void refusesHostileDocuments()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, xml);
        // The pattern accepts two reasons and no others, so a document turned down for an ordinary
        // syntax error would fail the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line.*(nested deeper than 64 levels|"
                                                              "declares a document type)"));
        if (reader == "panel") {
            // Panels are read through loadControl(), which adds its own warning. The other two
            // readers are called directly and give just the parser's.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not well formed"));
            QVERIFY(!read(xml));
            QCOMPARE(m_panel->getCount(), 0);
        } else if (reader == "parameters") {
            QList<CParameter*> list;
            QVERIFY(!readParameters(xml, &list));
            QVERIFY(list.isEmpty());
        } else {
            // The skin handler writes what it reads as properties of this object. A plain QObject
            // has no "textColor", so the property stays invalid unless the handler set it.
            QObject target;
            XSkinHandler handler;
            handler.setInterface(&target);
            QBuffer buffer(&xml);
            buffer.open(QIODevice::ReadOnly);
            QXmlInputSource source(&buffer);
            QXmlSimpleReader parser;
            QVERIFY(!XmlHandler::parse(parser, &source, &handler));
            QVERIFY(!target.property("textColor").isValid());
        }
    }

    // A file exactly as deep as the limit (64 levels) reads.
    void readsDocumentsUpToTheDepthLimit()
    {
        // VLD is level 1 and the 63 nested elements reach level 64, the deepest one accepted. They
        // come after the Parameters section and are unknown to the reader, so the list still holds
        // one entry.
        QByteArray xml = "<VLD><Parameters><parameter><text>Level</text></parameter></Parameters>"
                         + QByteArray("<a>").repeated(63) + QByteArray("</a>").repeated(63) + "</VLD>";
        QList<CParameter*> list;
        QVERIFY(readParameters(xml, &list));
        QCOMPARE(list.size(), 1);
        qDeleteAll(list);
    }

    void iconPath_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Slider") << "Slider" << ":/images/SliderIcon.png";
        QTest::newRow("LevelButton") << "LevelButton" << ":/images/SliderIcon.png";
        QTest::newRow("ActiveRoomCombo") << "ActiveRoomCombo" << ":/images/AddLabel.png";
        QTest::newRow("Meter") << "Meter" << ":/images/meterBlack.png";
        // Type names are matched with case, so "slider" has no icon although "Slider" does.
        QTest::newRow("lower case") << "slider" << "";
    }

    void iconPath()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        CParameter p;
        QString key = "type";
        // Sets the type through process(), with the element name, the leaf name and its text.
        p.process("parameter", key, type);
        // Looking up an unknown type logs a debug message and gives an empty path. The pattern
        // contains "slider", so another row without an icon would need its own pattern.
        if (icon.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Icon path for .*slider.* not found"));
        QCOMPARE(p.getIconPath(), icon);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it, as
// the last line does.
VLR_TEST_MAIN(TestPanelReader)
#include "tst_panel_reader.moc"
