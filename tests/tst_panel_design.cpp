// Opening a whole design: an archive with a project file and a control-panel file builds the device tree,
// then the scenes, panels and controls, each bound to its node of its chassis through its transform.
// Also the templates the application ships, placed into a panel.

#include "CCanvas.h"
#include "CComposite.h"
#include "CControl.h"
#include "DesignWriter.h"
#include "HChassis.h"
#include "HRoot.h"
#include "MModel.h"
#include "MProject.h"
#include "TTransform.h"
#include "TTransformFactory.h"
#include "TestSupport.h"
#include "UArchive.h"
#include "XVLPHandler.h"
#include "WidgetHarness.h"
#include "tst_panel_fakes.h"

#include <QTemporaryDir>

using namespace DesignWriter;

namespace {

// A processor chassis node, and a gain block of node id 7 labelled "Gain 1" that belongs to it.
QByteArray processor(const QByteArray& name, const QByteArray& label, int id, const QByteArray& ip,
                     const QByteArray& extra = "")
{
    // The gain block is written after the chassis element is closed, as a sibling and not a child,
    // so in this text only its position ties it to the chassis before it. The extra properties go
    // inside the chassis element, just ahead of its closing tag. The node id and label of the gain
    // are fixed, so calling this twice yields two gains that differ in nothing but their place.
    return "<Node className=\"Quorvan.Forgel.Nodes.Devices.QDX\" typeNumber=\"0\">\n"
           "<Property name=\"title\" value=\"QDX-20 (" + name + ")\"/>\n"
           "<Property name=\"label\" value=\"" + label + "\"/>\n"
           "<Property name=\"nodeID\" value=\"" + QByteArray::number(id) + "\"/>\n"
           "<Property name=\"deviceType\" value=\"QDX-20\"/>\n"
           "<Property name=\"ipAddress\" value=\"" + ip + "\"/>\n" + extra + "</Node>\n"
           "<Node className=\"Quorvan.Forgel.Nodes.Gain\" typeNumber=\"0\">"
           "<Property name=\"title\" value=\"Gain\"/><Property name=\"label\" value=\"Gain 1\"/>"
           "<Property name=\"nodeID\" value=\"7\"/></Node>\n";
}

// Two processors, each with a gain block of node id 7 labelled "Gain 1": only the chassis tells them apart.
const QByteArray kProject = "<ProjectInfo><Facility name=\"Lobby\"/></ProjectInfo>\n<Nodes>\n"
                            + processor("Main", "Main Rack", 1, "192.0.2.10",
                                        "<Property name=\"isMainQDX\" value=\"True\"/>\n")
                            + processor("Annex", "Annex Rack", 2, "192.0.2.11") + "</Nodes>";

// The tests depend on details of this text. Control ids 101, 102, 201 and 301 are the keys passed
// to findControl. One connection names its chassis by category and id, "Chassis|||1", the other by
// its label, "Annex Rack", so both forms of lookup are exercised. The slider and text field of
// control 101 point at each other through id and link. The opening tag of "Page 2" is searched for
// literally when a test cuts the text short, so its wording must stay in step with that search.
const QByteArray kPanels = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Project><Property name="attributes"><Facility><name>Lobby West</name></Facility></Property></Project>
<Canvas><Property name="attributes"><device>Tablet</device><size>7</size><aspect>1.5</aspect><orientation>2</orientation></Property></Canvas>
<Connections>
<Connection name="Chassis|||1"><Property name="attributes"><ipaddress>127.0.0.1</ipaddress><serialport>10055</serialport></Property></Connection>
<Connection name="Annex Rack"/>
</Connections>
<Scenes>
<Scene name="Main"><Panels>
<Panel name="Page 1" type="complete"><Controls>
<Control name="Level" type="Slider">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>101</id><connection>Chassis|||1</connection>
<Property name="widget">
<slider><x>10</x><y>10</y><width>25</width><height>320</height><id>1</id><link>2</link></slider>
<textedit><x>0</x><y>340</y><width>60</width><height>20</height><id>2</id><link>1</link></textedit>
</Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
<Control name="Mute" type="Button">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>102</id><connection>Chassis|||1</connection>
<Property name="widget"><button><x>10</x><y>370</y><width>75</width><height>20</height><title>Mute</title></button></Property>
<Property name="attributes"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform><struct>1</struct></list></Property>
</Control>
</Controls></Panel>
<Panel name="Page 2" type="custom"><Controls>
<Control name="Level" type="Slider">
<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>201</id><connection>Annex Rack</connection>
<Property name="widget"><slider><x>10</x><y>10</y><width>25</width><height>320</height></slider></Property>
<Property name="attributes"><range><index1>1</index1><transform>grpV</transform><struct>3</struct></range></Property>
</Control>
</Controls></Panel>
</Panels></Scene>
<Scene name="Overview"><Panels><Panel name="Status"><Controls>
<Control name="Title" type="Label"><id>301</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><title>Lobby West</title></label></Property></Control>
</Controls></Panel></Panels></Scene>
</Scenes>
</ControlPanel>
)xml";

} // namespace

