// The polygon widgets: the inside test, the corner text and its JSON, scaling, the region's jump when it is
// pressed on its drawn shape (real mouse events on the application's scene), and the three room-combining
// widgets driven offscreen against a group and its room nodes.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWindow.h"
#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "HChassis.h"
#include "HNodeFactory.h"
#include "HRCGroup.h"
#include "HRCGroupInfo.h"
#include "HRCRoom.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "WActiveCombo.h"
#include "WComboSelection.h"
#include "WRegion.h"
#include "WRoomSelection.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace DesignWriter;
using namespace WidgetTest;

namespace {
// As a figure this is the 90 x 90 square: (90,60) lies on the right edge and (60,90) on the bottom
// one. The two extra corners matter to the tests, which need a corner level with an inner point,
// six corners in the JSON, and (90,60) at index 2.
const QString RoomShape = QStringLiteral("0,0 90,0 90,60 90,90 60,90 0,90");
// Corners are counted from 0 along this text, so index 1 is (10,0) and index 3 is (0,10). The
// reshape rows name their corners by these indexes.
const QString Square = QStringLiteral("0,0 10,0 10,10 0,10");

// Two panels; on the first, between a caption and a footer that give the panel its size, a triangular region
// whose press jumps to the second.
QByteArray regionPanels()
{
    // The XML declaration follows the opening parenthesis directly, because nothing, not even a
    // line break, may stand before it. The triangle fills the half of its 60 x 60 box nearest the
    // top left, so a point can lie in the box and still be off the shape. The test finds the
    // region by its id, 11.
    return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Scenes><Scene name="Main"><Panels>
<Panel name="Floor" type="complete"><Controls>
<Control name="Title" type="Label"><id>12</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><title>Floor</title></label></Property></Control>
<Control name="Footer" type="Label"><id>13</id><Property name="widget"><label><x>0</x><y>300</y><width>200</width><height>20</height><title>Lobby</title></label></Property></Control>
<Control name="Stage" type="Region"><id>11</id>
<Property name="widget"><region><x>100</x><y>100</y><width>60</width><height>60</height><path>..\Main\Stage</path><polygon>0,0 60,0 0,60</polygon></region></Property>
</Control>
</Controls></Panel>
<Panel name="Stage" type="complete"><Controls>
<Control name="Title" type="Label"><id>21</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><title>Stage</title></label></Property></Control>
</Controls></Panel>
</Panels></Scene></Scenes>
</ControlPanel>
)xml";
}

// Two sibling elements without a common root, so this is not a document by itself; it becomes one
// member of the archive after passing through projectFile().
const QByteArray Project = R"xml(<ProjectInfo><Facility name="Hall"/></ProjectInfo><Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/><Property name="label" value="Main Rack"/><Property name="nodeID" value="1"/>
<Property name="deviceType" value="QDX-20"/><Property name="ipAddress" value="127.0.0.1"/><Property name="isMainQDX" value="True"/>
</Node></Nodes>)xml";

// The items below root (drawn children, at any depth) with that object name.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    // Walks childItems(), the visual tree, and not the QObject tree: items that a view or repeater
    // makes from a delegate hang below it visually but need not be its QObject children, so
    // findChildren() could miss them. The root itself is not compared.
    QList<QQuickItem*> found;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == name)
            found.append(child);
        // The search goes on below a matching item too, so nested items of the same name are both
        // returned, the outer one first.
        found.append(itemsNamed(child, name));
    }
    return found;
}

// A region on the scene drawn as the square, and the timer its corner moves wait for.
struct SquareRegion
{
    // When the scene makes no WRegion the cast gives null, the polygon is never loaded and the
    // timer stays null as well. The constructor can't report that, so a test checks both pointers
    // before it uses either.
    explicit SquareRegion(WidgetScene& scene) : region(qobject_cast<WRegion*>(scene.make(QStringLiteral("region"))))
    {
        QString key = QStringLiteral("polygon");
        // The search is limited to direct children, so a timer of the same name deeper inside the
        // region is not picked up by mistake.
        if (region && region->process(key, Square))
            timer = region->findChild<QTimer*>(QStringLiteral("reshapeTimer"), Qt::FindDirectChildrenOnly);
    }
    WRegion* region;
    QTimer* timer = nullptr;
};

