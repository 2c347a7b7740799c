// The user's road through the main window: open a design, see it scaled and titled, move between panels and
// scenes, go online against loopback processors, watch the indicator and the polls, and leave.
#include "TestSupport.h"

#include "CCanvas.h"
#include "CComposite.h"
#include "CControl.h"
#include "DesignWindow.h"
#include "DesignWriter.h"
#include "HChassis.h"
#include "HRoot.h"
#include "IComposite.h"
#include "MModel.h"
#include "MProject.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "ProcessorSimulator.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "VQmlFrame.h"
#include "WDelegate.h"
#include "WWidget.h"
#include "WWidgetFactory.h"

#include <QAction>
#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>

#include <functional>

using namespace DesignWriter;

namespace {

QByteArray processor(const QByteArray& name, int id, quint16 port)
{
    return "<Node className=\"Quorvan.Forgel.Nodes.Devices.QDX\" typeNumber=\"0\">\n"
           "<Property name=\"title\" value=\"QDX-20 (" + name + ")\"/>\n"
           "<Property name=\"label\" value=\"" + name + " Rack\"/>\n"
           "<Property name=\"nodeID\" value=\"" + QByteArray::number(id) + "\"/>\n"
           "<Property name=\"deviceType\" value=\"QDX-20\"/>\n"
           "<Property name=\"ipAddress\" value=\"127.0.0.1\"/>\n"
           "<Property name=\"serialPortNumber\" value=\"" + QByteArray::number(port) + "\"/>\n"
           "</Node>\n"
           "<Node className=\"Quorvan.Forgel.Nodes.Gain\" typeNumber=\"0\">"
           "<Property name=\"title\" value=\"Gain\"/><Property name=\"label\" value=\"" + name + " Gain\"/>"
           "<Property name=\"nodeID\" value=\"7\"/></Node>\n";
}

QByteArray fader(const QByteArray& chassis, const QByteArray& block, int id, int y)
{
    return "<Control name=\"Level\" type=\"Slider\">"
           "<block>" + block + "</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>" + QByteArray::number(id)
           + "</id><connection>" + chassis + "</connection>"
             "<Property name=\"widget\"><slider><x>10</x><y>" + QByteArray::number(y)
           + "</y><width>25</width><height>300</height></slider></Property>"
             "<Property name=\"attributes\"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum>"
             "<step>0.5</step><transform>strV</transform><struct>1</struct></range></Property></Control>";
}

QByteArray label(int id, const QByteArray& text)
{
    return "<Control name=\"Title\" type=\"Label\"><id>" + QByteArray::number(id)
           + "</id><Property name=\"widget\"><label><x>0</x><y>0</y><width>200</width><height>30</height><title>"
           + text + "</title></label></Property></Control>";
}

// A command button with a border, whose width follows the panel's pixel scale.
QByteArray commandButton(int id, int y)
{
    return "<Control name=\"Go\" type=\"CommandButton\"><id>" + QByteArray::number(id)
           + "</id><Property name=\"widget\"><cmdbutton><x>40</x><y>" + QByteArray::number(y)
           + "</y><width>120</width><height>40</height><title>Go</title><hasBorder>1</hasBorder></cmdbutton>"
             "</Property></Control>";
}

// Scene "Main" with three panels (the first two bound to the main rack, the third to the side rack), scene
// "Overview" with one. The annex rack is in the design but no control uses it.
QByteArray panels()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>\n"
           "<Canvas><Property name=\"attributes\"><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation>"
           "<horizcenter>1</horizcenter></Property></Canvas>\n"
           "<Scenes><Scene name=\"Main\"><Panels>"
           "<Panel name=\"Page 1\"><Controls>" + fader("Chassis|||1", "Main Gain", 101, 20) + "</Controls></Panel>"
           "<Panel name=\"Page 2\"><Controls>" + fader("Chassis|||1", "Main Gain", 201, 60) + "</Controls></Panel>"
           "<Panel name=\"Page 3\"><Controls>" + fader("Chassis|||3", "Side Gain", 301, 20) + "</Controls></Panel>"
           "</Panels></Scene>"
           "<Scene name=\"Overview\"><Panels><Panel name=\"Status\"><Controls>" + label(401, "Lobby")
           + "</Controls></Panel></Panels></Scene></Scenes>\n</ControlPanel>\n";
}

// Why a design is refused when it is opened.
enum class Refusal { None, DamagedArchive, BrokenProjectFile };

} // namespace

Q_DECLARE_METATYPE(Refusal)

class TstModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    QString m_answer;
    QList<UDialogs::Request> m_requests;

    QString writeDesign(quint16 mainPort, quint16 annexPort, quint16 sidePort)
    {
        const QByteArray project = "<ProjectInfo><Facility name=\"Lobby\"/></ProjectInfo>\n<Nodes>\n"
                                   + processor("Main", 1, mainPort) + processor("Annex", 2, annexPort)
                                   + processor("Side", 3, sidePort) + "</Nodes>";
        const QString path = m_dir.filePath("Lobby.cpz");
        writeFile(path, archive({member("/Lobby.vlp", projectFile(project)), member("/Lobby.cpf", panels())}));
        return path;
    }

    // Opens the design through the File menu, as the user does.
    void open(MainWindow& window, const QString& path)
    {
        m_answer = path;
        window.getOpenAction()->trigger();
    }

    // Send, its address dialog cancelled as soon as it shows: the design went offline before it.
    static void sendCancelled(MainWindow& window)
    {
        QTimer cancel;
        cancel.setInterval(20);
        QObject::connect(&cancel, &QTimer::timeout, &cancel, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancel.start();
        window.getSendAction()->trigger();
    }

    static QString prop(MainWindow& w, const char* name)
    {
        return w.getModel()->getInterfaceProperty(name).toString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init()
    {
        m_requests.clear();
        UDialogs::setHandler([this](const UDialogs::Request& r) {
            m_requests.append(r);
            return r.kind == UDialogs::Kind::OpenFile ? QVariant(m_answer) : QVariant();
        });
    }
    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openTitleAndScale()
    {
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QSignalSpy enabled(window.getModel(), SIGNAL(enableConnection(bool)));
        open(window, writeDesign(1, 2, 3));
        QVERIFY2(m_requests.size() == 1, "no box but the file dialog");
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - Lobby.cpz"));
        // The design before (none) was closed first; the open one can go online and be sent.
        QVERIFY(enabled.count() >= 1);
        QCOMPARE(enabled.last().at(0).toBool(), true);
        QVERIFY(window.getGoOnlineAction()->isEnabled() && window.getSendAction()->isEnabled());
        MModel* model = window.getModel();
        QCOMPARE(model->getPanelPath(), m_dir.filePath("Lobby.cpz"));
        QVERIFY(model->getModelPath().endsWith("/Lobby.vlp"));
        QCOMPARE(model->getScenes()->getTitle(), QString("Lobby.cpf"));
        QCOMPARE(prop(window, "headerTitle"), QString("Lobby"));
        QCOMPARE(prop(window, "sceneTitle"), QString("Main"));
        QCOMPARE(prop(window, "pageCount"), QString("3"));
        QCOMPARE(prop(window, "pageIndex"), QString("0"));

        // The scale follows the view's height: the design's content reaches from 0 (the label) to 360 (the
        // page-2 fader, 60 + 300 high), so the scale is the view's height / 360. Text and pixel scale follow.
        QObject* view = model->getUserInterface()->getQMLView();
        QVERIFY(view);
        QTRY_VERIFY(view->property("height").toFloat() > 0); // laid out once the window is shown
        const float viewHeight = view->property("height").toFloat();
        QTRY_COMPARE(model->getScale(), viewHeight / 360.0f);
        const float scale = model->getScale();
        QCOMPARE(model->getInterfaceProperty("viewScale").toFloat(), scale);
        QCOMPARE(model->getInterfaceProperty("pixelScale").toFloat(), scale);
        QCOMPARE(model->getInterfaceProperty("textSize").toInt(), int(scale * 12.0f));
    }

    // A design looks the same whatever was opened before it: its scale, text size and a command button's
    // border are those it has as the first design of a fresh window, also after designs of another height
    // were opened in turn. A sizing at the same size changes nothing, and a new size is followed.
    void lookIndependentOfTheDesignBefore()
    {
        struct Look
        {
            float scale = 0;
            float pixelScale = 0;
            int textSize = 0;
            qreal border = -1;
        };
        // The Lobby's panels (their content 0 to 360 high) with a button on page 1; a short single panel.
        const QString tall = m_dir.filePath("Tall.cpz");
        QByteArray tallPanels = panels();
        tallPanels.replace("</Controls></Panel>", commandButton(901, 200) + "</Controls></Panel>");
        writeFile(tall, archive({member("/Tall.vlp", projectFile("<ProjectInfo><Facility name=\"Tall\"/></ProjectInfo>"
                                                                 "<Nodes>" + processor("Main", 1, 1) + "</Nodes>")),
                                 member("/Tall.cpf", tallPanels)}));
        const QString shortDesign = m_dir.filePath("Short.cpz");
        const QByteArray shortPanels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>"
                                       "<Canvas><Property name=\"attributes\"><size>6</size><aspect>1.7777778</aspect>"
                                       "<orientation>1</orientation></Property></Canvas><Scenes><Scene name=\"Small\">"
                                       "<Panels><Panel name=\"Only\"><Controls>" + label(11, "Small") + commandButton(901, 90)
                                       + "</Controls></Panel></Panels></Scene></Scenes></ControlPanel>\n";
        writeFile(shortDesign, archive({member("/Short.cpf", shortPanels)}));

        const auto look = [](MainWindow& window) {
            Look seen;
            MModel* model = window.getModel();
            // The view sizes the design again once the event loop turns (its rows were reloaded).
            QTest::qWait(50);
            seen.scale = model->getScale();
            seen.pixelScale = model->getInterfaceProperty("pixelScale").toFloat();
            seen.textSize = model->getInterfaceProperty("textSize").toInt();
            CControl* control = model->getScenes()->findControl(901u);
            WWidget* widget = control ? control->findWidget(QStringLiteral("cmdbutton")) : nullptr;
            auto* button = widget ? qobject_cast<QQuickItem*>(widget->getWidget()) : nullptr;
            // The button's face is drawn once the button is first shown.
            QObject* frame = nullptr;
            for (int i = 0; button && !frame && i < 100; ++i) {
                frame = button->findChild<QObject*>(QStringLiteral("frame"));
                if (!frame)
                    QTest::qWait(10);
            }
            if (QObject* border = frame ? frame->property("border").value<QObject*>() : nullptr)
                seen.border = border->property("width").toReal();
            return seen;
        };
        const auto fresh = [&](const QString& path) {
            MainWindow window;
            if (!DesignWindow::showAndOpen(window, path))
                return Look();
            return look(window);
        };
        const Look tallFresh = fresh(tall);
        const Look shortFresh = fresh(shortDesign);
        QVERIFY(tallFresh.scale > 0 && shortFresh.scale > 0);
        QVERIFY(tallFresh.border > 0 && shortFresh.border > 0);
        QVERIFY2(!qFuzzyCompare(tallFresh.scale, shortFresh.scale), "the two designs differ in height");

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(window.getFrame()));
        for (int round = 0; round < 4; ++round) {
            for (const QString& path : {shortDesign, tall}) {
                open(window, path);
                const Look seen = look(window);
                const Look& expected = path == tall ? tallFresh : shortFresh;
                const QString where = QString("round %1, %2").arg(round).arg(QFileInfo(path).fileName());
                QVERIFY2(qFuzzyCompare(seen.scale, expected.scale),
                         qPrintable(where + QString(": scale %1, fresh %2").arg(seen.scale).arg(expected.scale)));
                QVERIFY2(qFuzzyCompare(seen.pixelScale, expected.pixelScale), qPrintable(where));
                QVERIFY2(seen.textSize == expected.textSize,
                         qPrintable(where + QString(": textSize %1, fresh %2").arg(seen.textSize).arg(expected.textSize)));
                QVERIFY2(qFuzzyCompare(seen.border, expected.border),
                         qPrintable(where + QString(": border %1, fresh %2").arg(seen.border).arg(expected.border)));
            }
        }

        // Sized again at the same size (as the view does whenever its rows reload), the look stays.
        MModel* model = window.getModel();
        QVERIFY(model->sizeControls());
        QVERIFY(model->sizeControls());
        QCOMPARE(model->getScale(), tallFresh.scale);
        // A view of another height: the scale follows it.
        auto* view = qobject_cast<QQuickItem*>(model->getUserInterface()->getQMLView());
        QVERIFY(view);
        const qreal before = view->height();
        auto* anchors = view->property("anchors").value<QObject*>();
        QVERIFY(anchors);
        const QMetaProperty bottom = anchors->metaObject()->property(anchors->metaObject()->indexOfProperty("bottom"));
        QVERIFY(bottom.reset(anchors));
        view->setHeight(before / 2);
        QTRY_VERIFY(qFuzzyCompare(model->getScale(), float(tallFresh.scale * view->height() / before)));
        QCOMPARE(model->getInterfaceProperty("pixelScale").toFloat(), model->getScale());
        QCOMPARE(model->getInterfaceProperty("textSize").toInt(), int(model->getScale() * 12.0f));
    }

    // The view sizes the open design again whenever it reports a size (the window fitting itself, a turn of
    // the screen, its rows reloading). The design's height is its own and stays: the receive example, its
    // canvas made shorter and then given its height back, has the scale and the controls' places of its first
    // sizing. Its content reaches from 0 (the title) to 340 (the "Receive..." button, 290 + 50 high).
    void sizedAgainKeepsItsLook()
    {
        MainWindow window;
        QVERIFY(DesignWindow::showAndOpen(window, QStringLiteral(VLR_EXAMPLES_DIR "/ReceiveDemo.cpz")));
        MModel* model = window.getModel();
        auto* view = qobject_cast<QQuickItem*>(model->getUserInterface()->getQMLView());
        QQuickItem* canvas = view ? view->parentItem() : nullptr;
        QVERIFY(canvas && canvas->objectName() == QLatin1String("QmlCanvas"));
        const qreal height = view->height();
        QVERIFY(height > 0);
        const float scale = float(height) / 340.0f;
        QTRY_COMPARE(model->getScale(), scale);

        // Where each widget of the design is drawn, by control and widget.
        const auto places = [model] {
            QMap<QString, QRectF> seen;
            std::function<void(CControl*)> walk = [&](CControl* control) {
                for (const QPointer<WWidget>& widget : control->getWidgets()) {
                    if (auto* item = widget ? qobject_cast<QQuickItem*>(widget->getWidget()) : nullptr)
                        seen.insert(QString("control %1 %2").arg(control->getID()).arg(widget->getType()),
                                    item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
                }
                if (auto* composite = qobject_cast<CComposite*>(control)) {
                    for (int i = 0; i < composite->getCount(); ++i)
                        walk(composite->getControl(i));
                }
            };
            walk(model->getScenes());
            return seen;
        };
        // What moved since the first sizing: each sizing fits a panel from its present bounds, in float, so
        // the last bits may differ, never a hundredth of a pixel.
        const auto moved = [&places](const QMap<QString, QRectF>& first) {
            const QMap<QString, QRectF> now = places();
            const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 0.01; };
            QStringList faults;
            for (auto it = first.cbegin(); it != first.cend(); ++it) {
                const QRectF r = now.value(it.key());
                const QRectF& was = it.value();
                if (!now.contains(it.key()) || !near(r.x(), was.x()) || !near(r.y(), was.y())
                    || !near(r.width(), was.width()) || !near(r.height(), was.height()))
                    faults << QString("%1 at %2,%3 %4 x %5, first at %6,%7 %8 x %9")
                                  .arg(it.key())
                                  .arg(r.x())
                                  .arg(r.y())
                                  .arg(r.width())
                                  .arg(r.height())
                                  .arg(was.x())
                                  .arg(was.y())
                                  .arg(was.width())
                                  .arg(was.height());
            }
            return faults.join("; ");
        };
        const QMap<QString, QRectF> first = places();
        QVERIFY2(first.contains("control 110 cmdbutton"), qPrintable(QStringList(first.keys()).join(", ")));

        // The canvas made shorter: the scale follows the view. (Waited for: the view sizes all changes of one
        // turn of the event loop once, and the height given back in the same turn would size nothing.) ...
        auto* anchors = canvas->property("anchors").value<QObject*>();
        QVERIFY(anchors);
        const QMetaProperty fill = anchors->metaObject()->property(anchors->metaObject()->indexOfProperty("fill"));
        QVERIFY(fill.reset(anchors));
        const qreal canvasHeight = canvas->height();
        canvas->setHeight(canvasHeight * 0.75);
        QTRY_VERIFY(view->height() < height);
        QTRY_COMPARE(model->getScale(), float(view->height()) / 340.0f);
        // ... and given its height back, the design looks as it did at first.
        canvas->setHeight(canvasHeight);
        QTRY_COMPARE(view->height(), height);
        QTRY_COMPARE(model->getScale(), scale);
        QString fault;
        QTRY_VERIFY2((fault = moved(first)).isEmpty(), qPrintable(fault));
    }

    void navigationWrapsAtBothEnds()
    {
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign(1, 2, 3));
        MQmlInterface* intrf = window.getFrame()->getInterface();
        MModel* model = window.getModel();
        auto titleShown = [&] { return model->getCurrentPanel() ? model->getCurrentPanel()->getTitle() : QString(); };

        QCOMPARE(titleShown(), QString("Page 1"));
        QVERIFY(intrf->postCommand("event", "leftarrow"));
        QCOMPARE(titleShown(), QString("Page 3"));
        QCOMPARE(prop(window, "pageIndex"), QString("2"));
        QVERIFY(intrf->postCommand("event", "rightarrow"));
        QCOMPARE(titleShown(), QString("Page 1"));
        QCOMPARE(prop(window, "pageIndex"), QString("0"));
        QVERIFY(intrf->postCommand("event", "rightarrow"));
        QCOMPARE(titleShown(), QString("Page 2"));

        // Scenes by title: the scene shown answers true at once; an unknown title hides the panel.
        QVERIFY(intrf->postCommand("scene", "Main"));
        QCOMPARE(titleShown(), QString("Page 2"));
        QVERIFY(intrf->postCommand("scene", "Overview"));
        QCOMPARE(prop(window, "sceneTitle"), QString("Overview"));
        QCOMPARE(titleShown(), QString("Status"));
        QCOMPARE(prop(window, "pageCount"), QString("1"));
        QVERIFY(!intrf->postCommand("scene", "Nowhere"));

        // A panel link whose path no panel answers keeps the panel and says so, ending in the path.
        QVERIFY(intrf->postCommand("scene", "Main"));
        const QString before = titleShown();
        QVERIFY(!model->selectPanel(QString("..\\Main\\Page 9")));
        QCOMPARE(titleShown(), before);
        QVERIFY(!m_requests.isEmpty());
        QCOMPARE(m_requests.last().kind, UDialogs::Kind::Warning);
        QVERIFY(m_requests.last().text.endsWith("panel...\\Main\\Page 9"));
        QVERIFY(model->selectPanel(QString("..\\Main\\Page 3")));
        QCOMPARE(titleShown(), QString("Page 3"));
        QCOMPARE(prop(window, "pageIndex"), QString("2"));
    }

    // Going online connects each chassis that a control uses, exactly once; the indicator follows the links.
    void onlineIndicatorAndExit()
    {
        ProcessorSimulator mainRack, annexRack, sideRack;
        QVERIFY(mainRack.listen() && annexRack.listen() && sideRack.listen());
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign(mainRack.port(), annexRack.port(), sideRack.port()));
        MModel* model = window.getModel();
        QSignalSpy changed(model, SIGNAL(changedStatusIndicator()));
        QVERIFY(prop(window, "connectInd").endsWith("/indicator_red.png"));

        window.getGoOnlineAction()->trigger();
        QVERIFY(model->getOnline());
        QVERIFY(window.getGoOnlineAction()->isChecked());
        QTRY_COMPARE(mainRack.connectionCount(), 1);
        QTRY_COMPARE(sideRack.connectionCount(), 1);
        QTRY_COMPARE(prop(window, "connectInd"), QString("../../images/skins/Light/indicator_grn.png"));
        QCOMPARE(model->getInterfaces()->getCount(), 2);
        QCOMPARE(annexRack.connectionCount(), 0);
        QVERIFY(changed.count() > 0);

        // The poll reaches the panel shown: its fader's value is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(!mainRack.received().isEmpty(), 3000);

        // One rack gone: yellow. Both gone: red.
        sideRack.refuse();
        QTRY_COMPARE(prop(window, "connectInd"), QString("../../images/skins/Light/indicator_ylw.png"));
        mainRack.refuse();
        QTRY_COMPARE(prop(window, "connectInd"), QString("../../images/skins/Light/indicator_red.png"));
        mainRack.resume();
        sideRack.resume();
        QTRY_COMPARE_WITH_TIMEOUT(prop(window, "connectInd"), QString("../../images/skins/Light/indicator_grn.png"),
                                  10000);
        // Green once the window's link is up, which can be before the rack took it: counted from here, its
        // connections are only the ones below.
        QTRY_COMPARE(mainRack.clientCount(), 1);

        // Offline closes the links; online again opens each once more, and a second online call adds nothing.
        window.getGoOnlineAction()->trigger();
        QVERIFY(!model->getOnline());
        QTRY_COMPARE(mainRack.clientCount(), 0);
        const int before = mainRack.connectionCount();
        window.getGoOnlineAction()->trigger();
        QVERIFY(model->getOnline());
        QTRY_COMPARE(mainRack.connectionCount(), before + 1);


        // E&xit takes every device offline and ends the loop with 0.
        QTimer::singleShot(0, &window, [&] { window.getExitAction()->trigger(); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!model->getOnline());
        QTRY_COMPARE(mainRack.clientCount(), 0);
        QTRY_COMPARE(sideRack.clientCount(), 0);
    }

    // Every road that takes the design offline leaves its links idle, and Network Status says so at once:
    // also for a rack that was gone (its link reconnecting) when the design went offline.
    void offlineRoadsLeaveTheLinksIdle_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("status"); // Network Status right after the road
        const QString idle = "Main Rack - Offline - Idle\n\nAnnex Rack - Offline - Idle\n\nSide Rack - Offline - Idle\n\n";
        QTest::newRow("Go Online unchecked") << "go offline" << idle;
        QTest::newRow("Send") << "send" << idle;
        QTest::newRow("design closed") << "close" << "No network information available.";
        QTest::newRow("the design opened again") << "open" << "No network information available.";
    }

    void offlineRoadsLeaveTheLinksIdle()
    {
        QFETCH(QString, road);
        QFETCH(QString, status);
        ProcessorSimulator mainRack, sideRack;
        QVERIFY(mainRack.listen() && sideRack.listen());
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        const QString path = writeDesign(mainRack.port(), 1, sideRack.port());
        open(window, path);
        MModel* model = window.getModel();
        MQmlInterface* bridge = window.getFrame()->getInterface();
        QVERIFY(bridge);
        window.getGoOnlineAction()->trigger();
        QTRY_COMPARE(mainRack.clientCount(), 1);
        QTRY_COMPARE(sideRack.clientCount(), 1);

        // The main rack goes: its link keeps trying to reconnect while the design is online.
        mainRack.refuse();
        QTRY_VERIFY_WITH_TIMEOUT(bridge->getNetworkStatusString().contains("Main Rack - Offline - Reconnecting"),
                                 5000);
        QPointer<IInterface> mainLink;
        QList<HNode*> nodes;
        QVERIFY(model->getRoot());
        model->getRoot()->getNodeList("Chassis", &nodes);
        for (HNode* node : std::as_const(nodes)) {
            auto* chassis = qobject_cast<HChassis*>(node);
            if (chassis && chassis->getLabel() == QLatin1String("Main Rack"))
                mainLink = chassis->getInterface();
        }
        QVERIFY(mainLink);
        m_requests.clear();

        if (road == QLatin1String("go offline"))
            window.getGoOnlineAction()->trigger();
        else if (road == QLatin1String("send"))
            sendCancelled(window);
        else if (road == QLatin1String("close"))
            window.resetVC();
        else
            open(window, path);

        QVERIFY(!model->getOnline());
        QVERIFY(!window.getGoOnlineAction()->isChecked());
        QCOMPARE(bridge->getNetworkStatusString(), status);
        // The link went with its design, or it is idle too.
        const bool designStays = road == QLatin1String("go offline") || road == QLatin1String("send");
        QCOMPARE(mainLink.isNull(), !designStays);
        if (mainLink)
            QCOMPARE(mainLink->getStatusLabel(), QString(" - Offline - Idle"));
        // The rack back: an offline design does not reconnect to it.
        QVERIFY(mainRack.resume());
        QTest::qWait(2000);
        QCOMPARE(mainRack.connectionCount(), 1);
        QCOMPARE(bridge->getNetworkStatusString(), status);
    }

    // Without subscriptions each control is asked on its first poll and then on every fourth one.
    void pollCadence()
    {
        ProcessorSimulator mainRack;
        mainRack.setProbeAnswer(ProcessorSimulator::ProbeAnswer::No);
        QVERIFY(mainRack.listen());
        MainWindow window;
        window.show();
        open(window, writeDesign(mainRack.port(), 1, 2));
        window.getGoOnlineAction()->trigger();
        const QByteArray query = "GA\"Main Gain\">1\r";
        QTRY_VERIFY_WITH_TIMEOUT(mainRack.count(query) >= 1, 4000);
        mainRack.clearReceived();
        // Twelve sweeps of 250 ms ask three times; a query on every sweep would ask twelve times.
        QTest::qWait(3000);
        const int asked = mainRack.count(query);
        QVERIFY2(asked >= 1 && asked <= 5, qPrintable(QString::number(asked)));
        window.getGoOnlineAction()->trigger();
    }

    // Every send pushes the next poll a full interval away.
    void sendPostponesPolling()
    {
        // No design: nothing is sent, so only the call under test moves the timer.
        MainWindow window;
        MModel* model = window.getModel();
        model->setPolling(true);
        auto* timer = model->findChild<QTimer*>("polling");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 250);
        // Part of an interval has passed (asked, not waited for: a loaded machine may run late) ...
        QTRY_VERIFY(timer->remainingTime() >= 0 && timer->remainingTime() < 150);
        // ... and the send starts a full one again.
        model->setPollingEnable(false);
        QVERIFY2(timer->remainingTime() > 200, qPrintable(QString::number(timer->remainingTime())));
        QCOMPARE(model->getIsPollingEnabled(), false);
        model->setPolling(false);
        QVERIFY(!timer->isActive());
    }

    // With no design open neither Go Online nor Send can be chosen. The send command, reached another way,
    // first takes the model offline and asks the user to save first.
    void sendWithoutDesign()
    {
        MainWindow window;
        window.getGoOnlineAction()->trigger();
        window.getSendAction()->trigger();
        QVERIFY(!window.getModel()->getOnline());
        QCOMPARE(m_requests.size(), 0);
        window.toggleConnection();
        QVERIFY(window.getModel()->getOnline());
        window.sendVC();
        QVERIFY(!window.getModel()->getOnline());
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].title, QString("Warning"));
        QCOMPARE(m_requests[0].text, QString("Please Save before Sending to Mobile Device"));
    }

    // A bare control-panel file opens as XML also when it begins with a blank line, as a file saved on a
    // system that ends its lines with CR LF may. (Such a file has no XML declaration: one after a blank line
    // is not well-formed XML, and the reader refuses it.)
    void controlPanelFileWithABlankFirstLine_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }

    void controlPanelFileWithABlankFirstLine()
    {
        QFETCH(QByteArray, lineEnd);
        const QString path = m_dir.filePath("Blank.cpf");
        QByteArray bytes = panels();
        bytes = lineEnd + bytes.mid(bytes.indexOf("<ControlPanel>")).replace("\n", lineEnd);
        QVERIFY(writeFile(path, bytes));
        MainWindow window;
        open(window, path);
        QVERIFY2(m_requests.size() == 1, qPrintable(m_requests.last().text)); // the file dialog, no warning
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - Blank.cpf"));
        QCOMPARE(window.getModel()->getScenes()->getCount(), 2);
        QCOMPARE(prop(window, "sceneTitle"), QString("Main"));
    }

    // A bare control-panel file has no project file and keeps nothing of the design before it: its header
    // and its Project Information are those it has in a fresh window.
    void bareControlPanelFileAfterAnArchive()
    {
        const QString bare = m_dir.filePath("Bare.cpf");
        QVERIFY(writeFile(bare, panels()));
        QString header;
        QString information;
        {
            MainWindow fresh;
            open(fresh, bare);
            header = prop(fresh, "headerTitle");
            information = fresh.getModel()->getProjectInfoString();
        }
        QCOMPARE(header, QString("SITE NAME"));

        MainWindow window;
        const QByteArray project = "<ProjectInfo><Facility name=\"Receive Demo\"/><BusinessManeger name=\"Ann\" "
                                   "email=\"ann@example.com\" tel=\"1\"/><ExitCode ExitPIN=\"4711\"/></ProjectInfo>"
                                   "\n<Nodes>\n</Nodes>";
        const QString earlier = m_dir.filePath("Earlier.cpz");
        QVERIFY(writeFile(earlier, archive({member("/Earlier.vlp", projectFile(project)),
                                            member("/Earlier.cpf", panels())})));
        open(window, earlier);
        QCOMPARE(prop(window, "headerTitle"), QString("Receive Demo"));
        QVERIFY(window.getModel()->getProjectInfoString().contains("ann@example.com"));
        QCOMPARE(window.getModel()->getProject()->getExitPIN(), QString("4711"));

        open(window, bare);
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - Bare.cpf"));
        QCOMPARE(prop(window, "headerTitle"), header);
        QCOMPARE(window.getModel()->getProjectInfoString(), information);
        QCOMPARE(window.getModel()->getProject()->getExitPIN(), QString());
    }

    // The exit PIN is the open design's own, from whichever of its files gives it (the control-panel file's
    // Project section, read last, decides when it has one): a design that gives none has none, whatever the
    // design before it had, and with nothing open (the next design refused) there is none, and Project
    // Information is the record of no project, also when the refused project file gave a facility and a PIN
    // before it broke.
    void exitPinIsTheOpenDesigns_data()
    {
        QTest::addColumn<QByteArray>("projectPin"); // the project file's ExitCode element ("" none)
        QTest::addColumn<QByteArray>("panelProject"); // the control-panel file's Project section ("" none)
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("pin");
        const QByteArray pin1234 = "<ExitCode ExitPIN=\"1234\"/>";
        QTest::newRow("project file's PIN") << pin1234 << QByteArray() << Refusal::None << "1234";
        QTest::newRow("control-panel file's PIN")
            << QByteArray() << QByteArray("<ExitCode><exitPIN>1234</exitPIN></ExitCode>") << Refusal::None << "1234";
        QTest::newRow("control-panel file's PIN over the project file's")
            << pin1234 << QByteArray("<Facility><name>Hall</name></Facility><ExitCode><exitPIN>5678</exitPIN></ExitCode>")
            << Refusal::None << "5678";
        QTest::newRow("control-panel file's section without a PIN")
            << pin1234 << QByteArray("<Facility><name>Hall</name></Facility>") << Refusal::None << "";
        QTest::newRow("no PIN") << QByteArray() << QByteArray() << Refusal::None << "";
        QTest::newRow("refused") << pin1234 << QByteArray() << Refusal::DamagedArchive << "";
        QTest::newRow("refused after the project file's PIN")
            << pin1234 << QByteArray() << Refusal::BrokenProjectFile << "";
    }
    void exitPinIsTheOpenDesigns()
    {
        QFETCH(QByteArray, projectPin);
        QFETCH(QByteArray, panelProject);
        QFETCH(Refusal, refusal);
        QFETCH(QString, pin);
        const auto design = [this](const QString& name, const QByteArray& exitCode, const QByteArray& section,
                                   Refusal breaks = Refusal::None) {
            QByteArray panelFile = panels();
            if (!section.isEmpty())
                panelFile.replace("<ControlPanel>\n", "<ControlPanel>\n<Project><Property name=\"attributes\">" + section
                                                           + "</Property></Project>\n");
            QByteArray project = projectFile("<ProjectInfo><Facility name=\"" + name.toUtf8() + "\"/>" + exitCode
                                             + "</ProjectInfo>\n<Nodes>\n</Nodes>");
            // The facility and the PIN are read before the device list breaks off.
            if (breaks == Refusal::BrokenProjectFile)
                project.replace("</Nodes>", "</Broken>");
            const QString path = m_dir.filePath(name + ".cpz");
            QByteArray bytes = archive({member("/" + name + ".vlp", project), member("/" + name + ".cpf", panelFile)});
            if (breaks == Refusal::DamagedArchive)
                bytes.chop(10);
            writeFile(path, bytes);
            return path;
        };
        MainWindow window;
        open(window, design("Kiosk", "<ExitCode ExitPIN=\"0000\"/>", QByteArray()));
        QCOMPARE(window.getModel()->getProject()->getExitPIN(), QString("0000"));
        const QString next = design("Next", projectPin, panelProject, refusal);
        open(window, next);
        const bool refused = refusal != Refusal::None;
        QCOMPARE(window.getModel()->getPanelPath(), refused ? QString() : next);
        QCOMPARE(window.getModel()->getProject()->getExitPIN(), pin);
        QCOMPARE(window.getFrame()->getInterface()->getExitPIN(), pin);
        if (refused)
            QCOMPARE(window.getModel()->getProjectInfoString(), MProject().getDialogString());
    }

    // A damaged archive is refused with a warning and leaves nothing of the design before it.
    void damagedDesignLeavesNothing()
    {
        MainWindow window;
        open(window, writeDesign(1, 2, 3));
        QVERIFY(window.getModel()->getScenes()->getCount() > 0);
        const QString bad = m_dir.filePath("Broken.cpz");
        QByteArray bytes = archive({member("/Broken.cpf", panels())});
        bytes.truncate(bytes.size() - 10);
        writeFile(bad, bytes);
        m_requests.clear();
        open(window, bad);
        QCOMPARE(window.getModel()->getScenes()->getCount(), 0);
        QList<HNode*> chassis;
        window.getModel()->getRoot()->getNodeList("Chassis", &chassis);
        QCOMPARE(chassis.size(), 0);
        bool warned = false;
        for (const auto& r : m_requests)
            warned = warned || r.kind == UDialogs::Kind::Warning;
        QVERIFY(warned);
    }

    // The most controls a design may hold opens; one more is refused with a warning before anything is
    // built. The controls are bare (no widget, no device), so that building them stays quick.
    void controlLimit_data()
    {
        QTest::addColumn<int>("controls");
        QTest::addColumn<bool>("opens");
        QTest::newRow("at the limit") << 20000 << true;
        QTest::newRow("one over") << 20001 << false;
    }

    void controlLimit()
    {
        QFETCH(int, controls);
        QFETCH(bool, opens);
        const QByteArray bare = "<Control name=\"T\" type=\"Label\"/>";
        const QByteArray cpf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>"
                               "<Scenes><Scene name=\"Main\"><Panels><Panel name=\"Page 1\"><Controls>"
                               + bare.repeated(controls) + "</Controls></Panel></Panels></Scene></Scenes></ControlPanel>\n";
        const QString path = m_dir.filePath(QString("Many%1.cpz").arg(controls));
        QVERIFY(writeFile(path, archive({member("/Many.cpf", cpf)})));
        MainWindow window;
        open(window, path);
        QList<UDialogs::Request> warnings;
        for (const auto& r : std::as_const(m_requests)) {
            if (r.kind == UDialogs::Kind::Warning)
                warnings.append(r);
        }
        CComposite* scenes = window.getModel()->getScenes();
        if (opens) {
            QVERIFY(warnings.isEmpty());
            QCOMPARE(scenes->getCount(), 1);
            auto* scene = qobject_cast<CComposite*>(scenes->getControl(0));
            QVERIFY(scene && scene->getCount() == 1);
            auto* panel = qobject_cast<CComposite*>(scene->getControl(0));
            QVERIFY(panel);
            QCOMPARE(panel->getCount(), controls);
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings[0].text.contains("more than 20000 controls"), qPrintable(warnings[0].text));
            QCOMPARE(scenes->getCount(), 0);
        }
    }

    // The model's services for the application's state, its timers, QML items and the active controls.
    void applicationStateAndServices()
    {
        ProcessorSimulator mainRack, annexRack, sideRack;
        QVERIFY(mainRack.listen() && annexRack.listen() && sideRack.listen());
        MainWindow window;
        window.setApplication(qApp);
        open(window, writeDesign(mainRack.port(), annexRack.port(), sideRack.port()));
        MModel* model = window.getModel();

        CControl* activeScene = model->getActiveControl("Scenes");
        QVERIFY(activeScene);
        QCOMPARE(activeScene->getTitle(), QString("Main"));
        CControl* activePanel = model->getActiveControl("Panels");
        QVERIFY(activePanel);
        QCOMPARE(activePanel->getTitle(), QString("Page 1"));
        QCOMPARE(model->getActiveControl("Nothing"), nullptr);

        QTimer* polling = model->getTimer("polling");
        QVERIFY(polling);
        QVERIFY(!model->getTimer("interface"));
        HChassis chassis;
        QCOMPARE(chassis.getTimer(model), nullptr);
        QCOMPARE(chassis.getTimer(&window), nullptr);
        auto* interfaceTimer = new QTimer(model);
        interfaceTimer->setObjectName("interface");
        QCOMPARE(chassis.getTimer(model), interfaceTimer);
        delete interfaceTimer;

        // The widget factory is wired to the scene again.
        WWidgetFactory* factory = WDelegate::instance()->getFactory();
        QVERIFY(factory);
        factory->setContext(nullptr);
        factory->setModel(nullptr);
        model->reInitModel();
        QCOMPARE(factory->getContext(), model->getContext());
        QCOMPARE(factory->getModel(), model);
        QCOMPARE(factory->getParent(), model->getUserInterface()->getQMLView());

        // A QML item made on request; anything else is refused.
        QTemporaryDir qml(VlrTest::testFolderTemplate());
        writeFile(qml.filePath("Made.qml"), "import QtQuick\nItem { objectName: \"made\" }\n");
        writeFile(qml.filePath("Plain.qml"), "import QtQml\nQtObject { objectName: \"plain\" }\n");
        QObject owner;
        QQuickItem* made = model->loadQuickItem(QUrl::fromLocalFile(qml.filePath("Made.qml")), &owner);
        QVERIFY(made);
        QCOMPARE(made->objectName(), QString("made"));
        delete made;
        QCOMPARE(model->loadQuickItem(QUrl::fromLocalFile(qml.filePath("Plain.qml")), &owner), nullptr);
        QCOMPARE(model->loadQuickItem(QUrl::fromLocalFile(qml.filePath("Made.qml")), nullptr), nullptr);

        // Leaving the foreground releases the devices; coming back connects and polls again.
        window.getGoOnlineAction()->trigger();
        QTRY_COMPARE(mainRack.clientCount(), 1);
        model->setupSlots(qApp);
        model->setupSlots(qApp);
        QMetaObject::invokeMethod(qApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
        QTRY_COMPARE(mainRack.clientCount(), 0);
        const int before = mainRack.connectionCount();
        const int asked = mainRack.received().size();
        QMetaObject::invokeMethod(qApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QTRY_COMPARE(mainRack.connectionCount(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(mainRack.received().size() > asked, 5000);
        window.getGoOnlineAction()->trigger();
        QTRY_COMPARE(mainRack.clientCount(), 0);
        model->trace();
    }
};

VLR_TEST_MAIN(TstModel)
#include "tst_model.moc"