// Each test builds its own Session on the stack, while the archive, the widget delegate and the
// list behind TTransformFactory are reached through static calls and so outlive it. That is why
// cleanup empties the archive and checks the list between tests. The temporary folder belongs to
// the test object and serves the whole run.
class TestPanelDesign : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};

    // What opening a design needs, torn down in the order the application does: panels, devices, model.
    struct Session
    {
        // C++ destroys members in reverse order of declaration, so the teardown order is set by
        // these lines: scenes goes first, then root, model, canvas, and last the item handed to
        // the recording widgets. Moving a member changes what is still alive when another one is
        // destroyed.
        QQuickItem scene;
        CCanvas canvas;
        MModel model;
        HRoot root;
        CComposite scenes;
        // Without recording widgets the delegate keeps the factory it has (a test may install the real one).
        explicit Session(bool recordingWidgets = true)
        {
            model.initModel();
            // The model works on the session's own canvas, which is how a test can read the
            // device, size and orientation straight from that member after opening.
            model.setCanvas(&canvas);
            if (recordingWidgets)
                WDelegate::instance()->setFactory(new RecordingWidgetFactory(&scene));
            // The top composite gets its type here by hand, and openArchive checks that it is
            // unchanged once the file has been read.
            scenes.setType("Scenes");
        }
    };

    bool openDesign(const QByteArray& panels, Session& s) { return openDesign(panels, s.model, s.root, s.scenes); }

    // Writes the archive and opens it as the model does: unpack, read the project file, read the panels.
    bool openDesign(const QByteArray& panels, MModel& model, HRoot& root, CComposite& scenes)
    {
        // The path is the same on each call, so the tests share one archive name within the
        // folder.
        const QString archivePath = m_dir.filePath("Lobby.cpz");
        if (!writeFile(archivePath,
                       archive({member("/Lobby.vlp", projectFile(kProject)), member("/Lobby.cpf", panels)})))
            return false;
        // A modifiable copy, because the same variable goes to the archive first and to
        // scenes.open afterwards: whatever the archive leaves in it is what the panels are opened
        // with.
        QString path = archivePath;
        // Any result other than Unpacked ends the attempt, before the device tree or the panels
        // have been touched.
        if (UArchive::instance()->openDesign(path) != UArchive::DesignFile::Unpacked)
            return false;
        // The device tree has to be filled before the panels are read, since the controls are
        // bound to nodes found in it. With an empty root, node 7 of either chassis could not be
        // found.
        if (!XVLPHandler::load(UArchive::instance()->findFile(".vlp"), &root, model.getProject(), false))
            return false;
        return scenes.open(path, &root, nullptr, &model);
    }

    // Gives null when the control at that index is not a composite, so callers check the result
    // before using it. The parent itself must not be null.
    static CComposite* child(CComposite* parent, int i) { return qobject_cast<CComposite*>(parent->getControl(i)); }

