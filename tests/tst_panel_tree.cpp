// The panel tree: controls (widgets, links, the shared transform, polling) and composites (the poll sweep,
// navigation by type and by path, panel types, tool tips, layout).

#include "CComposite.h"
#include "CControl.h"
#include "HBlock.h"
#include "HChassis.h"
#include "TTransform.h"
#include "TTransformFactory.h"
#include "TestSupport.h"
#include "tst_panel_fakes.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// A node whose channels are parameters of their own.
class MultiChannelBlock : public HBlock
{
public:
    // The sharing test uses this flag to get one transform per control where a plain HBlock lets
    // two matching controls share one.
    MultiChannelBlock() { m_multipleChannels = true; }
};

// Records every poll it receives in a shared log and answers as told.
class ProbeControl : public CControl
{
public:
    // The log is borrowed, not owned, so it must outlive the control. The sweep tests declare the
    // log before the panel for that reason: locals are destroyed in reverse order.
    ProbeControl(const QString& title, QStringList* log) : m_log(log) { setTitle(title); }
    bool getState() override
    {
        // The title is logged before the answer is given, so a poll answered with false still
        // shows in the log.
        m_log->append(getTitle());
        return answer;
    }
    // A test may change this between polls; false makes the panel's sweep stay at this control.
    bool answer = true;

private:
    QStringList* m_log;
};

// Control ids far above what the process-wide counter hands out in a test run, so no automatic id collides.
unsigned int nextId()
{
    // Counts on across tests and data rows, so no two controls share an id; the first one handed
    // out is 900001. The values also lie above 32768, the range in which a widget's link or drop
    // site id refers outside its own control.
    static unsigned int id = 900000;
    return ++id;
}

} // namespace

// Qt Test calls init() before and cleanup() after every data row, so each row starts with a fresh
// scene, factory, protocol and chassis. A slot named with the suffix _data fills the table for the
// slot of the same name.
class TestPanelTree : public QObject
{
    Q_OBJECT

    QQuickItem* m_scene = nullptr;
    // The chassis is the root of the small device tree. cleanup() deletes it but never m_gain,
    // which belongs to the tree once it has been added.
    HChassis* m_chassis = nullptr;
    HBlock* m_gain = nullptr;
    // Notes the transforms it is asked to query, which is how the polling tests tell a real query
    // from a skipped one.
    CountingProtocol* m_protocol = nullptr;

    // Adds a widget of the element name with the given keys, as the reader does.
    static RecordingWidget* addWidget(CControl* c, QString element, const QList<QPair<QString, QString>>& keys)
    {
        // The pair is copied on purpose: the list is const, while the copy gives processWidget
        // modifiable strings.
        for (auto key : keys)
            c->processWidget(element, key.first, key.second);
        // The widget is looked up by element name once its element is closed. No test here gives
        // one control two widgets of the same element, so the name is enough to find it.
        c->terminateWidget(element);
        return recordingWidget(c, element);
    }

    // Zero for id or link means that the key is left out altogether, not that "0" is sent. For
    // example rect(0, 0, 10, 10, 3) yields the four geometry keys and id 3, but no link key.
    static QList<QPair<QString, QString>> rect(int x, int y, int w, int h, int id = 0, int link = 0)
    {
        QList<QPair<QString, QString>> keys{{"x", QString::number(x)},
                                            {"y", QString::number(y)},
                                            {"width", QString::number(w)},
                                            {"height", QString::number(h)}};
        if (id)
            keys.append({"id", QString::number(id)});
        if (link)
            keys.append({"link", QString::number(link)});
        return keys;
    }

    // A control of a type with a transform, bound to node.
    static CControl* valueControl(const QString& title, const QString& transform, HNode* node,
                                  const QString& type = "Button")
    {
        // The result has attributes but has not been initialised. The transform is looked for only
        // after init(), which the test calls itself or through the panel that holds the control.
        // The caller owns the control until it is added to a composite.
        auto* c = new CControl();
        c->setID(nextId());
        c->setTitle(title);
        c->setType(type);
        c->setNode(node);
        QString section = "list";
        QString key = "transform";
        // The transform name arrives as the "transform" key of the "list" section, and the section
        // has to be closed before the control is used.
        c->processAttributes(section, key, transform);
        c->terminateAttributes(section);
        return c;
    }

