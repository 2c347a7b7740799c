// The dashboard in the application: a design with two loudspeaker arrays, online against loopback arrays;
// a click on the tool bar's dashboard icon opens it over the panels, and closing the design closes it
// before the arrays' chassis go.
#include "TestSupport.h"

// The frame first: the window helper drives it.
#include "VQmlFrame.h"

#include "DesignWindow.h"
#include "DesignWriter.h"
#include "DeviceStatusInterfaceObject.h"
#include "HRoot.h"
#include "MModel.h"
#include "MainWindow.h"
#include "ReplyTimeoutHold.h"
#include "TextItem.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "VModeManager.h"
#include "Vra60Simulator.h"
#include "WDropList.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace DesignWriter;

namespace {

constexpr int Patience = 20000;

QByteArray project(quint16 leftPort, quint16 rightPort)
{
    return QStringLiteral(R"xml(<ProjectInfo><Facility name="Hall"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60 (Left)"/><Property name="label" value="Stage left"/><Property name="nodeID" value="2"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="serialPortNumber" value="%1"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60 (Right)"/><Property name="label" value="Stage right"/><Property name="nodeID" value="3"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="serialPortNumber" value="%2"/>
</Node>
</Nodes>)xml")
        .arg(leftPort)
        .arg(rightPort)
        .toUtf8();
}

// A page with a drop list and a setup button (under the label's middle, inside the window), whose pop-up and
// menu may be shown before the dashboard.
const QByteArray Panels = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Scenes><Scene name="Main"><Panels><Panel name="Page 1" type="complete"><Controls>
<Control name="Title" type="Label"><id>301</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><text>Hall</text></label></Property></Control>
<Control name="Source" type="Selector"><id>302</id><Property name="widget"><droplist><x>0</x><y>40</y><width>200</width><height>30</height><msg>Off,Low,High</msg></droplist></Property></Control>
<Control name="Setup" type="Button"><id>303</id><Property name="widget"><button><x>62</x><y>80</y><width>75</width><height>30</height><action>showSetupMenu</action><title>Setup</title></button></Property></Control>
</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml";

// The item of that name below under; a hidden one (a menu not open) only when visibleOnly is false.
QQuickItem* findItem(QQuickItem* under, const QString& name, bool visibleOnly = true)
{
    if (!under)
        return nullptr;
    if (under->objectName() == name && (under->isVisible() || !visibleOnly))
        return under;
    for (QQuickItem* child : under->childItems()) {
        if (QQuickItem* found = findItem(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

void click(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The design with its two arrays ("Stage left", "Stage right") open in the main window and online.
struct OnlineHall
{
    ReplyTimeoutHold timeout; // the arrays answer: no query is asked again
    Vra60Simulator left;
    Vra60Simulator right;
    QTemporaryDir dir{VlrTest::testFolderTemplate()};
    MainWindow window;
    QQuickWindow* scene = nullptr;

    bool open()
    {
        if (!left.listen() || !right.listen())
            return false;
        const QString path = dir.filePath(QStringLiteral("Hall.cpz"));
        if (!writeFile(path, archive({member("/Hall.vlp", projectFile(project(left.port(), right.port()))),
                                      member("/Hall.cpf", Panels)})))
            return false;
        if (!DesignWindow::showAndOpen(window, path))
            return false;
        scene = window.getFrame();
        window.toggleConnection();
        return window.getModel()->getOnline();
    }

    /// Presses the tool bar's dashboard icon; the dashboard's root once it shows.
    QQuickItem* openDashboard()
    {
        QQuickItem* icon = nullptr;
        if (!QTest::qWaitFor([&] { return (icon = findItem(scene->contentItem(), QStringLiteral("dashboardIcon"))); },
                             Patience))
            return nullptr;
        click(scene, icon);
        QQuickItem* root = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (root = findItem(scene->contentItem(), QStringLiteral("deviceStatusRoot"))); }, Patience))
            return nullptr;
        return root;
    }

    QQuickItem* named(const QString& name) { return findItem(scene->contentItem(), name, false); }

    /// Waits for the entry showing text inside the overlay and clicks it, as the user picks it.
    bool pick(QQuickItem* overlay, const QString& text)
    {
        QQuickItem* entry = nullptr;
        if (!QTest::qWaitFor([&] { return overlay && (entry = textItem(overlay, text)); }, Patience))
            return false;
        click(scene, entry->parentItem() ? entry->parentItem() : entry);
        return true;
    }

    /// The page's drop list, or its setup button.
    QQuickItem* control(bool dropList)
    {
        QQuickItem* view = named(QStringLiteral("QmlView"));
        for (QQuickItem* child : view ? view->childItems() : QList<QQuickItem*>()) {
            const bool isDropList = child->findChild<WDropList*>(QString(), Qt::FindDirectChildrenOnly);
            if (dropList ? isDropList : child->property("isSetupButton").toBool())
                return child;
        }
        return nullptr;
    }

    /// Picks "Project Information..." from a button's open menu and closes the message dialog it opens with
    /// OK; what went wrong, or nothing. The dialog waits in a loop of its own: OK is clicked from inside it,
    /// and a dialog that stays is ended there after a while, so that the test goes on to report it.
    QString showAndCloseMessageDialog(QQuickItem* menu)
    {
        bool clicked = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
            QQuickItem* ok = dialog && dialog->isVisible() ? findItem(dialog, QStringLiteral("button")) : nullptr;
            if (!ok || dialog->property("title").toString() != QLatin1String("Project Information..."))
                return;
            watch.stop();
            click(scene, ok);
            clicked = true;
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { VModeManager::instance()->cancelObject(); });
        watch.start();
        guard.start(Patience);
        if (!pick(menu, QStringLiteral("Project Information...")))
            return QStringLiteral("no entry for the message dialog");
        if (!QTest::qWaitFor([&] { return clicked && !VModeManager::instance()->getObject(); }, Patience))
            return QStringLiteral("the message dialog did not close");
        return clicked ? QString() : QStringLiteral("the message dialog showed no OK");
    }

    /// Shows an overlay of the panel and closes it again with a click, as the user does; what went wrong, or
    /// nothing. "nothing" shows none.
    QString showAndClose(const QString& overlay)
    {
        if (overlay == QLatin1String("nothing"))
            return QString();
        QPointer<QQuickItem> shown;
        if (overlay == QLatin1String("About") || overlay == QLatin1String("KVEX Proxy")) {
            const bool about = overlay == QLatin1String("About");
            QQuickItem* button = named(QStringLiteral("setupButton"));
            QQuickItem* menu = named(QStringLiteral("setupMenu"));
            if (!button || !menu)
                return QStringLiteral("no setup menu");
            click(scene, button);
            if (!pick(menu, about ? QStringLiteral("About Veltrane Remote...") : QStringLiteral("KVEX Proxy...")))
                return QStringLiteral("no entry for ") + overlay;
            QQuickItem* box = named(about ? QStringLiteral("aboutBox") : QStringLiteral("proxyBox"));
            if (!box || !QTest::qWaitFor([&] { return (shown = box->property("item").value<QQuickItem*>()); }, Patience))
                return overlay + QStringLiteral(" did not show");
            // About closes with a click on it, the proxy dialog with its Close.
            if (about)
                click(scene, shown);
            else if (!pick(shown, QStringLiteral("Close")))
                return QStringLiteral("no Close");
        } else if (overlay == QLatin1String("the scene list")) {
            QQuickItem* title = named(QStringLiteral("sceneTitle"));
            shown = named(QStringLiteral("sceneMenu"));
            if (!title || !shown)
                return QStringLiteral("no scene list");
            click(scene, title);
            if (!pick(shown, QStringLiteral("Main")))
                return QStringLiteral("no scene entry");
        } else if (overlay == QLatin1String("a drop list's pop-up")) {
            QQuickItem* list = control(true);
            if (!list)
                return QStringLiteral("no drop list");
            click(scene, list);
            shown = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
            if (!pick(shown, QStringLiteral("High")))
                return QStringLiteral("no pop-up entry");
        } else if (overlay == QLatin1String("a button's menu") || overlay == QLatin1String("a message dialog")) {
            QQuickItem* button = control(false);
            if (!button)
                return QStringLiteral("no setup button");
            // The button makes its menu on the first press.
            click(scene, button);
            shown = button->findChild<QQuickItem*>(QStringLiteral("setupMenu"));
            if (!shown || !QTest::qWaitFor([&] { return shown->isVisible(); }, Patience))
                return QStringLiteral("the button's menu did not show");
            if (overlay == QLatin1String("a message dialog"))
                return showAndCloseMessageDialog(shown);
            // A click beside the menu closes it without running an entry.
            QQuickItem* outside = findItem(shown, QStringLiteral("menuOutside"));
            if (!outside)
                return QStringLiteral("no room beside the menu");
            QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier,
                              outside->mapToScene(QPointF(outside->width() - 4, outside->height() - 4)).toPoint());
        } else {
            return QStringLiteral("unknown overlay ") + overlay;
        }
        if (!QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, Patience))
            return overlay + QStringLiteral(" did not close");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return VModeManager::instance()->getObject() ? overlay + QStringLiteral(" left a modal object") : QString();
    }

