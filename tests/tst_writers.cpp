// The write side of a design: project record, canvas, scenes with their controls and attributes, and the
// chassis connections through the XML writer, compared byte for byte with a hand-written file; the keys of
// the widget kinds that write themselves, built on the real QML items and read back by the control-panel
// reader; the canvas device record; and the archive writer, compared with archives built straight from the
// file layout.

#include "CAttributes.h"
#include "CCanvas.h"
#include "CCanvasRecord.h"
#include "CComposite.h"
#include "CControl.h"
#include "DesignWriter.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HRoot.h"
#include "HardwareFixtures.h"
#include "MModel.h"
#include "MProject.h"
#include "TestSupport.h"
#include "UArchive.h"
#include "UArchiveHeader.h"
#include "UInstanceFolder.h"
#include "WDelegate.h"
#include "WActiveCombo.h"
#include "WComboSelection.h"
#include "WPolygon.h"
#include "WRegion.h"
#include "WRoomSelection.h"
#include "WidgetHarness.h"
#include "XmlWriter.h"
#include "tst_panel_fakes.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace HardwareFixtures;

namespace {

QByteArray readFile(const QString& path)
{
    // A file that can't be opened gives a marker text with its path, so a comparison fails and
    // names the file instead of matching an empty result.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Takes a list of pairs and not a map, because the order counts and a key may come more than once,
// as "action" does below.
void fill(CAttributes& attributes, const QString& section, const QList<QPair<QString, QString>>& keys)
{
    for (const auto& key : keys)
        attributes.process(section, key.first, key.second);
    // Closes the section once all its keys are in.
    attributes.terminate(section);
}

// The chassis comes back without a parent, so the caller has to add it to a tree. The connect flag
// decides whether it shows up among the written connections.
HChassis* connectedChassis(const QStringList& properties, bool connect)
{
    auto* chassis = new HChassis;
    applyProperties(chassis, properties);
    if (connect)
        chassis->setFlag(HNode::NodeConnect);
    return chassis;
}

// The controls of the widget kinds that write themselves, each with every key its kind takes set to a value
// other than the item's default, and the element its widget writes inside the control.
struct WrittenKind
{
    QString title;
    QString type;
    // The keys stand in the order they are given to the widget, which need not be the order it
    // writes: the region gets z third but writes it after height.
    WidgetTest::WidgetElement widget;
    // Indented by two tabs, the depth the element has inside the control's widget property, so
    // that it can be put there unchanged.
    QByteArray element;
};

// The position in this list matters: it is the data row's index in widgetKeysWritten_data() and
// the control's index in widgetKeysReadBack(), 0 for the region up to 3 for the swatch row. A new
// kind belongs at the end.
QList<WrittenKind> writtenKinds()
{
    // The expected elements also fix the spelling of values. A named colour comes out as hex
    // digits, so "blue" becomes #0000ff, while a colour with alpha keeps its eight digits with the
    // alpha first. Angle brackets, ampersands and quotes in the path become decimal character
    // references.
    return {
        {"Stage", "Region",
         {"region",
          {{"x", "100"}, {"y", "50.5"}, {"z", "2"}, {"width", "60"}, {"height", "40"},
           {"path", "..\\Main\\Stage <2> & \"B\""}, {"fieldcolor", "#80ff0000"}, {"bordercolor", "blue"},
           {"borderwidth", "2.5"}, {"polygon", "0,0 60,0 30.25,40"}}},
         "\t\t<region>\n"
         "\t\t\t<x>100</x>\n"
         "\t\t\t<y>50.5</y>\n"
         "\t\t\t<width>60</width>\n"
         "\t\t\t<height>40</height>\n"
         "\t\t\t<z>2</z>\n"
         "\t\t\t<path>..\\Main\\Stage &#60;2&#62; &#38; &#34;B&#34;</path>\n"
         "\t\t\t<fieldcolor>#80ff0000</fieldcolor>\n"
         "\t\t\t<bordercolor>#0000ff</bordercolor>\n"
         "\t\t\t<borderwidth>2.5</borderwidth>\n"
         "\t\t\t<polygon>0,0 60,0 30.25,40</polygon>\n"
         "\t\t</region>\n"},
        // The room takes "path" and "fieldcolor" but keeps neither, so it writes neither; z is its item's own.
        {"Room Layout", "RoomSelector",
         {"roomselector",
          {{"x", "0"}, {"y", "10"}, {"width", "90"}, {"height", "90"}, {"path", "Elsewhere"}, {"fieldcolor", "red"},
           {"selectedOpacity", "0.8"}, {"unselectedOpacity", "0.25"}, {"bordercolor", "#102030"},
           {"borderwidth", "1"}, {"polygon", "0,0 90,0 90,60 90,90 60,90 0,90"}}},
         "\t\t<roomselector>\n"
         "\t\t\t<x>0</x>\n"
         "\t\t\t<y>10</y>\n"
         "\t\t\t<width>90</width>\n"
         "\t\t\t<height>90</height>\n"
         "\t\t\t<z>1</z>\n"
         "\t\t\t<selectedOpacity>0.8</selectedOpacity>\n"
         "\t\t\t<unselectedOpacity>0.25</unselectedOpacity>\n"
         "\t\t\t<bordercolor>#102030</bordercolor>\n"
         "\t\t\t<borderwidth>1</borderwidth>\n"
         "\t\t\t<polygon>0,0 90,0 90,60 90,90 60,90 0,90</polygon>\n"
         "\t\t</roomselector>\n"},
        // The separator keeps its closing blank.
        {"Active Combination", "ActiveRoomCombo",
         {"activeroomcombo",
          {{"x", "15"}, {"y", "0"}, {"width", "200"}, {"height", "23"}, {"z", "3"}, {"color", "#336699"},
           {"scale", "1.5"}, {"bordercolor", "#cc000000"}, {"borderwidth", "2"}, {"separator", " + "},
           {"sideMargins", "10"}, {"autosize", "false"}}},
         "\t\t<activeroomcombo>\n"
         "\t\t\t<x>15</x>\n"
         "\t\t\t<y>0</y>\n"
         "\t\t\t<width>200</width>\n"
         "\t\t\t<height>23</height>\n"
         "\t\t\t<z>3</z>\n"
         "\t\t\t<color>#336699</color>\n"
         "\t\t\t<scale>1.5</scale>\n"
         "\t\t\t<bordercolor>#cc000000</bordercolor>\n"
         "\t\t\t<borderwidth>2</borderwidth>\n"
         "\t\t\t<separator> + </separator>\n"
         "\t\t\t<sideMargins>10</sideMargins>\n"
         "\t\t\t<autosize>false</autosize>\n"
         "\t\t</activeroomcombo>\n"},
        {"Combination Control", "ComboSelector",
         {"comboselector", {{"x", "15"}, {"y", "5"}, {"width", "150"}, {"height", "50"}, {"sideMargins", "20"}}},
         "\t\t<comboselector>\n"
         "\t\t\t<x>15</x>\n"
         "\t\t\t<y>5</y>\n"
         "\t\t\t<width>150</width>\n"
         "\t\t\t<height>50</height>\n"
         "\t\t\t<z>1</z>\n"
         "\t\t\t<sideMargins>20</sideMargins>\n"
         "\t\t</comboselector>\n"},
    };
}

QByteArray writeControl(CControl* control)
{
    QByteArray written;
    XmlWriter writer;
    writer.setByteArray(&written);
    control->write(&writer);
    // The writer is still alive when the bytes are returned, so they are flushed here and not left
    // to its destruction.
    writer.flush();
    return written;
}

// A control without node or attributes as it writes itself around its widget's element.
QByteArray controlWritten(const WrittenKind& kind)
{
    // The id 7 is fixed here, so a test must give its control the same one before writing. The
    // attributes property is expected even when it has nothing inside, and always after the
    // widget.
    return "<Control name=\"" + kind.title.toUtf8() + "\" type=\"" + kind.type.toUtf8() + "\">\n"
           "\t<id>7</id>\n"
           "\t<Property name=\"widget\">\n" + kind.element + "\t</Property>\n"
           "\t<Property name=\"attributes\">\n"
           "\t</Property>\n"
           "</Control>\n";
}

// Written bytes compared line by line, so that a failure names the first line that differs.
QStringList linesOf(const QByteArray& written)
{
    // Splitting keeps the empty piece after the last line feed, so a missing or extra line end at
    // the close still shows up as a difference.
    return QString::fromUtf8(written).split(QLatin1Char('\n'));
}

} // namespace

// Trees of nodes, scenes and controls are built in memory, written into a byte array or a file,
// and compared with fixed bytes or read back. The tests share one temporary folder for the whole
// run and keep apart by using different file names in it, so a new test needs names of its own.
class TestWriters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};