    // The function, such as "Scene" or "Panel", decides the level at which navigation finds the
    // composite, and the title is its segment in a path.
    static CComposite* composite(const QString& function, const QString& title)
    {
        auto* c = new CComposite();
        c->setFunction(function);
        c->setTitle(title);
        return c;
    }

    // A null widget counts as hidden, so a failed lookup shows up as a failed comparison rather
    // than a crash.
    static bool shown(RecordingWidget* w) { return w && w->getProperty("visible").toBool(); }

private slots:
    void init()
    {
        m_scene = new QQuickItem();
        // The factory has to be in place before a test adds its first widget, because the widgets
        // are made through it. It builds its items under m_scene.
        WDelegate::instance()->setFactory(new RecordingWidgetFactory(m_scene));
        m_protocol = new CountingProtocol();
        m_chassis = new HChassis();
        m_chassis->setLabel("Main Rack");
        m_gain = new HBlock();
        m_gain->setLabel("Gain 1");
        m_chassis->addNode(m_gain);
        m_gain->setProtocol(m_protocol);
    }

    void cleanup()
    {
        // No event loop runs between tests, so objects given to deleteLater() would linger.
        // Sending the deferred deletes by hand destroys them while the chassis, protocol and scene
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The nodes hold a pointer to the protocol, so the tree goes first and the protocol after
        // it.
        delete m_chassis;
        delete m_protocol;
        // The factory was given m_scene, so it is taken out before the scene is deleted.
        WDelegate::instance()->setFactory(nullptr);
        delete m_scene;
        // A second round picks up deletions that were posted by the teardown above.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The creator list is shared by the whole process. An entry left here would point at a
        // dead control and could change how the next test binds its transforms.
        QVERIFY(TTransformFactory::getControlList().isEmpty());
    }

    // --- the shared transform ---------------------------------------------------------------------------------

    void sharing_data()
    {
        // The rows cross both kinds of node with both orders of deletion, since losing the creator
        // and losing a later binder put different demands on the transform that remains.
        QTest::addColumn<bool>("multiChannel");
        QTest::addColumn<bool>("creatorFirst"); // which of the two is deleted first
        QTest::newRow("shared, creator deleted first") << false << true;
        QTest::newRow("shared, last binder deleted first") << false << false;
        QTest::newRow("several channels, creator first") << true << true;
        QTest::newRow("several channels, other first") << true << false;
    }

