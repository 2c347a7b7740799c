// Project files: the SAX reader base, the project-file reader that builds the device tree, and the project
// information record it fills. Every fixture is written here by hand.

#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "HChassis.h"
#include "HParameterSetList.h"
#include "HRoot.h"
#include "MModel.h"
#include "MProject.h"
#include "TestSupport.h"
#include "UArchive.h"
#include "UInstanceFolder.h"
#include "USettings.h"
#include "XVLPHandler.h"
#include "XmlHandler.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QXmlInputSource>
#include <QXmlSimpleReader>
#include <memory>

using namespace DesignWriter;

namespace {

// The design's main processor and one gain block that belongs to it.
const QByteArray kChassis = R"xml(<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/>
<Property name="label" value="Main Rack"/>
<Property name="nodeID" value="1"/>
<Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/>
<Property name="isMainQDX" value="True"/>
</Node>)xml";

// The text is joined without XML escaping, so label and title must hold no quotes, ampersands or
// angle brackets, and extraAttributes must be complete attribute pairs, since it lands inside the
// start tag. The title is used twice: block("Gain 1", 7) gives a className ending in Nodes.Gain,
// the title Gain, the label Gain 1 and the nodeID 7.
QByteArray block(const QByteArray& label, int nodeId, const QByteArray& extraAttributes = "",
                 const QByteArray& title = "Gain")
{
    return "<Node className=\"Quorvan.Forgel.Nodes." + title + "\" typeNumber=\"0\" " + extraAttributes
           + "><Property name=\"title\" value=\"" + title + "\"/><Property name=\"label\" value=\"" + label
           + "\"/><Property name=\"nodeID\" value=\"" + QByteArray::number(nodeId) + "\"/></Node>";
}

QByteArray nodes(const QByteArray& inside) { return "<Nodes>\n" + inside + "\n</Nodes>"; }

// Records every element the base reader sees, with its parent and level.
class SectionRecorder : public XmlHandler
{
public:
    // An element adds one entry (own name, parent, level), and a second one when it has
    // attributes, so the indexes used by the checks shift by one after such an element.
    QStringList seen;
    bool startElement(const QString& ns, const QString& name, const QString& qName, const QXmlAttributes& atts) override
    {
        // The base has to run first: it enters the element and raises the level, which the next
        // line reads back. The root is therefore seen at level 1, not 0.
        XmlHandler::startElement(ns, name, qName, atts);
        seen << QString("%1<%2@%3").arg(getSection(0), getSection(1)).arg(getSectionLevel());
        if (atts.count())
            seen << "name=" + getAttribute("name", atts) + "|" + getAttribute("missing", atts);
        // A SAX reader stops the parse when a handler returns false.
        return true;
    }
};

// One object is both content and error handler, so a fatal error is reported to the same handler
// that saw the elements, and parse then returns false. The reader does not take ownership, which
// lets callers pass a handler that lives on the stack.
bool parseWith(QXmlDefaultHandler* handler, const QByteArray& xml)
{
    QXmlInputSource source;
    source.setData(xml);
    QXmlSimpleReader reader;
    reader.setContentHandler(handler);
    reader.setErrorHandler(handler);
    return reader.parse(&source);
}

} // namespace

// Qt Test runs the private slots as cases in the order of their declaration, apart from init,
// cleanup and initTestCase, which it calls around them. A slot ending in _data fills the table
// whose rows the slot of the same name then runs through.
class TestProjectFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    DialogRecorder m_recorder;
    // A reference to the recorder's own list, so clearing it in init empties the recorder. It must
    // stay declared after m_recorder, because members are initialised in the order of declaration.
    QList<UDialogs::Request>& m_dialogs = m_recorder.requests;
    std::unique_ptr<HRoot> m_root;
    std::unique_ptr<MProject> m_project;

    // Loads a project file written from bytes into the test's tree and record.
    bool load(const QByteArray& bytes, bool reload = false)
    {
        const QString path = m_dir.path() + "/design.vlp";
        // QVERIFY expands to a bare return and cannot be used in a function that returns bool.
        // Stopping the program also keeps an unwritten fixture from passing for a design that the
        // reader refused.
        if (!writeFile(path, bytes))
            qFatal("cannot write the fixture");
        return XVLPHandler::load(path, m_root.get(), m_project.get(), reload);
    }

    HNode* child(HNode* parent, int i) { return parent ? parent->getNode(i) : nullptr; }
    // The main processor is expected as the root's first child; qobject_cast gives null when that
    // child is of another class.
    HChassis* mainChassis() { return qobject_cast<HChassis*>(m_root->getNode(0)); }