private slots:
    // The archive is a single object for the whole process, so its list of members is emptied
    // after each test.
    void cleanup() { UArchive::instance()->clear(); }

    void designWritesAsExpected()
    {
        // Device tree: the bound block, and chassis whose connections are written once per address.
        HRoot root;
        HChassis* main = connectedChassis({"title=QDX-20 (Main)", "label=Main", "nodeID=12", "deviceType=QDX-20",
                                           "ipAddress=127.0.0.1", "ipPort=10057"},
                                          true);
        root.addNode(main);
        // This chassis has no nodeID, which covers a connection written without one.
        root.addNode(connectedChassis({"title=QDX-40", "label=Side Rack", "deviceType=QDX-40", "ipAddress=127.0.0.2"},
                                      true));
        // Connected like Main but with the same address, so it must add neither a connection nor a
        // second entry in the address list.
        root.addNode(connectedChassis({"title=QDX-20", "label=Twin", "nodeID=14", "deviceType=QDX-20",
                                       "ipAddress=127.0.0.1"},
                                      true));
        // Its address is unique, but without the connect flag it must not be written.
        root.addNode(connectedChassis({"title=QDX-70", "label=Idle", "nodeID=15", "deviceType=QDX-70",
                                       "ipAddress=127.0.0.3"},
                                      false));
        // The slider below is bound to this block, while the button has no node, so both forms of
        // a written control occur.
        auto* gain = new HBlock;
        main->addNode(gain);
        applyProperties(gain, {"title=Gain", "label=Lobby", "nodeID=31"});

        MProject project;
        QString section = "Facility", key = "name";
        // The ampersand here, and the accent and quotes in the customer's name, make the escaping
        // and the UTF-8 output part of the byte comparison.
        project.processAttributes(section, key, "Lobby & Hall");
        for (const auto& [s, k, v] : QList<std::tuple<QString, QString, QString>>{
                 {"BusinessManeger", "name", "Ann"},
                 {"BusinessManeger", "email", "ann@example.com"},
                 {"BusinessManeger", "tel", "555-0100"},
                 {"Engineer", "name", "Bob"},
                 {"Customer", "name", QString::fromUtf8("Caf\xC3\xA9 \"Nord\"")},
                 {"Customer", "address", "1 Main St"},
                 {"Comments", "comment1", "first"},
                 {"ExitCode", "exitPIN", "4321"}}) {
            section = s;
            key = k;
            project.processAttributes(section, key, v);
        }

        CCanvas canvas;
        CCanvasRecord record;
        // One tab-separated line: device, size, aspect as a number and aspect as text.
        // canvasRecord_data() covers the odd forms.
        record.loadRecord("Tablet\t10\t1.333333\t4:3\n");
        canvas.setFromRecord(&record);

        // The root is declared before the scenes, so the block that the slider is bound to
        // outlives the control tree.
        CComposite scenes;
        scenes.setType("Scenes");
        auto* scene = new CComposite;
        scene->setFunction("Scene");
        scene->setTitle("Main");
        scenes.addControl(scene);
        auto* panel = new CComposite;
        panel->setFunction("Panel");
        panel->setTitle("Lobby");
        scene->addControl(panel);
        panel->setPanelType("complete");
        auto* level = new CControl;
        level->setSection("Control");
        level->setTitle("Level");
        level->setType("Slider");
        level->setID(101);
        level->setNode(gain);
        // "link" is not written back: the writer gives the keys the reader needs to build the control.
        fill(*level->getAttributes(), "range",
             {{"index1", "1"}, {"minimum", "-60"}, {"maximum", "12"}, {"step", "0.5"}, {"format", "nn.n"},
              {"units", "dB"}, {"transform", "strV"}, {"struct", "1"}, {"link", "5"}});
        panel->addControl(level);
        auto* mute = new CControl;
        mute->setSection("Control");
        mute->setTitle("Mute & Co");
        mute->setType("Button");
        mute->setID(102);
        // "action" comes twice on purpose: the second value must be added to the first and not
        // replace it. A pair of indexes and a set with commas are covered by the same list.
        fill(*mute->getAttributes(), "list",
             {{"index1", "2"}, {"index2", "3"}, {"set", "F,O,T"}, {"transform", "chrL"}, {"struct", "2"},
              {"enableEdit", "0"}, {"channelLabel", "Mic A"}, {"cardPin", "4"}, {"action", "SET"},
              {"action", "RESET"}, {"doNotPoll", "1"}});
        panel->addControl(mute);

        QByteArray written;
        {
            // The writer lives in a block of its own: its end brings out whatever is still
            // buffered, and the bytes are compared only after that.
            XmlWriter writer;
            writer.setByteArray(&written);
            QVERIFY(writer.writeHeader());
            QVERIFY(writer.openSection("Design"));
            QVERIFY(project.write(&writer));
            QVERIFY(canvas.write(&writer));
            QVERIFY(scenes.write(&writer));
            QVERIFY(writer.openSection("Connections"));
            // root.write() collects the addresses it has written in this list, which is how it
            // recognises one that comes again. Four chassis leave two entries: Twin repeats Main's
            // address and Idle is not connected.
            QList<QString> addresses;
            root.write(&writer, addresses);
            QCOMPARE(addresses, (QList<QString>{"127.0.0.1", "127.0.0.2"}));
            QVERIFY(writer.closeSection("Connections"));
            QVERIFY(writer.closeSection("Design"));
        }
        // If the test data is not found the path is empty, and readFile() then gives its marker
        // text, so the comparison fails instead of passing on nothing.
        QCOMPARE(written, readFile(QFINDTESTDATA("fixtures/periph/design_expected.xml")));

        // Without a writer nothing is written and the answer is false.
        QList<QString> none;
        QVERIFY(!project.write(nullptr));
        QVERIFY(!canvas.write(nullptr));
        QVERIFY(!scenes.write(nullptr));
        QVERIFY(!main->write(nullptr, none));
        QVERIFY(!level->getAttributes()->write(nullptr));
        scenes.clearControls();
    }

    // What the writer gives, the control-panel reader takes back: the same scenes, panels, controls, bindings
    // and attributes.
    void writtenScenesReadBack()
    {
        // The parent item for what the recording factory makes. It is local to this test, so the
        // factory is taken out of the shared WDelegate again before the test ends.
        QQuickItem scene;
        WDelegate::instance()->setFactory(new RecordingWidgetFactory(&scene));
        MModel model;
        HRoot root;
        // Writing and reading use this same tree, so the binding can be checked by the block's
        // address and not merely by its title.
        auto* rack = new HChassis;
        rack->setLabel("Main");
        rack->setNodeID(12);
        root.addNode(rack);
        auto* gain = new HBlock;
        rack->addNode(gain);
        applyProperties(gain, {"title=Gain", "label=Lobby", "nodeID=31"});

        const QString path = m_dir.filePath("roundtrip.cpf");
        {
            // The written tree lives in an inner block and is gone before reading starts, so what
            // is found later can only come from the file. The file is closed by the end of the
            // block too.
            CComposite scenes;
            scenes.setType("Scenes");
            auto* sceneNode = new CComposite;
            sceneNode->setFunction("Scene");
            sceneNode->setTitle("Main");
            scenes.addControl(sceneNode);
            auto* panel = new CComposite;
            panel->setFunction("Panel");
            panel->setTitle("Lobby & Hall");
            sceneNode->addControl(panel);
            panel->setPanelType("custom");
            auto* level = new CControl;
            level->setSection("Control");
            level->setTitle("Level");
            level->setType("Slider");
            level->setID(101);
            level->setNode(gain);
            fill(*level->getAttributes(), "range",
                 {{"index1", "3"}, {"minimum", "-60"}, {"maximum", "12"}, {"step", "0.5"}, {"transform", "strV"},
                  {"struct", "1"}, {"units", "dB"}});
            panel->addControl(level);

            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            XmlWriter writer;
            writer.setFile(&file);
            writer.writeHeader();
            writer.openSection("ControlPanel");
            QVERIFY(scenes.write(&writer));
            writer.closeSection("ControlPanel");
            // Flushed while the file is still open, so all the bytes are in it before the reader
            // opens it.
            writer.flush();
            scenes.clearControls();
        }

        CComposite read;
        // The model is set before loading, so it is in place while the controls are being read.
        read.setModel(&model);
        QVERIFY(read.loadControl(&root, nullptr, path, QString()));
        // The object that reads stands for the "Scenes" level itself, so its first child is
        // already the scene, then comes the panel, then the slider.
        auto* sceneRead = qobject_cast<CComposite*>(read.getControl(0));
        QVERIFY(sceneRead);
        QCOMPARE(sceneRead->getTitle(), QString("Main"));
        auto* panelRead = qobject_cast<CComposite*>(sceneRead->getControl(0));
        QVERIFY(panelRead);
        QCOMPARE(panelRead->getTitle(), QString("Lobby & Hall"));
        QCOMPARE(panelRead->getPanelType(), QString("custom"));
        CControl* levelRead = panelRead->getControl(0);
        QVERIFY(levelRead);
        QCOMPARE(levelRead->getTitle(), QString("Level"));
        QCOMPARE(levelRead->getType(), QString("Slider"));
        QCOMPARE(levelRead->getID(), 101u);
        // The very same object as was bound before writing: the reader has looked it up in the
        // tree under root.
        QCOMPARE(levelRead->getNode(), gain);
        CAttributes* attributes = levelRead->getAttributes();
        QCOMPARE(attributes->getAttributeType(), QString("range"));
        QCOMPARE(attributes->getIndex1(), 3);
        // -60, 12 and 0.5 can be held exactly as floats, so the way through text loses nothing.
        QCOMPARE(attributes->getMinimum(), -60.0f);
        QCOMPARE(attributes->getMaximum(), 12.0f);
        QCOMPARE(attributes->getStep(), 0.5f);
        QCOMPARE(attributes->getTransform(), QString("strV"));
        QCOMPARE(attributes->getStruct(), 1u);
        QCOMPARE(attributes->getUnits(), QString("dB"));
        // The controls go first, while the item they were made for and the factory still exist.
        read.clearControls();
        WDelegate::instance()->setFactory(nullptr);
        // Objects released with deleteLater() would otherwise wait for an event loop. Their
        // deletion is carried out here, while the local scene item is still alive, and not during
        // some later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- widget keys -----------------------------------------------------------------------------------------

    void widgetKeysWritten_data()
    {
        QTest::addColumn<int>("kind");
        const QList<WrittenKind> kinds = writtenKinds();
        // The row carries just the index; widgetKeysWritten() builds the list again and takes its
        // entry from there.
        for (int i = 0; i < kinds.size(); ++i)
            QTest::newRow(qPrintable(kinds.at(i).widget.element)) << i;
    }

    void widgetKeysWritten()
    {
        QFETCH(int, kind);
        const WrittenKind fixture = writtenKinds().at(kind);
        // Set in the test itself, since this class has no init() and such a pattern ends with the
        // test function.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/")));
        WidgetTest::WidgetScene scene;
        CControl* control = scene.makeControl(nullptr, fixture.title, fixture.type, {fixture.widget}, {}, nullptr, false);
        // Must match the id in controlWritten().
        control->setID(7);
        // Checked before writing, so a widget that could not be made is reported as such and not
        // as a long difference in the text.
        QVERIFY(control->findWidget(fixture.widget.element));
        QCOMPARE(linesOf(writeControl(control)), linesOf(controlWritten(fixture)));
    }

    // Written, read by the control-panel reader and written again: the same bytes, so every key written comes
    // back into the widget (each fixture value differs from the item's default); a few read straight too.
    void widgetKeysReadBack()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/")));
        WidgetTest::WidgetScene scene;
        // The written controls are put between these opening lines and the closing ones below,
        // because a control's text alone has no declaration and several in a row would have no
        // common root.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VLD>\n<Controls>\n";
        QByteArray expected;
        for (const WrittenKind& fixture : writtenKinds()) {
            CControl* control =
                scene.makeControl(nullptr, fixture.title, fixture.type, {fixture.widget}, {}, nullptr, false);
            control->setID(7);
            const QByteArray written = writeControl(control);
            xml += written;
            expected += written;
        }
        xml += "</Controls>\n</VLD>\n";

        CComposite read;
        read.readControl(nullptr, xml);
        // Compared before the texts: a control lost in reading then shows as a wrong count, and
        // the loop below covers all of them.
        QCOMPARE(read.getCount(), writtenKinds().size());
        QByteArray rewritten;
        for (int i = 0; i < read.getCount(); ++i) {
            QVERIFY(read.getControl(i));
            rewritten += writeControl(read.getControl(i));
        }
        // A key that was written but not taken back would leave the item's default, and the second
        // text would differ from the first at that line.
        QCOMPARE(linesOf(rewritten), linesOf(expected));

        // Equal texts show that the values survive; the getters below show that they also arrived
        // where the program reads them.
        auto* region = qobject_cast<WPolygon*>(read.getControl(0)->findWidget(QStringLiteral("region")));
        QVERIFY(region);
        QCOMPARE(region->getPath(), QString("..\\Main\\Stage <2> & \"B\""));
        QCOMPARE(region->getVertices(), (QList<QPointF>{{0, 0}, {60, 0}, {30.25, 40}}));
        // The text #80ff0000 has its alpha first, whereas QColor takes it last: red 255, no green
        // or blue, alpha 0x80.
        QCOMPARE(region->getProperty("fieldColor").value<QColor>(), QColor(255, 0, 0, 0x80));
        auto* room = qobject_cast<WRoomSelection*>(read.getControl(1)->findWidget(QStringLiteral("roomselector")));
        QVERIFY(room);
        QCOMPARE(room->getSelectedOpacity(), 0.8f);
        QCOMPARE(room->getUnselectedOpacity(), 0.25f);
        auto* strip = qobject_cast<WActiveCombo*>(read.getControl(2)->findWidget(QStringLiteral("activeroomcombo")));
        QVERIFY(strip);
        // Both blanks around the plus sign must survive, although many readers trim the text of an
        // element.
        QCOMPARE(strip->getSeparator(), QString(" + "));
        QCOMPARE(strip->getProperty("autoSize").toBool(), false);
        auto* row = qobject_cast<WComboSelection*>(read.getControl(3)->findWidget(QStringLiteral("comboselector")));
        QVERIFY(row);
        QCOMPARE(row->getSideMargins(), 20);
        // The rectangle is put together from the four separate keys x, y, width and height.
        QCOMPARE(row->getBounds(), QRectF(15, 5, 150, 50));
        read.clearControls();
    }

    // A widget without its item, or without a writer, writes nothing: the reader could take none of its keys.
    void widgetWithoutItemWritesNothing()
    {
        // Constructed directly and not by a scene, so none of the four ever gets a QML item.
        WRoomSelection room;
        WActiveCombo strip;
        WComboSelection row;
        WRegion region;
        const QList<QPair<WWidget*, QString>> widgets{
            {&room, "roomselector"}, {&strip, "activeroomcombo"}, {&row, "comboselector"}, {&region, "region"}};
        for (const auto& [widget, kind] : widgets) {
            // The kind is set so that the missing item, and not a missing element name, is the
            // reason for the refusal.
            widget->setType(kind);
            QByteArray written;
            {
                // The inner block ends the writer before the bytes are checked, so an empty result
                // can't be output that is still buffered.
                XmlWriter writer;
                writer.setByteArray(&written);
                QVERIFY2(!widget->write(&writer), qPrintable(kind));
                QVERIFY2(!widget->write(nullptr), qPrintable(kind));
            }
            QVERIFY2(written.isEmpty(), qPrintable(kind));
        }
    }

    void attributesOfNoKnownTypeWriteNothing()
    {
        CAttributes attributes;
        // The section name decides the attribute type. "range" and "list" are written in the tests
        // above; "other" is neither, so even a well-known key such as "index1" must not come out.
        attributes.process("other", "index1", "1");
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        QVERIFY(!attributes.write(&writer));
        // Without the flush, the check for an empty result would also pass if something were still
        // held in the writer.
        writer.flush();
        QVERIFY(written.isEmpty());
    }

    void projectWithoutFacilityOrPin()
    {
        MProject project;
        QString section = "Facility", key = "name";
        // "None" is an ordinary name to the writer and comes out as it is.
        project.processAttributes(section, key, "None");
        QByteArray written;
        {
            XmlWriter writer;
            writer.setByteArray(&written);
            QVERIFY(project.write(&writer));
        }
        QVERIFY(written.contains("\t\t<Facility>\n\t\t\t<name>None</name>\n\t\t</Facility>\n"));
        // No PIN was set, so the whole section must be left out and not written empty.
        QVERIFY(!written.contains("ExitCode"));
    }

    void canvasRecord_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("device");
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("aspect");
        QTest::addColumn<QString>("aspectText");
        QTest::newRow("four fields") << QByteArray("Tablet\t10\t1.5\t3:2\n") << "Tablet" << 10.0f << 1.5f << "3:2";
        // The two bytes C3 A9 are one character, so this row fails if the line is taken as
        // Latin-1.
        QTest::newRow("UTF-8 device") << QByteArray("Caf\xC3\xA9\t7\t2\t2:1\n") << QString::fromUtf8("Caf\xC3\xA9")
                                      << 7.0f << 2.0f << "2:1";
        // An empty field at the start is not skipped: every field after it stays empty too.
        QTest::newRow("empty device") << QByteArray("\t10\t1.5\t3:2\n") << "" << 0.0f << 0.0f << "\t10\t1.5\t3:2";
        // Device and size are each followed by a tab and are read. The 1.7 has neither a tab nor a
        // line feed after it, and the aspect is expected to stay 0 with an empty text.
        QTest::newRow("no line feed") << QByteArray("Phone\t6\t1.7") << "Phone" << 6.0f << 0.0f << "";
    }

    void canvasRecord()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, device);
        QFETCH(float, size);
        QFETCH(float, aspect);
        QFETCH(QString, aspectText);
        CCanvasRecord record;
        record.loadRecord(line);
        QCOMPARE(record.getDevice(), device);
        QCOMPARE(record.getSize(), size);
        QCOMPARE(record.getAspect(), aspect);
        QCOMPARE(record.getAspectText(), aspectText);

        // A text without a colon is completed to a ratio, "16" to "16:1"; one that already has a
        // colon is kept.
        record.setAspectText("16");
        QCOMPARE(record.getAspectText(), QString("16:1"));
        record.setAspectText("4:3");
        QCOMPARE(record.getAspectText(), QString("4:3"));

        CCanvas canvas;
        // A null record is accepted, and the canvas then has the size 6. The real record after it
        // must replace that value, even by the 0 of the row without a device.
        canvas.setFromRecord(nullptr);
        QCOMPARE(canvas.getSize(), 6.0f);
        canvas.setFromRecord(&record);
        QCOMPARE(canvas.getDevice(), device);
        QCOMPARE(canvas.getSize(), size);
        QCOMPARE(canvas.getAspect(), aspect);
    }

    // --- archive writer ------------------------------------------------------------------------------------

    void archiveWritesTheLayout()
    {
        QVERIFY(m_dir.isValid());
        const QString sources = m_dir.filePath("src");
        QVERIFY(DesignWriter::writeFile(sources + "/a.vlp", "<Project version=\"4.2\"/>"));
        QVERIFY(DesignWriter::writeFile(sources + "/b.cpf", "<ControlPanel/>"));
        // 300 bytes don't fit in a single byte, so the size in the table has to be right in more
        // than its lowest byte.
        QVERIFY(DesignWriter::writeFile(sources + "/pics/logo.png", QByteArray(300, 'x')));

        UArchive* archive = UArchive::instance();
        archive->clear();
        // Just the last suffix of the file name is replaced, so ".design" turns into ".cpz" while
        // the dot in the folder "out.d" is left alone.
        archive->setPath(m_dir.filePath("out.d/Lobby.design"));
        QCOMPARE(archive->getPath(), m_dir.filePath("out.d/Lobby.cpz"));
        QCOMPARE(archive->addFile(sources + "/a.vlp", ""), sources + "/a.vlp");
        // A file URL is accepted like a plain path and leads to the same kind of member, "/b.cpf".
        archive->addFile(QUrl::fromLocalFile(sources + "/b.cpf").toString(), "");
        // The second argument becomes the folder inside the archive, so this member is
        // "/images/logo.png" whatever folder the source is in.
        archive->addFile(sources + "/pics/logo.png", "images");
        // Refused: empty, leading out of a folder, added before.
        archive->addFile("", "");
        // This path leads to a file that does exist, so the refusal is due to the ".." in it. The
        // next line fails for another reason: the same source is already a member, and a different
        // target folder doesn't change that.
        archive->addFile(sources + "/../src/a.vlp", "");
        archive->addFile(sources + "/a.vlp", "other");
        QCOMPARE(archive->getCount(), 3);

        // Writing does not make the folder, as the last part of
        // archiveWithAnUnreadableMemberIsNotWritten() shows, so it has to exist beforehand.
        QVERIFY(QDir().mkpath(m_dir.filePath("out.d")));
        QVERIFY(archive->write());
        using DesignWriter::member;
        const QByteArray expected =
            DesignWriter::archive({member("/a.vlp", "<Project version=\"4.2\"/>"), member("/b.cpf", "<ControlPanel/>"),
                                   member("/images/logo.png", QByteArray(300, 'x'))});
        const QByteArray bytes = readFile(archive->getPath());
        QCOMPARE(bytes, expected);
        // The first member follows a table of 8 + 2 x (12 + 2 x 6) + (12 + 2 x 16) bytes.
        QCOMPARE(bytes.mid(8 + 4 + 12, 4), DesignWriter::be32(8 + 24 + 24 + 44));

        // What was written unpacks again.
        const QString unpack = m_dir.filePath("unpacked");
        // Extraction is directed into the test's own folder. The setting is static, so it is set
        // back to an empty text at the end and does not carry over to other tests.
        UInstanceFolder::setExtractionFolder(unpack);
        // Emptied first, so the members found afterwards come from the file and not from the list
        // built above.
        archive->clear();
        QVERIFY(archive->extract(m_dir.filePath("out.d/Lobby.cpz")));
        QCOMPARE(readFile(unpack + "/images/logo.png"), QByteArray(300, 'x'));
        UInstanceFolder::setExtractionFolder(QString());
    }

    void archiveWithAnUnreadableMemberIsNotWritten()
    {
        UArchive* archive = UArchive::instance();
        archive->clear();
        archive->setPath(m_dir.filePath("missing"));
        QCOMPARE(archive->getPath(), m_dir.filePath("missing.cpz"));
        // Adding does not look whether the file exists; the failure appears when the archive is
        // written.
        archive->addFile(m_dir.filePath("no-such-file.vlp"), "");
        // The message has to be announced before the call that causes it, and the test fails if it
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot read .*no-such-file.vlp"));
        QVERIFY(!archive->write());
        // A failed write must not leave a partial archive under the final name.
        QVERIFY(!QFile::exists(archive->getPath()));

        // Cleared so that the missing member cannot cause the second failure: this time it is the
        // target folder that does not exist.
        archive->clear();
        archive->setPath(m_dir.filePath("no-folder/x.cpz"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot write the archive"));
        QVERIFY(!archive->write());
    }

    void cleanupDeletesTheControlPanelFileBesideIt()
    {
        UArchive* archive = UArchive::instance();
        const QString cpf = m_dir.filePath("Site.cpf");
        QVERIFY(DesignWriter::writeFile(cpf, "<ControlPanel/>"));
        // The archive is given the name of the control-panel file, and cleanup() must then delete
        // the .cpf and not look for the .cpz alone.
        archive->setPath(m_dir.filePath("Site.cpf"));
        QVERIFY(archive->cleanup());
        QVERIFY(!QFile::exists(cpf));
        // With the file gone there is nothing left to delete, and the answer is false.
        QVERIFY(!archive->cleanup());
    }

    void saferFolderStaysInTheApplicationsData()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(!data.isEmpty());
        // The data folder has to exist first, because makeSaferDirectory() makes one missing level
        // and no more.
        QVERIFY(QDir().mkpath(data));
        // Read only to show that the folder is not created among the user's documents.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

        // One missing level is made below the data folder.
        QCOMPARE(UArchiveHeader::makeSaferDirectory("Safe", false), QDir(data + "/Safe").absolutePath());
        QVERIFY(QFileInfo(data + "/Safe").isDir());
        QVERIFY(!QFileInfo::exists(documents + "/Safe"));

        // Wiping empties the folder and makes it again.
        QVERIFY(DesignWriter::writeFile(data + "/Safe/old.txt", "old"));
        // The result is the same path as without wiping; that the old file is gone shows that the
        // folder was really emptied.
        QCOMPARE(UArchiveHeader::makeSaferDirectory("Safe", true), QDir(data + "/Safe").absolutePath());
        QVERIFY(!QFile::exists(data + "/Safe/old.txt"));

        // Two missing levels: the parent cannot be reached; the warning names the folder where it stopped.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Could not access parent directory of: .*/Deep/Deeper$"));
        UArchiveHeader::makeSaferDirectory("Deep/Deeper", false);
        // Not even the upper level may be left behind when the lower one can't be made.
        QVERIFY(!QFileInfo::exists(data + "/Deep"));

        // A file in the way: the folder cannot be created.
        QVERIFY(DesignWriter::writeFile(data + "/Blocked", "a file, not a folder"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to create the directory: "));
        UArchiveHeader::makeSaferDirectory("Blocked", false);
        // The file that blocks the name must come through unchanged and not be replaced by a
        // folder.
        QCOMPARE(readFile(data + "/Blocked"), QByteArray("a file, not a folder"));
    }
};

// As the class is defined in this .cpp file, the moc output is included after it, where the full
// definition is known.
VLR_TEST_MAIN(TestWriters)
#include "tst_writers.moc"