    /// The dashboard's record of the array with this label (a child of its chassis).
    DeviceStatusInterfaceObject* record(const QString& label)
    {
        QList<HNode*> nodes;
        window.getModel()->getRoot()->getNodeList(QStringLiteral("Chassis"), &nodes);
        for (HNode* node : std::as_const(nodes)) {
            if (node->getLabel() == label)
                return node->findChild<DeviceStatusInterfaceObject*>(QString(), Qt::FindDirectChildrenOnly);
        }
        return nullptr;
    }
};

} // namespace

class TestDashboardApp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UDialogs::setHandler([](const UDialogs::Request&) { return QVariant(); });
    }
    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
    }

    void iconOpensTheDashboardAndClosingTheDesignClosesIt()
    {
        OnlineHall hall;
        hall.right.faultCode[1] = QStringLiteral("1102");
        QVERIFY(hall.open());
        QQuickItem* root = hall.openDashboard();
        QVERIFY(root);
        QTRY_COMPARE_WITH_TIMEOUT(findItem(root, QStringLiteral("countText"))->property("text").toString(),
                                  QString("2 arrays discovered"), Patience);
        // The time of the refresh shows once both arrays have answered (in the bar, or below it when narrow).
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, QStringLiteral("lastUpdated")) ||
                                     findItem(root, QStringLiteral("lastUpdatedBelow")),
                                 Patience);
        QCOMPARE(hall.left.count("ARRAY"), 1);
        QCOMPARE(hall.right.count("ARRAY"), 1);

        // Closing the design while the dashboard shows its arrays: the dashboard goes first.
        QPointer<QQuickItem> guard(root);
        hall.window.resetVC();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    // Escape does what the user's click does at each level of the dashboard: beside the reboot question it
    // closes the question and leaves the details page shown, on a details page Back shows the first page, on
    // the first page Close closes the dashboard. The key is pressed on the window that has the keyboard, as the
    // user presses it, whatever the panel showed (and closed) before the dashboard opened, after a click inside
    // it, and after the window's own menus or tool bar took the keyboard while it showed.
    void escapeLeavesAsTheButtonDoes_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("before");     // what the panel showed and closed before the dashboard
        QTest::addColumn<bool>("clickInside");   // a click on the dashboard's page before the key
        QTest::addColumn<QString>("control");    // what of the window's own was used while the dashboard showed
        for (const char* level : {"first page", "details page", "reboot question"}) {
            QTest::addRow("%s, its button", level) << level << false << "nothing" << false << "nothing";
            QTest::addRow("%s, Escape", level) << level << true << "nothing" << false << "nothing";
        }
        for (const QString& control : DesignWindow::useWindowControlRows()) {
            for (const char* level : {"first page", "details page"}) {
                QTest::addRow("%s, Escape after %s", level, qPrintable(control))
                    << level << true << "nothing" << false << control;
            }
        }
        for (const char* before : {"nothing", "About", "KVEX Proxy", "a message dialog", "the scene list",
                                   "a drop list's pop-up", "a button's menu"}) {
            for (const char* level : {"first page", "details page"}) {
                for (bool clickInside : {false, true}) {
                    if (!clickInside && QByteArray(before) == "nothing")
                        continue; // a row above
                    QTest::addRow("%s, Escape after %s%s", level, before, clickInside ? ", a click inside" : "")
                        << level << true << before << clickInside << "nothing";
                }
            }
        }
    }
    void escapeLeavesAsTheButtonDoes()
    {
        QFETCH(QString, level);
        QFETCH(bool, escape);
        QFETCH(QString, before);
        QFETCH(bool, clickInside);
        QFETCH(QString, control);
        OnlineHall hall;
        QVERIFY(hall.open());
        hall.scene->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(hall.scene), Patience);
        const QString fault = hall.showAndClose(before);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QPointer<QQuickItem> root = hall.openDashboard();
        QVERIFY(root);
        // Every array has answered: nothing is reloading, and the Reboot buttons take clicks.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, QStringLiteral("refreshButton")), Patience);
        QQuickItem* button = findItem(root, QStringLiteral("closeButton"));
        if (level != QLatin1String("first page")) {
            QQuickItem* card = findItem(root, QStringLiteral("vra60Card"));
            QVERIFY(card);
            click(hall.scene, card);
            QTRY_VERIFY_WITH_TIMEOUT((button = findItem(root, QStringLiteral("backButton"))), Patience);
        }
        if (level == QLatin1String("reboot question")) {
            QQuickItem* reboot = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((reboot = findItem(root, QStringLiteral("rebootButton"))), Patience);
            click(hall.scene, reboot);
            QTRY_VERIFY_WITH_TIMEOUT((button = findItem(root, QStringLiteral("rebootOverlay"))), Patience);
        }
        QVERIFY(button);
        if (clickInside) {
            // On the page below the cards or the arrays' list, where nothing takes the click.
            QTest::mouseClick(hall.scene, Qt::LeftButton, Qt::NoModifier,
                              root->mapToScene(QPointF(root->width() / 2, root->height() - 24)).toPoint());
        }

        // Wherever the window's own menus and bars left the keyboard in the window, the next key is the panel's.
        const QString used = DesignWindow::useWindowControl(hall.window, control);
        QVERIFY2(used.isEmpty(), qPrintable(used));

        if (escape) {
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        } else if (level == QLatin1String("reboot question")) {
            // A click beside the question's panel, as the user closes it.
            QTest::mouseClick(hall.scene, Qt::LeftButton, Qt::NoModifier, button->mapToScene(QPointF(4, 4)).toPoint());
        } else {
            click(hall.scene, button);
        }

        // What shows once the key or the click has done its work.
        const auto shown = [&] {
            if (!root)
                return QStringLiteral("no dashboard");
            if (findItem(root, QStringLiteral("rebootOverlay")))
                return QStringLiteral("the reboot question");
            if (findItem(root, QStringLiteral("backButton")))
                return QStringLiteral("the details page");
            return QStringLiteral("the first page");
        };
        const QString expected = level == QLatin1String("first page")     ? QStringLiteral("no dashboard")
                                 : level == QLatin1String("details page") ? QStringLiteral("the first page")
                                                                          : QStringLiteral("the details page");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), expected, 2000);
        // The question closed without rebooting anything.
        const QRegularExpression reboot(QStringLiteral("^REBOOT"));
        QCOMPARE(hall.left.queries().filter(reboot).size() + hall.right.queries().filter(reboot).size(), 0);
    }

    // Going offline while the dashboard asks the arrays: the array whose module queries were out ends its
    // cycle without contact (its link is closed), and the dashboard stops reloading.
    void goingOfflineMidRefreshEndsIt()
    {
        OnlineHall hall;
        hall.left.setFault(Vra60Simulator::Fault::Silent, QStringLiteral("STATUS"));
        QVERIFY(hall.open());
        int datagramsWhenOffline = -1;
        QObject::connect(&hall.left, &Vra60Simulator::datagramReceived, &hall.left, [&](const QByteArray& datagram) {
            if (!datagram.startsWith("STATUS"))
                return;
            // As the user's click would: from the event loop, not from inside the array's socket.
            QMetaObject::invokeMethod(
                &hall.window,
                [&] {
                    if (datagramsWhenOffline >= 0)
                        return;
                    hall.window.toggleConnection();
                    datagramsWhenOffline = hall.left.datagrams.size();
                },
                Qt::QueuedConnection);
        });
        QQuickItem* root = hall.openDashboard();
        QVERIFY(root);
        QTRY_VERIFY_WITH_TIMEOUT(datagramsWhenOffline >= 0, Patience);
        QVERIFY(!hall.window.getModel()->getOnline());
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, QStringLiteral("lastUpdated")) ||
                                     findItem(root, QStringLiteral("lastUpdatedBelow")),
                                 Patience);
        QVERIFY(!findItem(root, QStringLiteral("busy")));
        QVERIFY(findItem(root, QStringLiteral("refreshButton")));
        DeviceStatusInterfaceObject* left = hall.record(QStringLiteral("Stage left"));
        QVERIFY(left);
        QCOMPARE(left->getDeviceConnectionStatusForUI(), QString("Device Unreachable"));
        // The closed link sent nothing more.
        QCOMPARE(hall.left.datagrams.size(), datagramsWhenOffline);
    }
};

VLR_TEST_MAIN(TestDashboardApp)
#include "tst_dashboard_app.moc"
