// The chassis finder on hand-written project files: the titles of the amplifiers that a group's members sit
// in, in assignment order, read in the code page the file declares.

#include "LogCapture.h"
#include "TestSupport.h"
#include "XChasisFinder.h"

namespace {

// A project file in the layout the design tool writes: nodes under device elements whose "pelmetNodeID"
// names the amplifier node, and an assignment section naming nodes by id.
QByteArray projectFile(const QByteArray& assignment, const QByteArray& declaration = "encoding=\"utf-8\"")
{
    // Nodes 31 and 32 belong to amplifier 500, "Amp North", and 41 to 600, "Amp South". Node 51
    // sits under a device without "pelmetNodeID", and 61 leads to amplifier 800, which has no
    // title. The title stands before the id in one amplifier and after it in the other, so a
    // lookup has to search the siblings both ways.
    return "<?xml version=\"1.0\" " + declaration + "?>\n"
           "<Project version=\"4.2\">\n"
           " <Nodes>\n"
           "  <Device pelmetNodeID=\"500\">\n"
           "   <Node className=\"Gain\"><Property name=\"nodeID\" value=\"31\"/></Node>\n"
           "   <Node className=\"Gain\"><Property name=\"nodeID\" value=\"32\"/></Node>\n"
           "  </Device>\n"
           "  <Device pelmetNodeID=\"600\">\n"
           "   <Node className=\"Gain\"><Property name=\"nodeID\" value=\"41\"/></Node>\n"
           "  </Device>\n"
           "  <Device qdxNodeID=\"700\">\n"
           "   <Node className=\"Gain\"><Property name=\"nodeID\" value=\"51\"/></Node>\n"
           "  </Device>\n"
           "  <Device pelmetNodeID=\"800\">\n"
           "   <Node className=\"Gain\"><Property name=\"nodeID\" value=\"61\"/></Node>\n"
           "  </Device>\n"
           "  <Node className=\"KVE\"><Property name=\"title\" value=\"Amp North\"/>"
           "<Property name=\"nodeID\" value=\"500\"/></Node>\n"
           "  <Node className=\"KVE\"><Property name=\"nodeID\" value=\"600\"/>"
           "<Property name=\"title\" value=\"Amp South\"/></Node>\n"
           "  <Node className=\"KVE\"><Property name=\"nodeID\" value=\"800\"/></Node>\n"
           " </Nodes>\n"
           + assignment + "</Project>\n";
}

// An empty target list gives a group without members, while an empty string in the list gives a
// member whose targetID is blank. The finder reports these two cases differently.
QByteArray group(const QByteArray& id, const QList<QByteArray>& targets)
{
    QByteArray text = "  <Group id=\"" + id + "\">\n";
    for (const QByteArray& target : targets)
        text += "   <Assign targetID=\"" + target + "\" targetProp=\"level\"/>\n";
    return text + "  </Group>\n";
}

QByteArray assignment(const QByteArray& groups)
{
    return " <Assignment>\n" + groups + " </Assignment>\n";
}

} // namespace

class TestChassisFinder : public QObject
{
    Q_OBJECT

private slots:
    // An empty "logged" means that no failure line may appear. Otherwise it holds the beginning of
    // the first failure line, cut off before any part that varies.
    void groupChassis_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("logged");