private slots:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test skips the cases, so none of them runs without a folder
        // to write to.
        QVERIFY(m_dir.isValid());
    }

    // Runs before each case and each data row, so a row never sees the tree, the record or the
    // dialogs of the one before.
    void init()
    {
        m_dialogs.clear();
        m_root = std::make_unique<HRoot>();
        m_project = std::make_unique<MProject>();
        // The proxy store is reached through a static call and outlives the tree. Left filled, an
        // address kept by one case would win over the address in the next case's design.
        USettings::proxyStore()->clear();
    }

    void cleanup()
    {
        m_root.reset();
        m_project.reset();
    }

    // --- the SAX base ---------------------------------------------------------------------------------------

    void baseRecordsTwelveLevels()
    {
        // Nests l1 to l13 inside root, which puts them at levels 2 to 14, and a leaf at level 15,
        // three levels past the twelve that are recorded.
        QByteArray xml;
        for (int i = 1; i <= 13; ++i)
            xml += "<l" + QByteArray::number(i) + ">";
        xml += "<leaf name=\"x\"/>";
        for (int i = 13; i >= 1; --i)
            xml += "</l" + QByteArray::number(i) + ">";
        SectionRecorder recorder;
        QVERIFY(parseWith(&recorder, "<root>" + xml + "<after name=\"\"/></root>"));
        // Sixteen elements (root, l1 to l13, leaf, after) and two attribute entries (leaf, after)
        // make 18. The size is checked first because at() must not be called past the end.
        QVERIFY2(recorder.seen.size() >= 18, qPrintable(recorder.seen.join(QLatin1Char(' '))));
        QCOMPARE(recorder.seen.at(0), QString("root<@1"));
        QCOMPARE(recorder.seen.at(1), QString("l1<root@2"));
        QCOMPARE(recorder.seen.at(11), QString("l11<l10@12"));
        // Depths past twelve are counted, not recorded.
        QCOMPARE(recorder.seen.at(12), QString("<l11@13"));
        // The leaf and its parent l13 both lie deeper than level 12, so both names come back
        // empty. At level 13 the parent l11 was still known, being the twelfth level itself.
        QCOMPARE(recorder.seen.at(14), QString("<@15"));
        // Attributes come from the list handed to the callback, not from the recorded levels, so
        // they can be read at whatever depth.
        QCOMPARE(recorder.seen.at(15), QString("name=x|"));
        // Popped again, the recorded levels are intact.
        QCOMPARE(recorder.seen.at(16), QString("after<root@2"));
        // An attribute with an empty value and a missing one both give empty text; getAttribute
        // does not tell them apart.
        QCOMPARE(recorder.seen.at(17), QString("name=|"));
        // Back at zero, the level has been lowered once for each element entered, including those
        // too deep to be recorded.
        QCOMPARE(recorder.getSectionLevel(), 0);
    }

    void baseStopsOnMalformedXml()
    {
        SectionRecorder recorder;
        // The two calls together ask for exactly one message: ignoreMessage uses up the first and
        // fails the test if it does not come, while failOnWarning turns a second one into a
        // failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        QTest::failOnWarning(QRegularExpression("Fatal error"));
        QVERIFY(!parseWith(&recorder, "<root><open></root>"));
    }

    // --- the project information record -------------------------------------------------------------------

    void recordStartsWithSiteName()
    {
        QCOMPARE(m_project->getFacilityName(), QString("SITE NAME"));
        QVERIFY(m_project->getDialogString().startsWith("Facility\nSITE NAME\n\n"));
    }

    void recordFromControlPanelKeys_data()
    {
        // The list is flat and applied from left to right; the two PIN rows hold the same triples
        // in opposite order and expect different results.
        QTest::addColumn<QStringList>("triples"); // section, key, value, ...
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("pin");
        // The three person blocks with nothing filled in. Each is a heading, one line per field
        // and a blank line: three fields for the manager and the engineer, four for the customer,
        // who also has an address.
        const QString empty = "Business Manager\n\n\n\n\nEngineer\n\n\n\n\nCustomer\n\n\n\n\n\n";
        QTest::newRow("facility only") << QStringList{"Facility", "name", "Lobby"} << "Facility\nLobby\n\n" + empty << "";
        // Given by key, the name None shows as an empty line. recordFromProjectFile reads the same
        // word from a project file, where it is kept as it stands.
        QTest::newRow("facility None") << QStringList{"Facility", "name", "None"} << "Facility\n\n\n" + empty << "";
        // The customer's address arrives before the name, yet Cy is printed above Main St, so the
        // text has its own fixed order. The key phone is not one of the record's (the number is
        // under tel), so its value leaves no trace.
        QTest::newRow("people")
            << QStringList{"BusinessManeger", "name", "Ann", "BusinessManeger", "tel", "1", "Engineer", "email", "e@x",
                           "Customer", "address", "Main St", "Customer", "name", "Cy", "Customer", "phone", "ignored"}
            << "Facility\nSITE NAME\n\nBusiness Manager\nAnn\n\n1\n\nEngineer\n\ne@x\n\n\nCustomer\nCy\nMain St\n\n\n\n"
            << "";
        QTest::newRow("pin after facility") << QStringList{"Facility", "name", "Hall", "ExitCode", "exitPIN", "4711"}
                                            << "Facility\nHall\n\n" + empty << "4711";
        QTest::newRow("facility after pin clears it")
            << QStringList{"ExitCode", "exitPIN", "4711", "Facility", "name", "Hall"} << "Facility\nHall\n\n" + empty << "";
        // Sections are matched by the spelling BusinessManeger, as in the row above. The correctly
        // spelt word matches nothing, and the text stays that of a fresh record.
        QTest::newRow("misspelt section") << QStringList{"BusinessManager", "name", "Ann"}
                                          << "Facility\nSITE NAME\n\n" + empty << "";
    }

    void recordFromControlPanelKeys()
    {
        QFETCH(QStringList, triples);
        QFETCH(QString, dialog);
        QFETCH(QString, pin);
        QString exitSection = MProject::kExitCode;
        QString exitKey = "exitPIN";
        // A PIN from before, so that an empty result in the facility rows proves that the Facility
        // key cleared it and not that none was set.
        m_project->processAttributes(exitSection, exitKey, "earlier design");
        for (int i = 0; i + 2 < triples.size(); i += 3) {
            QString section = triples.at(i);
            QString key = triples.at(i + 1);
            m_project->processAttributes(section, key, triples.at(i + 2));
        }
        QCOMPARE(m_project->getDialogString(), dialog);
        // A Facility key is what clears the earlier PIN. Rows without one say nothing about the
        // PIN, so the column is not compared for them.
        if (triples.contains("Facility"))
            QCOMPARE(m_project->getExitPIN(), pin);
    }

    void recordFromProjectFile()
    {
        QVERIFY(load(projectFile(R"xml(<ProjectInfo>
<Facility name="None"/>
<BusinessManeger name="Ann" email="ann@example.org" tel="100"/>
<Engineer name="Ed" email="ed@example.org" tel="200"/>
<Customer name="Cy" address="Main St" email="cy@example.org" tel="300"/>
<Comments comment1="one" comment6="six"/>
<ExitCode exitPIN="1111"/>
</ProjectInfo>)xml")));
        QCOMPARE(m_project->getFacilityName(), QString("None"));
        // The Comments element is read without harm but adds nothing to this text.
        QCOMPARE(m_project->getDialogString(),
                 QString("Facility\nNone\n\nBusiness Manager\nAnn\nann@example.org\n100\n\nEngineer\nEd\ned@example.org\n"
                         "200\n\nCustomer\nCy\nMain St\ncy@example.org\n300\n\n"));
        // The project file spells the PIN attribute "ExitPIN".
        QCOMPARE(m_project->getExitPIN(), QString());
        // Goes into the same record as the first file and names neither the people nor the
        // facility, which sets up the check that Ann is still there.
        QVERIFY(load(projectFile("<ProjectInfo><ExitCode ExitPIN=\"2222\"/></ProjectInfo>")));
        QCOMPARE(m_project->getExitPIN(), QString("2222"));
        // A design that does not mention a field keeps the earlier value.
        QVERIFY(m_project->getDialogString().contains("Ann"));
    }

    // The exit PIN is the record's own: a project file read into another record, or checked (into a record of
    // the check's own, whether the check passes or refuses the file), leaves this record's PIN as it was.
    void exitPinBelongsToItsRecord_data()
    {
        QTest::addColumn<QString>("read"); // "load" into another record, "check", "refused check"
        QTest::newRow("loaded into another record") << "load";
        QTest::newRow("checked") << "check";
        QTest::newRow("checked and refused after the PIN") << "refused check";
    }
    void exitPinBelongsToItsRecord()
    {
        QFETCH(QString, read);
        QVERIFY(load(projectFile("<ProjectInfo><ExitCode ExitPIN=\"0000\"/></ProjectInfo>")));
        // Confirms the starting value; without it the last comparison could pass for the wrong
        // reason.
        QCOMPARE(m_project->getExitPIN(), QString("0000"));

        const QString other = m_dir.path() + "/other.vlp";
        // The unclosed Broken element stands after the PIN, so the PIN has already been read when
        // the parse fails. With the fault further up, the row could not show whether a refused
        // file leaks its PIN.
        QVERIFY(writeFile(other, projectFile("<ProjectInfo><ExitCode ExitPIN=\"2222\"/></ProjectInfo>\n<Nodes/>"
                                             + QByteArray(read == "refused check" ? "<Broken>" : ""))));
        if (read == "load") {
            HRoot root;
            MProject project;
            QVERIFY(XVLPHandler::load(other, &root, &project, false));
            QCOMPARE(project.getExitPIN(), QString("2222"));
        } else {
            QString reason;
            // A passing check returns true with an empty reason, a refused one false with a reason
            // given.
            QCOMPARE(XVLPHandler::check(other, &reason), read == "check");
            QCOMPARE(reason.isEmpty(), read == "check");
            // Unlike load, which shows a dialog for a broken file, check reports through its
            // reason alone.
            QVERIFY(m_dialogs.isEmpty());
        }
        QCOMPARE(m_project->getExitPIN(), QString("0000"));
    }

    // A reset record is the record of no project: the fresh record's text, and no exit PIN.
    void resetForgetsEverything()
    {
        // Taken from the record init has just made instead of being written out, so the case still
        // holds if the default text changes.
        const QString fresh = m_project->getDialogString();
        QVERIFY(load(projectFile("<ProjectInfo><Facility name=\"Hall\"/><Engineer name=\"Ed\"/>"
                                 "<ExitCode ExitPIN=\"0000\"/></ProjectInfo>")));
        QCOMPARE(m_project->getExitPIN(), QString("0000"));
        m_project->reset();
        QCOMPARE(m_project->getDialogString(), fresh);
        QCOMPARE(m_project->getExitPIN(), QString());
    }

    // --- building the device tree -----------------------------------------------------------------------

    void buildsTreeFromArchive()
    {
        // The GPI node stands between the two gains to show that the reader finds its way back
        // after a skipped node. Its title is Gain, so were it taken by title alone, the chassis
        // would have a third child.
        const QByteArray vlp = projectFile("<ProjectInfo><Facility name=\"Lobby\"/></ProjectInfo>\n"
                                           + nodes(kChassis + block("Gain 1", 7) + "<Node className=\"GPI\">"
                                                   "<Property name=\"title\" value=\"Gain\"/></Node>"
                                                   + block("Gain 2", 8)));
        // This is a process-wide setting, not one of the case's own objects, so the case sets it
        // back at its end.
        UInstanceFolder::setExtractionFolder(m_dir.path() + "/unpacked");
        QString path = m_dir.path() + "/Lobby.cpz";
        QVERIFY(writeFile(path, archive({member("/Lobby.vlp", vlp), member("/Lobby.cpf", "<ControlPanel/>")})));
        QCOMPARE(UArchive::instance()->openDesign(path), UArchive::DesignFile::Unpacked);
        // The archive holds a .vlp and a .cpf member; findFile picks the project file by its
        // ending.
        QVERIFY(XVLPHandler::load(UArchive::instance()->findFile(".vlp"), m_root.get(), m_project.get(), false));

        QCOMPARE(m_project->getFacilityName(), QString("Lobby"));
        QCOMPARE(m_root->getCount(), 1);
        HChassis* chassis = mainChassis();
        QVERIFY(chassis);
        QCOMPARE(chassis->getLabel(), QString("Main Rack"));
        QCOMPARE(chassis->getNodeID(), 1);
        QCOMPARE(chassis->getIPAddress(), QString("127.0.0.1"));
        QVERIFY(chassis->isMain());
        QVERIFY(chassis->getFlag(HNode::NodeReferenced));
        // The main processor counts as its own main chassis, so code can ask a chassis and a block
        // the same question.
        QCOMPARE(chassis->getMainChassis(), chassis);
        // The not-modelled GPI node and its property are skipped; the blocks after it still attach.
        QCOMPARE(chassis->getCount(), 2);
        HNode* gain = chassis->getNode(0);
        QCOMPARE(gain->getLabel(), QString("Gain 1"));
        // The category is nowhere in the fixture; it is given while the tree is built.
        QCOMPARE(gain->getCategory(), QString("Blocks"));
        QCOMPARE(gain->getNodeID(), 7);
        QCOMPARE(gain->getParent(), chassis);
        QCOMPARE(gain->getMainChassis(), chassis);
        QVERIFY(!gain->getEmpty());
        QVERIFY(gain->getFlag(HNode::NodeReferenced));
        QCOMPARE(chassis->getNode(1)->getLabel(), QString("Gain 2"));
        QVERIFY(m_dialogs.isEmpty());
        UInstanceFolder::setExtractionFolder(QString());
    }

    // The tree's own entry point reads through the same reader; a model with a project path makes it a reload.
    void loadsThroughTheRoot()
    {
        const QString path = m_dir.path() + "/root.vlp";
        QVERIFY(writeFile(path, projectFile(nodes(kChassis + block("Gain 1", 7)))));
        MModel model;
        QVERIFY(m_root->loadModel(path, &model));
        QCOMPARE(m_root->getCount(), 1);
        QCOMPARE(mainChassis()->getNode(0)->getLabel(), QString("Gain 1"));
        QVERIFY(!m_root->loadModel(m_dir.path() + "/none.vlp", &model));
    }

    void readsNodeAttributes()
    {
        // Unset indexes are 0 for the port and -1 for the pin, and text that is no number must
        // give the same. QString::toInt answers 0 for x, which happens to suit the port but would
        // turn the pin into a valid-looking 0.
        QVERIFY(load(projectFile(nodes(kChassis + block("plain", 2) + block("indexed", 3, "portIndex=\"4\" pinIndex=\"5\"")
                                       + block("bad pin", 4, "portIndex=\"x\" pinIndex=\"x\"")))));
        HChassis* chassis = mainChassis();
        QVERIFY(chassis);
        QCOMPARE(chassis->getCount(), 3);
        QCOMPARE(chassis->getNode(0)->getPortIndex(), 0);
        QCOMPARE(chassis->getNode(0)->getPinIndex(), -1);
        QCOMPARE(chassis->getNode(1)->getPortIndex(), 4);
        QCOMPARE(chassis->getNode(1)->getPinIndex(), 5);
        QCOMPARE(chassis->getNode(2)->getPortIndex(), 0);
        QCOMPARE(chassis->getNode(2)->getPinIndex(), -1);
    }

    void ignoresNodesOutsideNodes()
    {
        // The stray block is well formed and follows an accepted chassis, so the element around it
        // is the one reason for it not to attach.
        QVERIFY(load(projectFile(nodes(kChassis) + "<Other>" + block("stray", 9) + "</Other>")));
        QCOMPARE(mainChassis()->getCount(), 0);
    }

    void dropsNodesOfARefusedChassis()
    {
        // A chassis the application does not know is dropped together with the nodes that follow it.
        QByteArray unknown = kChassis;
        // The first replacement touches just the title, because deviceType reads QDX-20 without
        // the (Main) part. The second renames the main-processor property, so the unknown chassis
        // makes no claim to be the main one.
        unknown.replace("QDX-20 (Main)", "QDX-999").replace("isMainQDX", "unused");
        QVERIFY(load(projectFile(nodes(kChassis + block("kept", 2) + unknown + block("dropped", 3)))));
        QCOMPARE(m_root->getCount(), 1);
        // The count also proves that the block called dropped was not handed to the earlier,
        // accepted chassis.
        QCOMPARE(mainChassis()->getCount(), 1);
        QCOMPARE(mainChassis()->getNode(0)->getLabel(), QString("kept"));
    }

    void refusesOldVersions_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("accepted");
        // The limit is 4.2, compared as a decimal number: 10 passes, which a comparison of text
        // would get wrong, and 4.19 fails because it is less than 4.2.
        QTest::newRow("4.2") << QByteArray("4.2") << true;
        QTest::newRow("4.3") << QByteArray("4.3") << true;
        QTest::newRow("10") << QByteArray("10") << true;
        QTest::newRow("4.19") << QByteArray("4.19") << false;
        // Not a decimal number, and therefore refused like the word and the empty text below,
        // although its first part looks recent enough.
        QTest::newRow("4.20.1") << QByteArray("4.20.1") << false;
        QTest::newRow("not a number") << QByteArray("new") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }

    void refusesOldVersions()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, accepted);
        QCOMPARE(load(projectFile(nodes(kChassis + block("Gain 1", 7)), version)), accepted);
        QCOMPARE(m_root->getCount(), accepted ? 1 : 0);
        if (accepted) {
            QVERIFY(m_dialogs.isEmpty());
            return;
        }
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().title, QString("Open Veltrane Designer File Error"));
        // The version is quoted as it stands in the file, so the row with an empty version expects
        // nothing between the colon and the bracket.
        QVERIFY(m_dialogs.first().text.startsWith("Veltrane Remote builder cannot open this file. (version: " + version
                                                  + ")\n\nVeltrane Designer files saved in a version earlier"));
        QVERIFY(m_dialogs.first().text.endsWith("(System->Update Firmware). "));
    }

    // A parse that stops takes out what it had built, so no half-read design is left.
    void leavesNothingOfABrokenFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        const QString warning = "Warning";
        QTest::newRow("unclosed element at the end")
            << projectFile(nodes(kChassis + block("Gain 1", 7))).replace("</Project>", "") << warning;
        QTest::newRow("broken inside a node")
            << projectFile(nodes(kChassis + "<Node className=\"Gain\"><Property name=\"title\"</Node>")) << warning;
        // The version comes after the nodes, so the chassis is already in the tree when the file
        // is refused and has to be taken out again.
        QTest::newRow("old version after the nodes")
            << "<Design>" + nodes(kChassis) + "<Project version=\"3.0\"/></Design>"
            << "Open Veltrane Designer File Error";
        // The length is given because the text holds zero bytes, at which the constructor would
        // otherwise stop: 4 bytes and the 7 letters of garbage make 11.
        QTest::newRow("not xml at all") << QByteArray("\x10\0\0\0garbage", 11) << warning;
        QTest::newRow("empty file") << QByteArray() << warning;
        // Refused before they can overflow the stack or expand into gigabytes.
        QTest::newRow("nodes nested 20000 deep")
            << projectFile(nodes(kChassis + QByteArray("<Nodes>").repeated(20000))) << warning;
        // The 64 elements inside Project make 65 levels. They are properly closed, so the depth
        // alone is the cause of the refusal.
        QTest::newRow("nested 65 deep") << projectFile(QByteArray("<a>").repeated(64) + QByteArray("</a>").repeated(64))
                                        << warning;
        // The entities grow step by step: a is 10 characters, b is 4 times that, c is 160, and the
        // name with three of them 480. Even so modest an expansion must be refused.
        QTest::newRow("entities in the facility name")
            << projectFile("<ProjectInfo><Facility name=\"&c;&c;&c;\"/></ProjectInfo>" + nodes(kChassis))
                   .replace("?>\n", "?>\n<!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">"
                                    "<!ENTITY c \"&b;&b;&b;&b;\">]>\n")
            << warning;
        // The design is otherwise valid, so it is the document type that gets it refused. The
        // replacement relies on the XML declaration ending its line.
        QTest::newRow("document type naming a file")
            << projectFile(nodes(kChassis)).replace("?>\n", "?>\n<!DOCTYPE Project SYSTEM \"/etc/hostname\">\n")
            << warning;
    }

    void leavesNothingOfABrokenFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        // ignoreMessage fails the row if the warning stays away, so every row, even the one with
        // the old version, has to report a fatal parse error.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        QVERIFY(!load(bytes));
        QCOMPARE(m_root->getCount(), 0);
        // Exactly one: a file refused for its version must not bring up the general warning as
        // well.
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().title, title);
    }

    void missingFileIsRefused()
    {
        QVERIFY(!XVLPHandler::load(m_dir.path() + "/none.vlp", m_root.get(), m_project.get(), false));
        QCOMPARE(m_root->getCount(), 0);
    }

    // Nested node blocks are not part of the format; they must not cost a node or memory.
    void survivesNestedNodes()
    {
        QVERIFY(load(projectFile(nodes(kChassis + "<Node className=\"Gain\"><Property name=\"title\" value=\"Gain\"/>"
                                       + nodes(block("inner", 5)) + "</Node>" + block("after", 6)))));
        // The two are the outer Gain and after; inner is not among the chassis' children. That
        // after attaches shows that the closing tags of the nested block did not upset the
        // reader's place.
        QCOMPARE(mainChassis()->getCount(), 2);
        QCOMPARE(mainChassis()->getNode(1)->getLabel(), QString("after"));
    }

    void logicViewIsNotRead()
    {
        // The node's own label stands after LogicView, so finding Logic 1 shows that the reader
        // takes up the node's properties again once the view has closed.
        const QByteArray logic = R"xml(<Node className="Logic">
<Property name="title" value="Logic"/>
<Property name="scriptFile" value="toggleff.js"/>
<Property name="controlCount" value="3"/>
<LogicView><Nodes>)xml" + block("hidden", 40) + R"xml(</Nodes><Property name="label" value="from the view"/></LogicView>
<Property name="label" value="Logic 1"/>
</Node>)xml";
        QVERIFY(load(projectFile(nodes(kChassis + logic + block("after", 41)))));
        HChassis* chassis = mainChassis();
        QCOMPARE(chassis->getCount(), 2);
        QCOMPARE(chassis->getNode(0)->getTitle(), QString("Logic"));
        QCOMPARE(chassis->getNode(0)->getLabel(), QString("Logic 1"));
        QCOMPARE(chassis->getNode(0)->getControlCount(), 3);
        QCOMPARE(chassis->getNode(1)->getLabel(), QString("after"));
    }

    void proxySettings()
    {
        // The proxy elements stand between two blocks because they act on the nodes that follow
        // them: before stays without the proxy, after gets it.
        const QByteArray design = projectFile(nodes(kChassis + block("before", 2) + "<RunKVEXProxyOnPC value=\"PCProxyOnly\"/>"
                                                    "<KVEXProxyIpOnPC value=\"10.0.0.5\"/>" + block("after", 3)));
        QVERIFY(load(design));
        HChassis* chassis = mainChassis();
        QVERIFY(!chassis->getNode(0)->getIsKvexUsePcProxy());
        QVERIFY(chassis->getNode(1)->getIsKvexUsePcProxy());
        // init emptied the store, so the design's address is taken over and kept.
        QCOMPARE(USettings::proxyStore()->value("kvexIp").toString(), QString("10.0.0.5"));
        QVERIFY(USettings::proxyStore()->value("isKvexIpSet").toBool());

        // An address stored on this computer wins over the next design's.
        USettings::proxyStore()->setValue("kvexIp", "192.168.1.9");
        // The tree is new but the store is left as it is, as when a second design is opened on the
        // same computer.
        m_root = std::make_unique<HRoot>();
        QByteArray other = design;
        QVERIFY(load(other.replace("10.0.0.5", "10.0.0.6")));
        QCOMPARE(USettings::proxyStore()->value("kvexIp").toString(), QString("192.168.1.9"));
        // The node must follow the stored address too, not just the store; otherwise the two would
        // disagree.
        QCOMPARE(mainChassis()->getNode(1)->getPcProxyIp(), QString("192.168.1.9"));
    }

    void groupsSetsAndPanelLists()
    {
        const QByteArray design = projectFile(nodes(kChassis) + R"xml(
<Groups>
<Group id="5"><Property name="label" value="Zone levels"/></Group>
<Group id="6"><Property name="label" value="Unused"/></Group>
</Groups>
<ParameterSets><ParameterSet id="3"><Property name="label" value="Evening"/></ParameterSet></ParameterSets>
<ParameterSetLists><PanelList id="9"><Property name="label" value="Scenes"/></PanelList></ParameterSetLists>
<RCGroups><RCGroup id="0"/></RCGroups>
<Assignment>
<Group id="5"><Assign targetID="7"/></Group>
<PanelList id="9"><Assign targetID="3"/><Assign targetID="4"/></PanelList>
<RCGroup id="0"/><RCGroup id="x"/>
</Assignment>)xml");
        // The design also assigns RCGroup entries with the ids 0 and x. They must not make the
        // load fail.
        QVERIFY(load(design));
        HChassis* chassis = mainChassis();
        HNode* zone = m_root->findNode("Groups", "id", "5");
        QVERIFY(zone);
        QCOMPARE(zone->getParent(), chassis);
        // Group 5 has an Assign entry and group 6 has none, which is what getEmpty tells apart.
        QVERIFY(!zone->getEmpty());
        HNode* emptyGroup = m_root->findNode("Groups", "id", "6");
        QVERIFY(emptyGroup);
        QVERIFY(emptyGroup->getEmpty());
        auto* list = qobject_cast<HParameterSetList*>(m_root->findNode("ParameterSetLists", "id", "9"));
        QVERIFY(list);
        QList<QString> items;
        QList<int> indexes;
        list->getItemandIndexLists(items, indexes);
        // The two lists may differ in length: sets 3 and 4 are assigned, but just set 3 is
        // defined, so there is one label beside two indexes. Do not pair them by position.
        QCOMPARE(items, QList<QString>{"Evening"});
        QCOMPARE(indexes, (QList<int>{3, 4}));
    }

    // Reading the same design again merges into the existing nodes; nothing the tree holds is replaced.
    void reloadKeepsNodes()
    {
        const QByteArray design = projectFile(nodes(kChassis + block("Gain 1", 7) + block("Gain 2", 8))
                                              + "<Groups><Group id=\"5\"/></Groups>");
        QVERIFY(load(design));
        // A QPointer turns null when its object is deleted, so the check after the reload notices
        // a node that was destroyed and made anew, even at the same address.
        QPointer<HChassis> chassis = mainChassis();
        QPointer<HNode> gain = chassis->getNode(0);
        QVERIFY(load(design, true));
        QVERIFY(chassis && gain);
        QCOMPARE(m_root->getCount(), 1);
        QCOMPARE(mainChassis(), chassis.data());
        QCOMPARE(chassis->getNode(0), gain.data());
        QCOMPARE(gain->getMainChassis(), chassis.data());
        QVERIFY(gain->getFlag(HNode::NodeReferenced));
        // Two gains and the group; a reload that added instead of merging would give more.
        QCOMPARE(chassis->getCount(), 3);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it or the program does not link.
VLR_TEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