private slots:
    // When this check fails, Qt Test skips the remaining test functions, so none of them runs
    // without a folder to write to.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Runs after each test function, also after a failed one. The test's Session is a local and is
    // already destroyed by then, so what is checked here is what remained after its teardown.
    void cleanup()
    {
        UArchive::instance()->clear();
        // Objects released with deleteLater normally wait for the event loop, which does not run
        // between these steps. Delivering the deferred deletes now lets them finish before the
        // list is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(TTransformFactory::getControlList().isEmpty());
    }

    void openArchive()
    {
        Session s;
        HRoot& root = s.root;
        CComposite& scenes = s.scenes;
        MModel& model = s.model;
        CCanvas& canvas = s.canvas;

        QVERIFY(openDesign(kPanels, s));

        // What the file says about itself, the site and the target device.
        QCOMPARE(model.getFileVersionString(), QString("3.4"));
        // The project file calls the facility "Lobby" and the panel file "Lobby West". The panel
        // file is read second, and its name is the one expected to remain.
        QCOMPARE(model.getProject()->getFacilityName(), QString("Lobby West"));
        QCOMPARE(canvas.getDevice(), QString("Tablet"));
        QCOMPARE(canvas.getSize(), 7.0f);
        QCOMPARE(canvas.getAspect(), 1.5f);
        QCOMPARE(canvas.getOrientation(), 2);

        // The scenes and their panels.
        QCOMPARE(scenes.getType(), QString("Scenes"));
        QCOMPARE(scenes.getCount(), 2);
        CComposite* main = child(&scenes, 0);
        CComposite* overview = child(&scenes, 1);
        QVERIFY(main && overview);
        QCOMPARE(main->getTitle(), QString("Main"));
        QCOMPARE(overview->getTitle(), QString("Overview"));
        QCOMPARE(main->getCount(), 2);
        CComposite* page1 = child(main, 0);
        CComposite* page2 = child(main, 1);
        QVERIFY(page1 && page2 && child(overview, 0));
        QCOMPARE(page1->getTitle(), QString("Page 1"));
        QCOMPARE(page1->getPanelType(), QString("complete"));
        QCOMPARE(page2->getPanelType(), QString("custom"));
        QCOMPARE(child(overview, 0)->getTitle(), QString("Status"));
        // No test code has chosen a panel, so opening alone must have made the first panel of the
        // first scene the active one.
        QCOMPARE(scenes.getActiveControl("Panels"), page1);

        // Each control on the right node of the right chassis, with the right transform.
        auto* mainRack = qobject_cast<HChassis*>(root.findNode(QStringLiteral("Chassis"), 1));
        auto* annexRack = qobject_cast<HChassis*>(root.findNode("Chassis", "label", "Annex Rack"));
        QVERIFY(mainRack && annexRack);
        // Both lookups use id 7 and differ only in the chassis they start from. The inequality
        // checked below is what gives the node comparisons in the table their meaning.
        HNode* mainGain = mainRack->findNode(QStringLiteral("Blocks"), 7);
        HNode* annexGain = annexRack->findNode(QStringLiteral("Blocks"), 7);
        QVERIFY(mainGain && annexGain && mainGain != annexGain);

        struct Expected
        {
            // The id identifies the control, because the title "Level" occurs on both pages. A
            // null node together with an empty transform stands for a control that is bound to
            // nothing.
            unsigned int id;
            QString title;
            HNode* node;
            QString transform;
        };
        // The transform names start with a capital here although the panel text has them in lower
        // case: "strV" in the file is reported as "StrV".
        const QList<Expected> expected = {{101, "Level", mainGain, "StrV"},
                                          {102, "Mute", mainGain, "ChrL"},
                                          {201, "Level", annexGain, "GrpV"},
                                          {301, "Title", nullptr, ""}};
        for (const Expected& e : expected) {
            CControl* c = scenes.findControl(e.id);
            QVERIFY2(c, qPrintable(QString::number(e.id)));
            QCOMPARE(c->getTitle(), e.title);
            QCOMPARE(c->getNode(), e.node);
            // For the label there is no transform, and the null QString compares equal to the
            // empty text in the table.
            QCOMPARE(c->getTransform() ? c->getTransform()->getTransformType() : QString(), e.transform);
            if (c->getTransform()) {
                QCOMPARE(c->getTransform()->getNode(), e.node);
                QCOMPARE(c->getTransform()->getAttributes(), c->getAttributes());
            }
            // Each widget must carry the same node and the same transform object as its control,
            // compared by pointer. For the label both sides are null, and the protocol check is
            // left out as there is no node to ask.
            for (const auto& w : c->getWidgets()) {
                QCOMPARE(w->getNode(), e.node);
                QCOMPARE(w->getTransform(), c->getTransform());
                if (e.node)
                    QCOMPARE(w->getProtocol(), e.node->getProtocol());
            }
        }
        // Control 301 has no attributes element in the panel text and is still expected to hold an
        // attributes object.
        for (unsigned id : {101u, 102u, 301u})
            QVERIFY2(scenes.findControl(id) && scenes.findControl(id)->getAttributes(), qPrintable(QString::number(id)));
        // The format "nn.n" has one digit after the point, hence a precision of 1.
        QCOMPARE(scenes.findControl(101u)->getAttributes()->getFormatPrecision(), 1);
        QCOMPARE(scenes.findControl(102u)->getAttributes()->getSet(), QString("F,O,T"));
        QCOMPARE(scenes.getActiveCount(), 3);

        // Fader and its text field follow each other.
        CControl* level = scenes.findControl(101u);
        // In the panel text the slider has id 1 and link 2, the text field id 2 and link 1, so
        // each must resolve to the other.
        WWidget* fader = level->findWidget(QString("slider"));
        WWidget* text = level->findWidget(QString("textedit"));
        QVERIFY(fader && text);
        QCOMPARE(fader->getLinkedWidget(), text);
        QCOMPARE(text->getLinkedWidget(), fader);
        QCOMPARE(fader->getBounds(), QRectF(10, 10, 25, 320));
        WWidget* caption = scenes.findControl(301u)->findWidget(QString("label"));
        QVERIFY(caption);
        QCOMPARE(caption->getText(), QString("Lobby West"));

        // The chassis the panels use are marked to connect; the connection moved the main rack to loopback.
        QVERIFY(mainRack->getFlag(HNode::NodeConnect));
        QVERIFY(annexRack->getFlag(HNode::NodeConnect));
        QVERIFY(mainGain->getFlag(HNode::NodeInPanel));
        QCOMPARE(mainRack->getIPAddress(), QString("127.0.0.1"));
        QCOMPARE(mainRack->getSerialPort(), QString("10055"));
        // The annex connection consists of a name only, so the address from the project file stays
        // in force.
        QCOMPARE(annexRack->getIPAddress(), QString("192.0.2.11"));

        // Paths from the root lead back to the same control.
        QCOMPARE(scenes.getPath(level), QString("..\\Main\\Page 1\\Level"));

        // Closing: the panel tree first, then the device tree.
        scenes.clearControls();
        QCOMPARE(scenes.getCount(), 0);
        // Controls 101 and 102 both used this node, and the mark must be gone once they are
        // cleared. The check has to come before root.clear(), while the node still exists.
        QVERIFY(!mainGain->getFlag(HNode::NodeInPanel));
        root.clear();
    }

    void openWithTheApplicationsWidgets()
    {
        Session s(false);
        // Has to exist before openDesign is called, because the widgets are created through the
        // factory installed at that moment.
        WidgetTest::WidgetScene widgets; // the real factory and QML items, offscreen
        QVERIFY(openDesign(kPanels, s));

        CControl* level = s.scenes.findControl(101u);
        QVERIFY(level);
        QCOMPARE(level->getWidgets().size(), 2);
        WWidget* fader = level->findWidget(QString("slider"));
        WWidget* text = level->findWidget(QString("textedit"));
        QVERIFY(fader && text);
        QCOMPARE(fader->metaObject()->className(), "WSlider");
        QQuickItem* item = WidgetTest::itemOf(fader);
        QVERIFY(item);
        // The items hang directly under the window's content item, which is what lets the last
        // check of this test find leftovers by looking at its children.
        QCOMPARE(item->parentItem(), widgets.window.contentItem());
        QCOMPARE(item->position(), QPointF(10, 10));
        QCOMPARE(item->size(), QSizeF(25, 320));
        QCOMPARE(fader->getLinkedWidget(), text);
        QCOMPARE(fader->getTransform(), level->getTransform());
        QVERIFY(s.scenes.findControl(102u));
        QCOMPARE(s.scenes.findControl(102u)->getWidgets().size(), 1);

        // A jump to the annex page shows that page's fader and nothing of the first page.
        s.scenes.setVisible(false);
        // The path has the form that getPath returns in openArchive, with scene and panel title
        // separated by backslashes.
        QString path = "..\\Main\\Page 2";
        QVERIFY(s.scenes.setActiveControl(path));
        CControl* annexLevel = s.scenes.findControl(201u);
        QVERIFY(annexLevel);
        QQuickItem* annexFader = WidgetTest::itemOf(annexLevel->findWidget(QString("slider")));
        QVERIFY(annexFader);
        // QQuickItem reports effective visibility, so a hidden parent would also make this fail.
        // The slider of "Page 1" is tested against the same rule in the next line.
        QVERIFY(annexFader->isVisible());
        QVERIFY(!item->isVisible());

        s.scenes.clearControls();
        // The content item's child list is read straight afterwards, so items released with
        // deleteLater must really be deleted first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(widgets.window.contentItem()->childItems().isEmpty());
    }

    void closeDeviceTreeFirst()
    {
        // Controls outliving their nodes (the device tree emptied before the panel tree) end cleanly.
        Session s;
        HRoot& root = s.root;
        CComposite& scenes = s.scenes;
        QVERIFY(openDesign(kPanels, s));
        root.clear();
        QVERIFY(scenes.findControl(101u));
        // The control must have let go of its node when the tree was emptied. The clearing that
        // follows then has to work with controls whose node is null.
        QCOMPARE(scenes.findControl(101u)->getNode(), nullptr);
        scenes.clearControls();
    }

    void brokenDesignIsNotShownHalfBuilt()
    {
        Session s;
        CComposite& scenes = s.scenes;
        // The cut falls after the complete "Page 1", leaving the scene and the elements around it
        // unclosed. The reader thus meets two valid controls before the error, and those are what
        // must not remain.
        const QByteArray cut = kPanels.left(kPanels.indexOf("<Panel name=\"Page 2\""));
        // An expected message that never arrives fails the test, so these two lines also require
        // that both warnings are given.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Fatal error on line"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not well formed"));
        QVERIFY(!openDesign(cut, s));
        QCOMPARE(scenes.getCount(), 0);
        QVERIFY(TTransformFactory::getControlList().isEmpty());
    }

    void placeShippedTemplates()
    {
        Session s;
        HRoot& root = s.root;
        CComposite& scenes = s.scenes;
        QVERIFY(openDesign(kPanels, s));
        HNode* annex = root.findNode("Chassis", "label", "Annex Rack");
        QVERIFY(annex);
        HNode* annexGain = annex->findNode(QStringLiteral("Blocks"), 7);
        CComposite* main = child(&scenes, 0);
        QVERIFY(annexGain && main);
        CComposite* page2 = child(main, 1);
        CControl* faderOnPage2 = scenes.findControl(201u);
        QVERIFY(page2 && faderOnPage2);

        // The gain block's template, only its fader, placed at (300, 40).
        CControl* placed = page2->loadControl(&root, annexGain, QStringLiteral("Level"), QPointF(300, 40));
        QVERIFY(placed);
        // One fader was there before, so a count of 2 means that a single control was taken from
        // the template.
        QCOMPARE(page2->getCount(), 2);
        QCOMPARE(placed->getNode(), annexGain);
        QCOMPARE(placed->getBounds().topLeft(), QPointF(300, 40));
        // It shows the same parameter as the fader already on that block, so it shares its transform.
        QVERIFY(placed->getTransform());
        QCOMPARE(placed->getTransform(), faderOnPage2->getTransform());
        // One reference for the fader loaded from the file and one for the control just placed.
        QCOMPARE(placed->getTransform()->getReferenceCount(), 2);
        QCOMPARE(placed->getAttributes()->getIndex1(), 1);

        // A panel link to the main scene's first page.
        CComposite* page1 = child(main, 0);
        QVERIFY(page1);
        CControl* link = page2->loadLink(page1, QPointF(5, 5));
        QVERIFY(link);
        // Works because this Session was built with the recording factory, whose widgets keep the
        // link target for inspection.
        RecordingWidget* w = recordingWidget(link, "panellink");
        QVERIFY(w);
        QCOMPARE(w->linkTarget.data(), page1);
        QCOMPARE(link->getBounds().topLeft(), QPointF(5, 5));

        // Graphics are not shipped: nothing is placed, and the panel's last control stays where it is.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot open the control file"));
        QCOMPARE(page2->loadGraphic(QStringLiteral("Label"), QPointF(90, 90)), nullptr);
        // The link is the last control on this panel. Had the failed call gone on to position the
        // last control, the link would now be at (90, 90) and not at (5, 5).
        QCOMPARE(link->getBounds().topLeft(), QPointF(5, 5));
        QCOMPARE(page2->loadGraphic(QStringLiteral("Sticker"), QPointF()), nullptr);
        scenes.clearControls();
        root.clear();
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
VLR_TEST_MAIN(TestPanelDesign)
#include "tst_panel_design.moc"