        // One file serves most rows, which then differ only in the group asked for. In group 12,
        // node 99 does not exist and 61 has an untitled amplifier; both are passed over, and 41
        // still yields "Amp South".
        const QByteArray groups = group("7", {"31", "41"}) + group("8", {"31", "31", "32"}) + group("9", {"51", "41"})
                                  + group("10", {}) + group("11", {"", ""}) + group("12", {"99", "61", "41"});
        const QByteArray file = projectFile(assignment(groups));
        QTest::newRow("two amplifiers") << file << "7" << QStringList{"Amp North", "Amp South"} << "";
        // A repeated target counts once; two members of one amplifier give its title twice.
        QTest::newRow("repeated target") << file << "8" << QStringList{"Amp North", "Amp North"} << "";
        // Node 51 is dropped without a failure line, and the member after it is still resolved.
        QTest::newRow("device without amplifier id") << file << "9" << QStringList{"Amp South"} << "";
        QTest::newRow("unknown group") << file << "77" << QStringList() << "";
        QTest::newRow("group without members") << file << "10" << QStringList()
                                               << "Failed to find XML nodes at /Assignment/Group[@id=";
        QTest::newRow("members without ids") << file << "11" << QStringList()
                                             << "Failed to find XML attribute values for /Assignment/Group[@id=";
        QTest::newRow("unknown member and untitled amplifier")
            << file << "12" << QStringList{"Amp South"} << "Failed to find XML node at ../Property";
        // The file is well formed but has no Assignment element, unlike the next row, where Nodes
        // is never closed and parsing itself fails.
        QTest::newRow("missing assignment") << projectFile("") << "7" << QStringList()
                                            << "Failed to find XML node at /Assignment";
        QTest::newRow("not XML") << QByteArray("<Project><Nodes></Project>") << "7" << QStringList()
                                 << "Failed to parse raw XML of vlp file at line: ";
    }

    void groupChassis()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, groupId);
        QFETCH(QStringList, titles);
        QFETCH(QString, logged);

        XChasisFinder finder;
        QStringList got;
        QStringList lines;
        {
            // The capture lasts only for this block, so its lines are copied out before it ends
            // and the checks below run without it.
            LogCapture capture;
            got = finder.getGroupChassis(xml, groupId);
            lines = capture.lines();
        }
        QCOMPARE(got, titles);
        // The first line names the group; a failure adds its own line, a device without an amplifier none.
        QVERIFY(!lines.isEmpty() && lines.first().startsWith("Finding group chessis for gorup "));
        // Drops the announcement that opens every search, leaving only failure lines.
        const QStringList failures = lines.mid(1);
        if (logged.isEmpty()) {
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        } else {
            // Only the first failure is compared; further ones may follow it, as when a group has
            // two bad members.
            QVERIFY2(!failures.isEmpty() && failures.first().startsWith(logged), qPrintable(failures.join('\n')));
        }
    }

    void windows1252Title()
    {
        // Only the declaration changes here; the rest of the file is plain ASCII, which reads the
        // same in both code pages. The space after \xE9 also ends the escape, which would
        // otherwise take in any hex digits that followed.
        QByteArray file = projectFile(assignment(group("7", {"31"})), "encoding=\"Windows-1252\"");
        // "Café €" in Windows-1252: é is E9 and the euro sign 80, neither valid UTF-8 on its own.
        file.replace("Amp North", "Caf\xE9 \x80");
        XChasisFinder finder;
        QCOMPARE(finder.getGroupChassis(file, "7"), QStringList{QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC")});
    }

    void searchesInDocumentOrder()
    {
        XChasisFinder finder;
        // The search helpers work on the document held by the finder, so it must be set first.
        // getGroupChassis is given its XML directly instead.
        finder.setDoc(projectFile(assignment(group("7", {"31", "41"}))));
        const QDomElement assignmentNode = finder._findAssignmentNode();
        QVERIFY(!assignmentNode.isNull());
        // The search goes below the direct children: the two Assign elements lie inside a Group,
        // one level further down.
        const QList<QDomElement> assigns = finder._findAllChildAssignNodes(assignmentNode);
        QCOMPARE(assigns.size(), 2);
        QCOMPARE(finder._findAllTargetIdAssignments(assigns), (QStringList{"31", "41"}));
        // Id 7 belongs to a Group element, so the search for the other kind of assignment must
        // come back null.
        QVERIFY(finder._findPSetAssignmentNode(assignmentNode, "7").isNull());
        // Matches a Property by its value. From there the title is a later sibling, as "Amp South"
        // is written after its id.
        const QDomElement property = finder._findPropertyNodeByValue("600");
        QCOMPARE(finder._findSiblingByNameAttr(property, "title").attribute("value"), QString("Amp South"));
        // Two steps up, from the Property to its Node and from the Node to the Device that carries
        // the id 700.
        const QDomNode device = finder._findParent(finder._findParent(finder._findPropertyNodeByValue("51")));
        QCOMPARE(finder._findQdxIdAttribute(device), QString("700"));
        QCOMPARE(finder._debugOutputNode(device), QString("<Device qdxNodeID=700 >"));
        // The expected message has to be announced before the call that prints it. Qt Test then
        // also fails the test if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "Debug node not an element;");
        QCOMPARE(finder._debugOutputNode(QDomNode()), QString());
        QCOMPARE(finder._findPropertyValue(QDomNode()), QString());
    }
};

VLR_TEST_MAIN(TestChassisFinder)
#include "tst_chassisfinder.moc"