    void sharing()
    {
        QFETCH(bool, multiChannel);
        QFETCH(bool, creatorFirst);
        HBlock* node = multiChannel ? new MultiChannelBlock() : new HBlock();
        // Adding the node to the chassis hands it to the device tree, so the test does not delete
        // it.
        m_chassis->addNode(node);
        node->setProtocol(m_protocol);

        auto* panel = composite("Panel", "Page");
        // Both controls agree in title, transform name and node, so the kind of node is all that
        // decides whether they share.
        CControl* creator = valueControl("Mute", "chrL", node);
        CControl* other = valueControl("Mute", "chrL", node);
        panel->addControl(creator);
        panel->addControl(other);
        // The children are bound in the order they were added, which makes the first control the
        // creator.
        panel->init();

        // Guarded pointers turn null when the transform is destroyed, so the last check of this
        // test can prove that nothing leaked.
        QPointer<TTransform> first = creator->getTransform();
        QPointer<TTransform> second = other->getTransform();
        QVERIFY(first && second);
        // The control asked for "chrL", but the transform reports its type as "ChrL".
        QCOMPARE(first->getTransformType(), QString("ChrL"));
        if (multiChannel) {
            QVERIFY(first != second);
            QCOMPARE(first->getReferenceCount(), 1);
            // With separate transforms both controls are creators; in the shared case the list
            // holds just the first.
            QCOMPARE(TTransformFactory::getControlList(), (QList<CControl*>{creator, other}));
        } else {
            QCOMPARE(first, second);
            QCOMPARE(first->getReferenceCount(), 2);
            QCOMPARE(TTransformFactory::getControlList(), QList<CControl*>{creator});
            // The shared transform reads the record of the control that bound it last.
            QCOMPARE(first->getAttributes(), other->getAttributes());
        }

        CControl* gone = creatorFirst ? creator : other;
        CControl* kept = creatorFirst ? other : creator;
        // Passing true deletes the control as well. What it released may be waiting in the event
        // queue, hence the flush that follows.
        panel->removeControl(gone, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the pointer value is compared, so it does not matter that the control itself is
        // gone.
        QVERIFY(!TTransformFactory::getControlList().contains(gone));

        // The survivor's transform lives on and points at a live record.
        QPointer<TTransform> left = kept->getTransform();
        QVERIFY(left);
        QCOMPARE(left->getAttributes(), kept->getAttributes());
        // In the shared rows the count has dropped from 2 to 1; in the rows with several channels
        // it was 1 all along.
        QCOMPARE(left->getReferenceCount(), 1);
        QVERIFY(kept->getState());
        QVERIFY(left->getNode() == node);

        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With the last control gone no reference is left, so both pointers must have been
        // cleared.
        QVERIFY(!first && !second);
    }

    void deadControlLeavesTheCreatorList()
    {
        CControl* c = valueControl("Level", "strV", m_gain);
        c->init();
        QCOMPARE(TTransformFactory::getControlList(), QList<CControl*>{c});
        delete c; // not through clearControls
        QVERIFY(TTransformFactory::getControlList().isEmpty());
        CControl* again = valueControl("Level", "strV", m_gain);
        again->init();
        QVERIFY(again->getTransform());
        // A count of 1 shows that the new control got a transform of its own and did not join one
        // left by the dead control, although title, name and node are the same.
        QCOMPARE(again->getTransform()->getReferenceCount(), 1);
        delete again;
    }

    void orphanNodeSharedByTwoControls()
    {
        // This node has no parent, so the controls that hold it are responsible for deleting it.
        QPointer<HNode> orphan = new HBlock();
        auto* a = new CControl();
        auto* b = new CControl();
        a->setNode(orphan);
        b->setNode(orphan);
        delete a;
        QVERIFY(orphan); // still held by b
        delete b;
        QVERIFY(!orphan); // deleted once, by the last holder

        // A node of the device tree is never the control's to delete.
        auto* c = new CControl();
        c->setNode(m_gain);
        delete c;
        // If the control had deleted the node, this would read freed memory, and the chassis would
        // later delete it again.
        QCOMPARE(m_gain->getParent(), static_cast<HNode*>(m_chassis));
    }

    void unknownTransformLeavesTheControlUnpolled()
    {
        // The expected warning has to be announced before init() can emit it. Qt Test also fails
        // the test if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown transform name"));
        CControl* c = valueControl("Level", "Bin8", m_gain);
        RecordingWidget* w = addWidget(c, "slider", rect(0, 0, 10, 10));
        c->init();
        QVERIFY(!c->getTransform());
        QCOMPARE(c->getActiveCount(), 0);
        QCOMPARE(w->getTransform(), nullptr);
        // A missing transform does not stop init(): the widget is still configured once, just
        // without a transform.
        QCOMPARE(w->configured, 1);
        QVERIFY(m_protocol->queried.isEmpty());
        delete c;
    }

    // --- polling --------------------------------------------------------------------------------------------

    void pollPacing_data()
    {
        QTest::addColumn<bool>("doNotPoll");
        QTest::addColumn<bool>("withProtocol");
        QTest::addColumn<QList<int>>("queriedAt"); // calls of getState that query; init's own poll is call 1
        // A query is followed by three calls that skip it. Ten calls are made in all, so queries
        // fall on 1, 5 and 9, and the next would be call 13.
        QTest::newRow("every fourth") << false << true << QList<int>{1, 5, 9};
        QTest::newRow("doNotPoll") << true << true << QList<int>{};
        QTest::newRow("no protocol") << false << false << QList<int>{};
    }

    void pollPacing()
    {
        QFETCH(bool, doNotPoll);
        QFETCH(bool, withProtocol);
        QFETCH(QList<int>, queriedAt);
        // A null protocol leaves the node with nothing to query, while the transform itself is
        // still created.
        m_gain->setProtocol(withProtocol ? m_protocol : nullptr);
        CControl* c = valueControl("Level", "strV", m_gain, "Slider");
        if (doNotPoll) {
            QString section = "range", key = "doNotPoll";
            c->processAttributes(section, key, "1");
        }
        QList<int> seen;
        // init() polls once by itself, so the loop below starts counting at call 2.
        c->init();
        if (!m_protocol->queried.isEmpty())
            seen << 1;
        for (int call = 2; call <= 10; ++call) {
            const int before = m_protocol->queried.size();
            // The answer is true even on calls that skip the query. A false here would halt the
            // sweep of the panel that holds the control.
            QVERIFY(c->getState());
            if (m_protocol->queried.size() > before)
                seen << call;
        }
        QCOMPARE(seen, queriedAt);
        // Each query must carry the control's own transform. In the rows without queries the loop
        // has nothing to check.
        for (TTransform* t : std::as_const(m_protocol->queried))
            QCOMPARE(t, c->getTransform());
        delete c;
    }

    void sweep()
    {
        QStringList log;
        CComposite panel;
        for (const char* t : {"a", "b", "c"})
            panel.addControl(new ProbeControl(t, &log));

        // getState() starts the sweep and polls the first child only; the rest follow one per
        // timeout.
        QVERIFY(panel.getState());
        QCOMPARE(log, QStringList{"a"});
        // The timeout slot is called directly, so the steps are exact and do not depend on the
        // clock.
        panel.onGetStateTimerTimeout();
        panel.onGetStateTimerTimeout();
        QCOMPARE(log, (QStringList{"a", "b", "c"}));
        panel.onGetStateTimerTimeout(); // the sweep is over: no fourth poll
        QCOMPARE(log.size(), 3);

        // A new sweep; a getState in the middle steps at once.
        log.clear();
        panel.getState();
        panel.getState();
        QCOMPARE(log, (QStringList{"a", "b"}));

        // Switched off in the middle, the sweep halts and later resumes where it stopped.
        panel.setIsPollingEnabled(false);
        // While polling is off, neither the timer slot nor getState() reaches a child, so the log
        // stays at two entries.
        panel.onGetStateTimerTimeout();
        panel.getState();
        QCOMPARE(log.size(), 2);
        panel.setIsPollingEnabled(true);
        panel.getState();
        QCOMPARE(log, (QStringList{"a", "b", "c"}));

        // A child that answers false halts the sweep at itself.
        log.clear();
        // The cast holds because every child of this panel was created as a ProbeControl.
        static_cast<ProbeControl*>(panel.getControl(1))->answer = false;
        panel.getState();
        panel.onGetStateTimerTimeout();
        panel.onGetStateTimerTimeout();
        QCOMPARE(log, (QStringList{"a", "b", "b"})); // b is asked again; c never
    }

    void sweepRunsOnItsTimer()
    {
        QStringList log;
        CComposite panel;
        for (const char* t : {"a", "b", "c"})
            panel.addControl(new ProbeControl(t, &log));
        panel.getState();
        // QTRY_COMPARE keeps the event loop running while it waits, which lets the panel's own
        // timer drive the second and third poll.
        QTRY_COMPARE(log, (QStringList{"a", "b", "c"}));
    }

    // --- widgets and links --------------------------------------------------------------------------------

    void links()
    {
        auto* panel = composite("Panel", "Page");
        auto* a = new CControl();
        auto* b = new CControl();
        auto* dropped = new CControl();
        a->setID(nextId());
        b->setID(nextId());
        dropped->setID(nextId());
        panel->addControl(a);
        panel->addControl(b);
        panel->addControl(dropped);

        // The last two arguments are id and link. The slider has id 1 and links to 2, and the text
        // edit has id 2 and links back to 1.
        RecordingWidget* slider = addWidget(a, "slider", rect(0, 0, 10, 10, 1, 2));
        RecordingWidget* edit = addWidget(a, "textedit", rect(0, 0, 10, 10, 2, 1));
        RecordingWidget* frame = addWidget(a, "frame", rect(0, 0, 10, 10));
        RecordingWidget* label = addWidget(a, "label", rect(0, 0, 10, 10, 3));
        // 32768 is the border value: it matches no widget of this control and is not yet looked up
        // among the siblings.
        RecordingWidget* button = addWidget(a, "button", rect(0, 0, 10, 10, 4, 32768));
        // The target, id 40000, belongs to control b and is added only two lines further down.
        RecordingWidget* list = addWidget(a, "droplist", rect(0, 0, 10, 10, 5, 40000));
        RecordingWidget* self = addWidget(b, "label", rect(0, 0, 10, 10, 6, 6));
        RecordingWidget* peer = addWidget(b, "bounds", rect(0, 0, 10, 10, 40000));
        // For a drop site the id names a control, not a widget: here it is the id of the control
        // that the site takes in.
        RecordingWidget* site = addWidget(b, "dropsite", rect(0, 0, 10, 10, int(dropped->getID())));
        // Links may point at widgets that were added later, so they can be resolved only once the
        // whole panel has been built.
        panel->init();

        QCOMPARE(slider->getLinkedWidget(), edit);
        QCOMPARE(edit->getLinkedWidget(), slider);
        QCOMPARE(label->getLinkedWidget(), frame); // no link key: the first widget whose id is 0
        QCOMPARE(frame->getLinkedWidget(), nullptr); // id 0 links nothing
        QCOMPARE(button->getLinkedWidget(), nullptr); // 32768 names nobody
        QCOMPARE(list->getLinkedWidget(), peer); // above 32768: a sibling control's widget
        QCOMPARE(self->getLinkedWidget(), nullptr); // never itself
        QCOMPARE(site->child.data(), dropped);
        QCOMPARE(slider->child.data(), nullptr);

        // Every widget was configured and updated once, and knows its control and type.
        for (RecordingWidget* w : {slider, edit, frame, label, button, list})
            QVERIFY(w->configured == 1 && w->initialUpdates == 1 && w->getParentControl() == a);
        QCOMPARE(edit->getType(), QString("textedit"));
        delete panel;
    }

    void unknownWidgetElement()
    {
        auto* c = new CControl();
        QString element = "gauge", key = "x";
        // An unknown element is refused, and closing it afterwards must not leave an empty widget
        // behind.
        QVERIFY(!c->processWidget(element, key, "1"));
        c->terminateWidget(element);
        QVERIFY(c->getWidgets().isEmpty());
        delete c;
    }

    void termReleasesWidgetItems()
    {
        // init() installs a new factory for each test, so its item list holds only what this test
        // creates.
        auto* factory = static_cast<RecordingWidgetFactory*>(WDelegate::instance()->getFactory());
        auto* c = valueControl("Level", "strV", m_gain);
        addWidget(c, "slider", rect(0, 0, 10, 10));
        addWidget(c, "textedit", rect(0, 0, 10, 10));
        c->init();
        QVERIFY(m_gain->getFlag(HNode::NodeInPanel) == false); // the reader marks nodes, not the control
        // The mark is set by hand so that the check after term() can show that term() clears it.
        m_gain->setInPanel(true);
        c->term();
        QVERIFY(!m_gain->getFlag(HNode::NodeInPanel));
        QVERIFY(c->getWidgets().isEmpty());
        // The items are deleted through the event queue, so their pointers turn null only after
        // this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& item : std::as_const(factory->items))
            QVERIFY(!item);
        delete c;
    }

    // --- paths and navigation -------------------------------------------------------------------------------

    void controlPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("rest");
        // An accepted segment is cut off the front of the path and the remainder is left for the
        // next level. A refused path comes back unchanged.
        QTest::newRow("two segments") << "Level\\More" << true << "More";
        QTest::newRow("title alone") << "Level" << true << "";
        QTest::newRow("other title") << "Mute\\More" << false << "Mute\\More";
        QTest::newRow("root segment") << "..\\Level" << false << "..\\Level";
    }