// A chassis with group 1 of five rooms and the group's room nodes.
struct RoomRig
{
    // Order matters here: the rooms are entered in the chassis state first, then the group gets
    // its ID "1" and its place under the chassis, and addRCRooms() comes last, when both the room
    // data and the group's link to it exist.
    explicit RoomRig(RoomType type = CombinerRoom)
    {
        // Router rooms: each may join its neighbours only.
        const QMap<int, QList<int>> neighbours{{1, {2}}, {2, {1, 3}}, {3, {2}}, {4, {3, 5}}, {5, {4}}};
        HRCGroupInfo* state = chassis.getRCGroupInfo();
        const QStringList names{"Hall-East", "Hall-West", "Hall-Lobby", "Hall-Stage", "Hall-Annex"};
        // Room numbers start at 1 and list positions at 0, hence room - 1: room 3 is names.at(2),
        // "Hall-Lobby", with 20 + 3 = 23 as its fifth argument. value() gives an empty list for a
        // room that has no entry among the neighbours.
        for (int room = 1; room <= names.size(); ++room)
            state->addRoom(room, names.at(room - 1), 1, type, 20 + room, neighbours.value(room));
        group = new HRCGroup();
        group->setID(QStringLiteral("1"));
        chassis.addNode(group);
        group->setParent(&chassis);
        HNodeFactory factory;
        group->addRCRooms(&factory, false);
    }
    // Takes a room number from 1 and relies on the group holding its rooms in number order from
    // node 0, so room(3) is node 2. The result is null if that node is not an HRCRoom.
    HRCRoom* room(int number) const { return qobject_cast<HRCRoom*>(group->getNode(number - 1)); }

    HChassis chassis{QStringLiteral("QDX")};
    HRCGroup* group = nullptr; // owned by the chassis
};
} // namespace

// Widgets are made by kind on an offscreen scene, given template keys through process(), and bound
// to a group or room node. The room tests then hand the group a reply text with setQueryResponse()
// and watch the widget follow. Much of this happens after the call returns, so positive checks
// poll with the QTRY macros, while checks that nothing more happens wait a short fixed time first.
class TestWidgetsPolygon : public QObject
{
    Q_OBJECT

    // Every modal request of the code under test, recorded instead of shown.
    std::unique_ptr<DialogRecorder> m_dialogs;

private slots:
    // Qt Test runs this before each test function and each data row.
    void init()
    {
        // Patterns given to failOnWarning() hold for the current test function only, so they are
        // set anew here. QML warnings name the source file they come from, so an error in a
        // binding of these items fails the test even when the checked values happen to be right.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/")));
        // A fresh recorder each time lets a test count requests from zero.
        m_dialogs = std::make_unique<DialogRecorder>();
    }
    // Runs after a failed test as well, so neither the recorder nor the contents of the one shared
    // UArchive reach the next test.
    void cleanup()
    {
        m_dialogs.reset();
        UArchive::instance()->clear();
    }