    void controlPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QFETCH(QString, rest);
        CComposite parent;
        auto* c = new CControl();
        c->setTitle("Level");
        parent.addControl(c);
        RecordingWidget* w = addWidget(c, "slider", rect(0, 0, 10, 10));
        // The widget starts hidden, so being visible afterwards can only come from the call under
        // test.
        w->setVisible(false);
        QCOMPARE(c->setActiveControl(path), accepted);
        QCOMPARE(path, rest);
        QCOMPARE(shown(w), accepted);

        // Without a parent only ".." answers.
        CControl lone;
        QString dots = "..";
        QVERIFY(lone.setActiveControl(dots));
        QString title = "Level";
        lone.setTitle("Level");
        // The title matches, yet the call is refused, because a control without a parent does not
        // compare titles.
        QVERIFY(!lone.setActiveControl(title));
    }

    void navigation()
    {
        CComposite root;
        root.setType("Scenes");
        // An empty root has no panel to offer, so the search yields null.
        QCOMPARE(root.getActiveControl("Panels"), nullptr);
        CComposite* s1 = composite("Scene", "S1");
        CComposite* s2 = composite("Scene", "S2");
        root.addControl(s1);
        root.addControl(s2);
        // The tree is S1 with P1 and P2, and S2 with P3 and P4. Each panel holds one control with
        // the same title, so only the panel tells the four widgets apart.
        CComposite* p1 = composite("Panel", "P1");
        CComposite* p2 = composite("Panel", "P2");
        CComposite* p3 = composite("Panel", "P3");
        CComposite* p4 = composite("Panel", "P4");
        s1->addControl(p1);
        s1->addControl(p2);
        s2->addControl(p3);
        s2->addControl(p4);
        RecordingWidget* widgets[4];
        CControl* controls[4];
        int i = 0;
        for (CComposite* p : {p1, p2, p3, p4}) {
            controls[i] = new CControl();
            controls[i]->setTitle("Ctrl");
            p->addControl(controls[i]);
            widgets[i] = addWidget(controls[i], "label", rect(0, 0, 10, 10));
            ++i;
        }

        QCOMPARE(root.getActiveControl("Scenes"), s1);
        QCOMPARE(root.getActiveControl("Panels"), p1);
        // P4 is found in a scene that is not active. Only the index inside S2 moves to 1, while
        // the root stays on S1.
        QVERIFY(root.setActiveControl("Panels", "P4"));
        QCOMPARE(s2->getActiveIndex(), 1);
        QCOMPARE(root.getActiveControl("Panels"), p1); // the active scene is unchanged
        QVERIFY(!root.setActiveControl("Panels", "P9"));
        QVERIFY(root.setActiveControl("Scenes", "S2"));
        // S2 kept the index set earlier, so switching to it brings up P4 and not its first panel.
        QCOMPARE(root.getActiveControl("Panels"), p4);

        // Paths from the root, and the walk back.
        const QString path = root.getPath(controls[3]);
        QCOMPARE(path, QString("..\\S2\\P4\\Ctrl"));
        QCOMPARE(root.getPath(p2), QString("..\\S1\\P2"));
        // The root's own path is empty; the ".." segment appears only in front of something below
        // it.
        QCOMPARE(root.getPath(&root), QString());
        // Both indexes go back to 0 and everything is hidden, so that the walk has to do the
        // selecting and showing itself.
        root.setActiveIndex(0);
        s2->setActiveIndex(0);
        root.setVisible(false);
        // A walk uses up the string it is given, so each one works on a copy and leaves the stored
        // path intact.
        QString walk = root.getPath(p2);
        QVERIFY(root.setActiveControl(walk));
        QVERIFY(walk.isEmpty());
        QCOMPARE(root.getActiveControl("Panels"), p2);
        // Following a link shows the target panel only, not every panel passed on the way.
        QCOMPARE((QList<bool>{shown(widgets[0]), shown(widgets[1]), shown(widgets[2]), shown(widgets[3])}),
                 (QList<bool>{false, true, false, false}));

        root.setVisible(false);
        walk = path;
        QVERIFY(root.setActiveControl(walk));
        QCOMPARE(root.getActiveIndex(), 1);
        QCOMPARE(s2->getActiveIndex(), 1);
        QCOMPARE((QList<bool>{shown(widgets[0]), shown(widgets[1]), shown(widgets[2]), shown(widgets[3])}),
                 (QList<bool>{false, false, false, true}));
    }

    void failedSegmentDoesNotMatchALaterSibling()
    {
        // Scene "A" holds panel "P"; scene "C" holds panel "Q". The path ..\A\C\Q names nothing: "A" has no
        // "C". It must not end up at Q because the next scene happens to be titled "C".
        CComposite root;
        CComposite* a = composite("Scene", "A");
        CComposite* c = composite("Scene", "C");
        root.addControl(a);
        root.addControl(c);
        a->addControl(composite("Panel", "P"));
        CComposite* q = composite("Panel", "Q");
        // The first panel of "C" is not Q, so a wrong match would move the index of "C" to 1 and
        // be seen below.
        c->addControl(composite("Panel", "Other"));
        c->addControl(q);
        QString path = "..\\A\\C\\Q";
        QVERIFY(!root.setActiveControl(path));
        // A failed walk gives the path back whole, including the segments that had matched before
        // the failure.
        QCOMPARE(path, QString("..\\A\\C\\Q"));
        QCOMPARE(root.getActiveIndex(), 0);
        QCOMPARE(c->getActiveIndex(), 0);
        path = "..\\C\\Q";
        QVERIFY(root.setActiveControl(path));
        QCOMPARE(root.getActiveControl("Panels"), q);
    }

    void childrenAndSearches()
    {
        CComposite panel;
        panel.setFunction("Panel");
        auto* first = new CControl();
        auto* second = new CControl();
        first->setTitle("First");
        second->setTitle("Second");
        second->setID(nextId());
        panel.addControl(first);
        panel.addControl(second);
        CComposite outer;
        // The control "deep" sits two levels below "outer", which separates searches among direct
        // children from those that descend.
        auto* inner = new CComposite();
        outer.addControl(inner);
        auto* deep = new CControl();
        inner->addControl(deep);

        QCOMPARE(panel.getControl(-1), nullptr);
        QCOMPARE(panel.getControl(2), nullptr);
        QCOMPARE(panel.controlIndex(deep), -1);
        // The first child cannot move further up, so the move is refused and the order stays as it
        // is.
        QVERIFY(!panel.moveControl(first, -1));
        QVERIFY(panel.moveControl(second, -1));
        QCOMPARE(panel.getControl(0), second);
        QCOMPARE(panel.getActiveIndex(), 0);
        QVERIFY(!outer.findControl(deep));
        QVERIFY(outer.findControl(inner));
        // Searching by id goes down the tree, whereas the search by pointer above sees direct
        // children only.
        QCOMPARE(outer.findControl(deep->getID()), deep);
        QCOMPARE(panel.findControl(QString("First")), first);
        // Id 0 stands for no id, so it finds nothing.
        QCOMPARE(panel.findControl(0u), nullptr);
        // The second argument is the control that wants the title: "First" is taken for any other
        // child but free for its present owner.
        QVERIFY(!panel.validTitle("First", second));
        QVERIFY(panel.validTitle("First", first));
        QVERIFY(!first->validTitle("Second", nullptr));

        // Taken out without deletion, the control is the caller's.
        panel.removeControl(first, false);
        QCOMPARE(panel.getCount(), 1);
        QCOMPARE(first->getParent(), &panel); // still points back; the caller re-parents it
        delete first;
    }

    void panelType_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QStringList>("children"); // widget element of each child
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // A drop site decides the type before the children are counted; two plain children would
        // give "complete".
        QTest::newRow("drop site") << "Panel" << QStringList{"dropsite", "label"} << "" << "template";
        QTest::newRow("one control") << "Panel" << QStringList{"label"} << "" << "custom";
        QTest::newRow("several") << "Panel" << QStringList{"label", "slider"} << "" << "complete";
        // A known name wins over the contents, since a single control would otherwise make the
        // panel "custom".
        QTest::newRow("named") << "Panel" << QStringList{"label"} << "complete" << "complete";
        QTest::newRow("unknown name") << "Panel" << QStringList{} << "fancy" << "";
        // Only a panel has a panel type, so a scene with the same content stays without one.
        QTest::newRow("scene") << "Scene" << QStringList{"label"} << "" << "";
    }

    void panelType()
    {
        QFETCH(QString, function);
        QFETCH(QStringList, children);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        auto* panel = composite(function, "Page");
        for (const QString& element : std::as_const(children)) {
            auto* c = new CControl();
            panel->addControl(c);
            addWidget(c, element, rect(0, 0, 10, 10));
        }
        // An empty name makes the panel derive its type from its children, so they have to be
        // added first.
        panel->setPanelType(given);
        QCOMPARE(panel->getPanelType(), expected);
        delete panel;
    }

    void toolTip_data()
    {
        QTest::addColumn<int>("children");
        QTest::addColumn<QString>("childTip");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one without tip") << 1 << "" << "Slider";
        QTest::newRow("one with tip") << 1 << "Level" << "Slider : Level";
        // With more than one control there is no single tip to show, so the result is empty.
        QTest::newRow("two") << 2 << "Level" << "";
    }

    void toolTip()
    {
        QFETCH(int, children);
        QFETCH(QString, childTip);
        QFETCH(QString, expected);
        CComposite panel;
        for (int i = 0; i < children; ++i) {
            auto* c = new CControl();
            c->setType("Slider");
            panel.addControl(c);
            // The tip comes from the widget's properties title, which the panel appends to the
            // control type after " : ".
            addWidget(c, "slider", rect(0, 0, 10, 10))->propertiesTitle = childTip;
        }
        QCOMPARE(panel.getToolTip(), expected);
    }

    // --- layout -------------------------------------------------------------------------------------------

    void scalePanel_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("factor");
        // The target height of 600 divided by a height of 300 gives a factor of 2, so the widget
        // grows from 40 x 300 to 80 x 600.
        QTest::newRow("300 high to 600") << 300 << 2.0f;
        // A height of 0 cannot be divided by, so the panel warns and keeps its size.
        QTest::newRow("no extent") << 0 << 1.0f;
    }

    void scalePanel()
    {
        QFETCH(int, height);
        QFETCH(float, factor);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // On a screen at least twice as high as it is wide the width sets the factor, and the
        // expected values would not apply.
        if (screen->geometry().height() >= 2 * screen->geometry().width())
            QSKIP("the portrait rule scales by width");
        CComposite* panel = composite("Panel", "Page");
        auto* c = new CControl();
        panel->addControl(c);
        RecordingWidget* w = addWidget(c, "slider", rect(0, 0, 40, height));
        if (height == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no extent"));
        panel->scaleControl(1.0f, 600.0f, true);
        QCOMPARE(w->getBounds(), QRectF(0, 0, 40 * factor, height * factor));
        delete panel;
    }

    void bounds()
    {
        CComposite panel;
        panel.setFunction("Panel");
        auto add = [&](const QString& type, const QString& element, QRect r) {
            auto* c = new CControl();
            c->setType(type);
            panel.addControl(c);
            addWidget(c, element, rect(r.x(), r.y(), r.width(), r.height()));
            return c;
        };
        add("Slider", "slider", QRect(100, 50, 40, 200));
        add("Frame", "bounds", QRect(0, 0, 1000, 1000));    // a frame is left out
        add("Dialer", "bounds", QRect(100, 260, 100, 100)); // except on a dialer
        add("ComboSelector", "droplist", QRect(0, 300, 900, 200));
        // The slider gives left 100 and top 50, and the dialer's frame gives right 200. The combo
        // selector counts only for its bottom edge at 300 + 200 = 500, not for its width of 900.
        // That makes 100 wide and 500 - 50 = 450 high.
        QCOMPARE(panel.getControlBounds(), QRectF(100, 50, 100, 450));
        // The panel's own bounds come from its "bounds" widget.
        QCOMPARE(panel.getBounds(), QRectF(0, 0, 1000, 1000));
    }

    void centring()
    {
        CComposite* panel = composite("Panel", "Page");
        auto* c = new CControl();
        panel->addControl(c);
        RecordingWidget* w = addWidget(c, "slider", rect(100, 0, 400, 20));
        auto* site = new CControl();
        panel->addControl(site);
        RecordingWidget* inSite = addWidget(site, "label", rect(100, 0, 10, 10));
        site->setDropSite(c); // sits in a drop site: not moved with its panel

        // The content runs from 100 to 500, so it moves by 100 and the slider lands at 200. The
        // return value is false even though the panel was moved.
        QVERIFY(!panel->centerHorizontal("Controls", 800)); // the panel as a whole: (800 - 500 - 100) / 2
        QCOMPARE(w->getBounds().x(), 200.0);
        QCOMPARE(inSite->getBounds().x(), 100.0);
        // A width of 0 gives nothing to centre in, so the positions must stay as they are.
        QVERIFY(!panel->centerHorizontal("Controls", 0));
        QCOMPARE(w->getBounds().x(), 200.0);
        delete panel;
    }
};

// The test class carries Q_OBJECT inside a .cpp file, so the generated moc code has to be included
// below the class. Without it the meta-object is undefined and the test slots cannot be found.
VLR_TEST_MAIN(TestPanelTree)
#include "tst_panel_tree.moc"