    // Every template key the kind takes reaches a property its item declares (Qt would keep an undeclared
    // name as a dynamic property that nothing draws); the keys a kind refuses stay untaken.
    void templateKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Keys>("taken");
        QTest::addColumn<QStringList>("refused");
        // The geometry keys common to the four kinds; adding two Keys lists appends the second, so
        // these are processed first.
        const Keys rect{{"x", "15"}, {"y", "0"}, {"width", "150"}, {"height", "50"}};
        QTest::newRow("region") << "region"
                                << rect + Keys{{"path", "..\\Main\\Stage"}, {"fieldcolor", "#80FF0000"},
                                               {"bordercolor", "blue"}, {"borderwidth", "2"}, {"polygon", RoomShape}}
                                << QStringList{"scale", "edit"};
        QTest::newRow("room polygon")
            << "roomselector"
            << rect + Keys{{"polygon", RoomShape}, {"path", "x"}, {"fieldcolor", "red"}, {"bordercolor", "blue"},
                           {"borderwidth", "2"}, {"selectedOpacity", "0.5"}, {"unselectedOpacity", "0.1"}}
            << QStringList{"scale", "edit"};
        QTest::newRow("names strip")
            << "activeroomcombo"
            << rect + Keys{{"scale", "1.0"}, {"color", "black"}, {"bordercolor", "blue"}, {"borderwidth", "1"},
                           {"separator", ", "}, {"autosize", "true"}, {"sideMargins", "10"}}
            << QStringList{"edit"};
        QTest::newRow("swatch row") << "comboselector" << rect + Keys{{"sideMargins", "20"}}
                                    << QStringList{"edit", "scale"};
    }
    void templateKeys()
    {
        QFETCH(QString, kind);
        QFETCH(Keys, taken);
        QFETCH(QStringList, refused);
        WidgetScene scene;
        WWidget* widget = scene.make(kind);
        QVERIFY(widget);
        for (const auto& key : taken) {
            QString name = key.first;
            QVERIFY2(widget->process(name, key.second), qPrintable(name));
        }
        // Refused keys are offered with a plausible value, so that the refusal is about the name.
        // They come after the taken ones and before the last check, which therefore also covers
        // anything a refused key might have left on the item.
        for (const QString& key : refused) {
            QString name = key;
            QVERIFY2(!widget->process(name, QStringLiteral("true")), qPrintable(name));
        }
        // setProperty() on a QObject turns an undeclared name into a dynamic property and leaves
        // the item otherwise unchanged. Joining the names into one text makes a failure print the
        // strays; an empty text and a null QString compare equal.
        QCOMPARE(QString::fromLatin1(widget->getWidget()->dynamicPropertyNames().join(", ")), QString());
    }

    void inside_data()
    {
        QTest::addColumn<QString>("polygon");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("room centre") << RoomShape << QPointF(45, 45) << true;
        QTest::newRow("right of the room") << RoomShape << QPointF(95, 45) << false;
        // Level with the corner (90,60): the two edges meeting there count once.
        QTest::newRow("level with a corner") << RoomShape << QPointF(45, 60) << true;
        QTest::newRow("below the room") << RoomShape << QPointF(45, 95) << false;
        QTest::newRow("square centre") << Square << QPointF(5, 5) << true;
        // Both vertical edges count as inside. The usual crossing count treats the two sides
        // differently and would take one of these points and drop the other, so the pair of rows
        // has to stay together.
        QTest::newRow("on the right edge") << Square << QPointF(10, 5) << true;
        QTest::newRow("on the left edge") << Square << QPointF(0, 5) << true;
        QTest::newRow("right of the square") << Square << QPointF(11, 5) << false;
        // Half a unit off the edge: near enough to show a rounding or tolerance that lets points
        // outside the shape pass.
        QTest::newRow("left of the square") << Square << QPointF(-0.5, 5) << false;
        // The line to the right of (2,5) leaves the triangle exactly through its tip (10,5), where
        // two edges meet. Counting both as crossings would give two, an even number, and so call
        // this inner point outside.
        QTest::newRow("level with a tip") << QStringLiteral("0,0 10,5 0,10") << QPointF(2, 5) << true;
        QTest::newRow("no corners") << QString() << QPointF(0, 0) << false;
    }
    void inside()
    {
        QFETCH(QString, polygon);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        // The polygon is used on its own, without scene or QML item, so the answer comes from the
        // stored corners alone.
        WPolygon shape;
        shape.loadPolygon(polygon);
        QCOMPARE(shape.inbounds(float(point.x()), float(point.y())), inside);
    }

    void cornersTextJsonAndScale()
    {
        WPolygon shape;
        // Three malformed cases in one text: "10,10" is a full pair, the "x" in "20,x" is no
        // number and reads as 0, and "30" has no comma and is dropped. Two corners remain.
        shape.loadPolygon(QStringLiteral("10,10 20,x 30"));
        QCOMPARE(shape.getVertices(), (QList<QPointF>{{10, 10}, {20, 0}}));

        WPolygon halved;
        halved.loadPolygon(QStringLiteral("10,10"));
        // With false the two axes go opposite ways: x is 10 / 2 = 5 and y is 10 x 2 = 20. With
        // true, below, both are multiplied and give (20,20).
        halved.scale(2, false);
        QCOMPARE(halved.getVertices(), QList<QPointF>{QPointF(5, 20)});
        WPolygon doubled;
        doubled.loadPolygon(QStringLiteral("10,10"));
        doubled.scale(2, true);
        QCOMPARE(doubled.getVertices(), QList<QPointF>{QPointF(20, 20)});

        // Through the QML item: the corners go over as JSON and come back unchanged.
        WidgetScene scene;
        auto* region = qobject_cast<WRegion*>(scene.make(QStringLiteral("region")));
        QVERIFY(region);
        QString key = QStringLiteral("polygon");
        QVERIFY(region->process(key, RoomShape));
        QVERIFY(itemOf(region));
        const QJsonArray json = QJsonDocument::fromJson(itemOf(region)->property("polygon").toByteArray()).array();
        QCOMPARE(json.size(), 6);
        QCOMPARE(json.at(2).toObject().value("x").toDouble(), 90.0);
        QCOMPARE(json.at(2).toObject().value("y").toDouble(), 60.0);
        // A coordinate missing from the JSON reads as 0, so the second object becomes (0,3). The
        // two new corners replace the six loaded before.
        region->saveVertices("[{\"x\": 1, \"y\": 2}, {\"y\": 3}]");
        QCOMPARE(region->getVertices(), (QList<QPointF>{{1, 2}, {0, 3}}));
        key = QStringLiteral("scale");
        QVERIFY(!region->process(key, QStringLiteral("1.0")));
    }

    // A corner moved takes its place when the reshape timer ends, not before, and the drawn shape follows.
    void reshapeWaitsForItsTimer()
    {
        WidgetScene scene;
        SquareRegion square(scene);
        QVERIFY(square.region && square.timer);
        WRegion* region = square.region;
        QTimer* timer = square.timer;
        QCOMPARE(timer->interval(), 100);
        QVERIFY(timer->isSingleShot());
        QVERIFY(itemOf(region));
        // The signal is named by text because the property, and with it its change signal, is
        // declared in QML and has no C++ member to point to.
        QSignalSpy drawn(itemOf(region), SIGNAL(polygonChanged()));
        const QList<QPointF> corners = region->getVertices();

        QElapsedTimer clock;
        // Started before reshape(), so the measured time can't come out shorter than the timer's
        // own wait.
        clock.start();
        region->reshape(QPointF(20, 0), 1, false);
        // No event loop has run since the call, so the timer cannot have fired: both the stored
        // corners and the drawn shape must still be the old ones.
        QCOMPARE(region->getVertices(), corners);
        QCOMPARE(drawn.count(), 0);
        // wait() runs the event loop and returns at the first signal, or false after a second.
        QVERIFY(drawn.wait(1000));
        // Not before the 100 ms (a coarse timer may end up to 5 % early, and its end is cut to the whole
        // millisecond).
        QVERIFY2(clock.elapsed() >= 94, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(drawn.count(), 1);
        const QList<QPointF> moved{{0, 0}, {20, 0}, {10, 10}, {0, 10}};
        QCOMPARE(region->getVertices(), moved);
        // The corners go to the item as JSON text, so reading that property back shows that the
        // drawn shape moved too, and not just the widget's own list.
        const QJsonArray json = QJsonDocument::fromJson(itemOf(region)->property("polygon").toByteArray()).array();
        QCOMPARE(json.size(), 4);
        QCOMPARE(json.at(1).toObject().value("x").toDouble(), 20.0);
        QCOMPARE(json.at(1).toObject().value("y").toDouble(), 0.0);
    }

    void reshapeMoves_data()
    {
        QTest::addColumn<QList<int>>("indexes"); // the corners moved, in order
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<bool>("cornerGone"); // the item hands back only the first three corners meanwhile
        QTest::addColumn<QList<QPointF>>("corners");
        QTest::addColumn<int>("drawn"); // changes of the item's "polygon"
        const QPointF a(0, 0), b(10, 0), c(10, 10), d(0, 10);
        // Both moves are for corner 1, so (20,0) is dropped before it is ever drawn: one change,
        // ending at (30,5).
        QTest::newRow("same corner again: the later move replaces the waiting one")
            << QList<int>{1, 1} << QList<QPointF>{{20, 0}, {30, 5}} << false << QList<QPointF>{a, {30, 5}, c, d} << 1;
        // A move for a different corner puts the waiting one in place first. That is the first
        // change; the second comes when the timer ends for corner 2.
        QTest::newRow("another corner: the waiting move is kept")
            << QList<int>{1, 2} << QList<QPointF>{{20, 0}, {20, 20}} << false
            << QList<QPointF>{a, {20, 0}, {20, 20}, d} << 2;
        // Four corners have the indexes 0 to 3, so 4 is the first one out of range.
        QTest::newRow("past the last corner") << QList<int>{4} << QList<QPointF>{{5, 5}} << false
                                              << QList<QPointF>{a, b, c, d} << 0;
        QTest::newRow("negative index") << QList<int>{-1} << QList<QPointF>{{5, 5}} << false
                                        << QList<QPointF>{a, b, c, d} << 0;
        // The refused index must disturb neither the waiting move nor its timer: corner 1 still
        // reaches (20,0).
        QTest::newRow("out of range while a move waits")
            << QList<int>{1, 4} << QList<QPointF>{{20, 0}, {5, 5}} << false << QList<QPointF>{a, {20, 0}, c, d} << 1;
        // Index 3 is valid when the move is asked for, but the list has shrunk to three corners by
        // the time it is applied. The index has to be checked again at that moment, and the move
        // is then dropped without redrawing.
        QTest::newRow("corner gone when the timer ends")
            << QList<int>{3} << QList<QPointF>{{5, 20}} << true << QList<QPointF>{a, b, c} << 0;
    }
    void reshapeMoves()
    {
        QFETCH(QList<int>, indexes);
        QFETCH(QList<QPointF>, points);
        QFETCH(bool, cornerGone);
        QFETCH(QList<QPointF>, corners);
        QFETCH(int, drawn);
        WidgetScene scene;
        SquareRegion square(scene);
        QVERIFY(square.region && square.timer);
        WRegion* region = square.region;
        QTimer* timer = square.timer;
        QVERIFY(itemOf(region));
        QSignalSpy changes(itemOf(region), SIGNAL(polygonChanged()));
        // The moves follow one another without returning to the event loop, so the timer can't end
        // between them and the later ones do meet a waiting move.
        for (int i = 0; i < indexes.size(); ++i)
            region->reshape(points.at(i), indexes.at(i), false);
        if (cornerGone)
            region->saveVertices(R"([{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 10}])");
        // A single-shot timer stops before it emits its signal, within the same event, so once it
        // is seen idle here its directly connected slots have run. In the rows whose index is
        // refused it never started, and the check passes at once.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 1000);
        QCOMPARE(region->getVertices(), corners);
        QCOMPARE(changes.count(), drawn);
    }

    // The region takes presses where its shape is drawn, and jumps to its panel a moment later.
    void regionJumpsWhenPressedOnItsShape()
    {
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString path = dir.filePath(QStringLiteral("Floor.cpz"));
        QVERIFY(writeFile(path, archive({member("/Floor.vlp", projectFile(Project)),
                                         member("/Floor.cpf", regionPanels())})));
        MainWindow window;
        QVERIFY(DesignWindow::showAndOpen(window, path));
        QQuickWindow* scene = window.getFrame();
        MModel* model = window.getModel();
        QVERIFY(m_dialogs->requests.isEmpty());
        // A function and not a stored value, since QTRY_COMPARE evaluates it again on each try. It
        // gives an empty title while there is no current panel.
        auto panelShown = [&] { return model->getCurrentPanel() ? model->getCurrentPanel()->getTitle() : QString(); };
        QCOMPARE(panelShown(), QStringLiteral("Floor"));

        CControl* floor = model->getScenes()->findControl(11u);
        QVERIFY(floor);
        auto* region = qobject_cast<WRegion*>(floor->findWidget(QStringLiteral("region")));
        QVERIFY(region && itemOf(region));
        auto* shape = itemOf(region)->findChild<QQuickItem*>(QStringLiteral("shape"));
        QVERIFY(shape);
        // Points are built from the loaded corners and not from the numbers in the XML, so they
        // fit the shape at whatever size it has after loading.
        const QList<QPointF> corners = region->getVertices();
        QCOMPARE(corners.size(), 3);
        // Beyond the slanted edge (in the drawn shape's coordinates): nothing.
        const QPointF outside = corners.at(1) * 0.6 + corners.at(2) * 0.6;
        QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, shape->mapToScene(outside).toPoint());
        // There is no event to wait for when nothing should happen, so a jump is given 50 ms to
        // show itself.
        QTest::qWait(50);
        QCOMPARE(panelShown(), QStringLiteral("Floor"));
        // Just inside the drawn corner at (60,0): a press there is inside only where the shape is drawn.
        const QPointF inside = corners.at(1) * 0.85 + corners.at(2) * 0.1;
        QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, shape->mapToScene(inside).toPoint());
        QTRY_COMPARE(panelShown(), QStringLiteral("Stage"));
        QVERIFY(m_dialogs->requests.isEmpty());
    }

    void roomPolygonFollowsItsRoom()
    {
        RoomRig rig;
        WidgetScene scene;
        auto* polygon = qobject_cast<WRoomSelection*>(scene.make(QStringLiteral("roomselector")));
        QVERIFY(polygon);
        QQuickItem* item = itemOf(polygon);
        QVERIFY(item);
        for (const auto& key : Keys{{"selectedOpacity", "0.8"}, {"unselectedOpacity", "0.2"}}) {
            QString name = key.first;
            QVERIFY(polygon->process(name, key.second));
        }
        QString name = QStringLiteral("fieldcolor");
        QVERIFY(polygon->process(name, QStringLiteral("blue")));
        polygon->setNode(rig.room(2));
        QVERIFY(!polygon->getIsSelected());
        // The item holds its opacity as a double. Narrowing it to float compares like with like,
        // as 0.2f widened to double is not the double 0.2.
        QCOMPARE(float(item->opacity()), 0.2f);

        QSignalSpy selected(polygon, &WRoomSelection::isSelectedChanged);
        // Each bracket is one combination of group 1, counted from 0: rooms 1 and 3 form number 0,
        // rooms 2 and 4 number 1. Room 2 thus takes the colour of number 1, whatever "fieldcolor"
        // was given before.
        rig.group->setQueryResponse(QStringLiteral("GRC 1,[1,3][2,4]"));
        QTRY_VERIFY(polygon->getIsSelected()); // combination 1, "orange" in the state, drawn selected
        QCOMPARE(polygon->getColor(), QStringLiteral("orange"));
        QCOMPARE(float(item->opacity()), 0.8f);
        item->setVisible(true);
        auto* shape = item->findChild<QObject*>(QStringLiteral("shape"));
        QVERIFY(shape);
        // The same reply with a closing carriage return is no change, so the selection must not be
        // signalled again.
        rig.group->setQueryResponse(QStringLiteral("GRC 1,[1,3][2,4]\r"));
        QTest::qWait(20);
        QCOMPARE(selected.count(), 1);
        // A reply without brackets dissolves the combinations, and room 2 falls back to
        // unselected: the second change.
        rig.group->setQueryResponse(QStringLiteral("GRC 1,"));
        QTRY_VERIFY(!polygon->getIsSelected());
        QCOMPARE(selected.count(), 2);
    }

    // The same room shown by two polygons: a click's commands go out once and its failure is shown once.
    void twoPolygonsOfOneRoomActOnce()
    {
        RoomRig rig(RouterRoom);
        SendRecorder processor;
        rig.group->setProtocol(&processor);
        WidgetScene scene;
        MModel model;
        model.setUserInterface(qobject_cast<MQmlInterface*>(scene.intrf));
        scene.intrf->setProperty("connectInd", QStringLiteral("../../images/skins/Light/indicator_grn.png"));
        // The item is as large as RoomShape, so its centre is the shape's point (45,45), which the
        // inside test covers.
        const QList<WidgetElement> polygon{{"roomselector", {{"x", "20"}, {"y", "20"}, {"width", "90"},
                                                             {"height", "90"}, {"polygon", RoomShape}}}};
        const Keys attributes{{"struct", "9"}, {"transform", "passThrough"}};
        // Both controls get the same room node, so whatever a click starts in the room could come
        // back through two widgets.
        CControl* first = scene.makeControl(rig.room(3), "Room Layout", "RoomSelector", polygon, attributes, &model);
        CControl* second = scene.makeControl(rig.room(3), "Room Layout", "RoomSelector", polygon, attributes, &model);
        QQuickItem* item = itemOf(widgetOf<WRoomSelection>(first, "roomselector"));
        QVERIFY(item && widgetOf<WRoomSelection>(second, "roomselector"));
        first->setVisible(true);
        second->setVisible(true);
        scene.show();

        // Room 2 is in the combination and is the neighbour of room 3, so the click is allowed and
        // the command joins 2 and 3 in group 1.
        rig.group->setQueryResponse(QStringLiteral("GRC 1,[1,2]"));
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(item));
        QTRY_COMPARE(processor.texts(), QStringList{"SRC 1,2,3,J\r"});

        // Room 2 (its only partner) gone from the combination: room 3 may not join it.
        rig.group->setQueryResponse(QStringLiteral("GRC 1,[1,4]"));
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(item));
        QTRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_dialogs->requests.at(0).title, QStringLiteral("Room Combine Failure"));
        QCOMPARE(m_dialogs->requests.at(0).text, QStringLiteral("Cannot add 'Hall-Lobby' to the selected combination."));
        // The first request ends the wait above at once; a second polygon's request would arrive a
        // little later, so time is left for it. The command list is compared again as well, which
        // shows that the refused click sent nothing.
        QTest::qWait(50);
        QCOMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(processor.texts(), QStringList{"SRC 1,2,3,J\r"});
    }

    void namesStripListsTheCombinedRooms()
    {
        RoomRig rig;
        WidgetScene scene;
        auto* strip = qobject_cast<WActiveCombo*>(scene.make(QStringLiteral("activeroomcombo")));
        QVERIFY(strip && itemOf(strip));
        for (const auto& key : Keys{{"separator", ", "}, {"sideMargins", "10"}, {"autosize", "true"}}) {
            QString name = key.first;
            QVERIFY(strip->process(name, key.second));
        }
        strip->setNode(rig.room(1));
        QSignalSpy changed(strip, &WActiveCombo::otherRoomNamesChanged);
        strip->setState(); // the first reading always notifies
        QCOMPARE(changed.count(), 1);
        rig.group->setQueryResponse(QStringLiteral("GRC 1,[1,3,4]"));
        // The strip's own room, 1, is left out, and the others appear without the "Hall-" that
        // their names share.
        QTRY_COMPARE(strip->getRoomNames(), (QStringList{"Lobby", "Stage"}));
        QCOMPARE(changed.count(), 2);
        // The stored reply is cleared before the same text comes again, so the strip has to find
        // for itself that its names are unchanged.
        rig.chassis.getRCGroupInfo()->resetLastGrcResponse();
        rig.group->setQueryResponse(QStringLiteral("GRC 1,[1,3,4]"));
        QTest::qWait(20);
        QCOMPARE(changed.count(), 2);

        scene.show();
        itemOf(strip)->setVisible(true);
        auto* list = itemOf(strip)->findChild<QQuickItem*>(QStringLiteral("names"));
        QVERIFY(list);
        QStringList texts;
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_COMPARE(itemsNamed(list, QStringLiteral("name")).size(), 2); // laid out on the first frame shown
        for (QQuickItem* text : itemsNamed(list, QStringLiteral("name")))
            texts.append(text->property("text").toString());
        // Visual children need not come in list order, so the texts are sorted. The first name
        // carries the lead-in and the separator; the last has no separator after it.
        texts.sort();
        QCOMPARE(texts, (QStringList{"Combined w/ Lobby, ", "Stage"}));
    }

    void swatchRowPicksTheCombination()
    {
        WidgetScene scene;
        // A row without a node still offers seven colours, but a click has no group to act on and
        // leaves the index at 0.
        auto* loose = qobject_cast<WComboSelection*>(scene.make(QStringLiteral("comboselector")));
        QVERIFY(loose);
        QCOMPARE(loose->getCount(), 7);
        QCOMPARE(loose->getComboColor(5), QStringLiteral("orchid"));
        loose->selectorClicked(3);
        QCOMPARE(loose->getSelectedIndex(), 0);

        RoomRig rig;
        auto* row = qobject_cast<WComboSelection*>(scene.make(QStringLiteral("comboselector")));
        QVERIFY(row && itemOf(row));
        row->setNode(rig.group);
        QCOMPARE(row->getComboColors(), (QStringList{"crimson", "orange"}));
        QCOMPARE(row->getComboColor(5), QString()); // a stale delegate index
        scene.show();
        QQuickItem* item = itemOf(row);
        // This row was made without geometry keys, so its item is placed and sized by hand to have
        // swatches that can be clicked.
        item->setPosition(QPointF(10, 10));
        item->setSize(QSizeF(200, 40));
        item->setVisible(true);
        QSignalSpy picked(row, &WComboSelection::selectedIndexChanged);
        QQuickItem* second = nullptr;
        // The swatches are found through the visual tree and may not exist until the row has been
        // laid out, so the lookup is repeated until one appears.
        QTRY_VERIFY(!itemsNamed(item, QStringLiteral("swatch1")).isEmpty());
        second = itemsNamed(item, QStringLiteral("swatch1")).first();
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(second));
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(rig.group->getSelectedCombo(), 1);
        QCOMPARE(row->getSelectedIndex(), 1);

        // A room click now edits combination 1.
        rig.room(4)->processRoomControlClick();
        QTRY_COMPARE(rig.chassis.getRCGroupInfo()->getRoomColor(1, 4), QStringLiteral("orange"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included below, after
// the full definition.
VLR_TEST_MAIN(TestWidgetsPolygon)
#include "tst_widgets_polygon.moc"
