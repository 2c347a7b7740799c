// The QML bridge "intrf" and what the scene reaches through it: its property set, commands, system dialogs,
// skins, and the small view services.
#include "TestSupport.h"

#include "MModel.h"
#include "MProject.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "SSkin.h"
#include "UDialogs.h"
#include "USettings.h"
#include "VGrid.h"
#include "VModeManager.h"
#include "VLocalResources.h"
#include "VQmlFrame.h"

#include <QColor>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QTcpServer>

namespace {
// Shared with the tests through fakeAddresses, which takes no argument to carry a list. Each test
// that installs the provider clears the list first, so a row doesn't see the addresses of the row
// before it.
QList<QHostAddress> s_addresses;
QList<QHostAddress> fakeAddresses() { return s_addresses; }

// The process's threads, by their numbers.
QSet<QString> threads()
{
    // Linux keeps one directory per running thread here, named by the thread's number. A set lets
    // the caller subtract an earlier snapshot: {100, 101, 105} less {100, 101} leaves the new
    // thread 105.
    const QStringList numbers = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(numbers.begin(), numbers.end());
}

// An engine, with the scene's guard or without, loads markup and an image from a listening loopback server, which
// is reached only without the guard.
void fetchesOnlyWhenUnguarded(bool guarded)
{
    // Nothing here accepts a connection or answers it. A connection waiting in the server's queue
    // is proof enough that the engine tried to fetch.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString base = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    QQmlEngine engine;
    // The guard goes in before the component is created, because creating the Image starts its
    // load at once.
    if (guarded)
        VLocalResources::install(&engine);
    QQmlComponent component(&engine);
    // Both %1 marks take the same base, so the Image element and the picture inside the rich text
    // each point at the server. The markup itself has a qrc address, which leaves those two
    // sources as its only network references.
    component.setData(QString("import QtQuick\nItem {\n"
                              "  Image { source: \"%1picture.png\" }\n"
                              "  Text { textFormat: Text.RichText; text: \"<img src='%1label.png'>\" }\n"
                              "}\n")
                          .arg(base)
                          .toUtf8(),
                      QUrl("qrc:/test.qml"));
    // The caller owns what create() returns. Declared after the engine, the object is destroyed
    // before it, as objects living in an engine's context should be.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    if (guarded) {
        // No signal reports that a fetch did not happen, so the guarded case runs the event loop
        // for a fixed 300 ms and then looks. The other case polls and goes on as soon as a
        // connection arrives.
        QTest::qWait(300);
        QCOMPARE(server.hasPendingConnections(), false);
    } else {
        QTRY_VERIFY(server.hasPendingConnections());
    }
}

} // namespace

// Qt Test runs each private slot as a test, apart from the hooks initTestCase and cleanup and the
// slots ending in _data, which fill the row table for the slot of the same name. A test with a
// table runs once per row.
class TstBridge : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Some tests load QmlInterface.qml into a bare engine without
    // making a MainWindow, and the types must be known to QML by then.
    void initTestCase() { VQmlFrame::registerTypes(); }
    void cleanup()
    {
        // Runs after every row, even when a failed check has left the test early. Both hooks are
        // static and would otherwise carry one test's fakes into the next.
        UDialogs::clearHandler();
        MModel::setAddressListProvider(nullptr);
    }

    // Every name, type and default of the bridge's property set.
    void propertySet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        // The C++ type of a value is part of what is expected. 12 stands for an int property and
        // 12.0 for a double one, so textSize and menuTextSize are different expectations although
        // their numbers are equal.
        const QList<QPair<QString, QVariant>> rows = {
            {"rightClickEnable", true}, {"editModeEnable", false},
            {"contentWidth", 1920}, {"contentHeight", 1200}, {"maxControlHeight", 340}, {"toolBarTextSize", 42},
            {"toolBarImageSize", 60}, {"textLinkTextSize", 12}, {"statusBarTextSize", 42},
            {"statusBarArrowHeight", 60}, {"pageCount", 1}, {"pageIndex", 0}, {"textSize", 12},
            {"pixelScale", 1.0}, {"menuTextSize", 12.0}, {"dialogTextSize", 12.0}, {"toolBarSpacingRatio", 0.01},
            {"toolBarHeightRatio", 0.085}, {"titleHeightRatio", 0.0625}, {"statusBarHeightRatio", 0.08},
            {"logoHeightRatio", 0.12}, {"logoImageSize", 12.0}, {"controlRadius", 5.0}, {"viewScale", 1.0},
            {"textColor", QColor("#231F20")}, {"menuColor", QColor("#FFFFFF")}, {"menuTextColor", QColor("#231F20")},
            {"nullRegionColor", QColor("#50231F20")}, {"menuLineColor", QColor("#A8AAAD")},
            {"editColor", QColor("#A0A0A0")}, {"accentColor", QColor("#1D98D5")}, {"canvasColor", QColor("#FFFFFF")},
            {"statusBarColor", QColor("#F3F3F3")}, {"statusBarShadow", QColor("#19231F20")},
            {"statusBarTextColor", QColor("#000000")}, {"toolBarColor", QColor("#F6F6F6")},
            {"toolBarShadow", QColor("#19231F20")}, {"toolBarTextColor", QColor("#000000")},
            {"borderColor", QColor("#A8AAAD")}, {"fieldColor", QColor("#C0231F20")},
            {"pageInActive", QColor("#A8AAAD")}, {"linkInActive", QColor("#808285")},
            {"logoBackColor", QColor("#131A20")}, {"grooveColor1", QColor("#A8AAAD")},
            {"headerTitle", QString()}, {"sceneTitle", QString()}, {"errMessage", QString()},
            {"rightArrow", "../../images/skins/Light/arrow_right.png"},
            {"leftArrow", "../../images/skins/Light/arrow_left.png"},
            {"setupButton", "../../images/skins/Light/menu.png"},
            {"connectInd", "../../images/skins/Light/indicator_red.png"},
            {"muteOff", "../../images/skins/Light/mute_off.png"},
            {"downArrow", "../../images/skins/Accent/Blue/arrow_down.png"},
            {"muteOn", "../../images/skins/Accent/Blue/mute_on.png"},
            {"quorvanLogo", "../../images/skins/Light/logo_quorvan.png"},
            {"vlrLogo", "../../images/skins/Light/logo_vlr.png"},
            {"deviceStatusDashboardIcon", "../../images/HealthDashboardIcon.png"},
            {"collections", "../../images/Collections.png"}, {"flash", "../../images/flash.png"},
            {"hold", "../../images/hold.png"}, {"phone", "../../images/phone.png"},
            {"backspace", "../../images/ic_backspace.png"}, {"dialerMuteOff", "../../images/mute_off.png"},
            {"dialerMuteOn", "../../images/mute_on.png"}, {"topRow", "qrc:/qml/objects/QmlToolBarObject.qml"},
            {"bottomRow", "qrc:/qml/objects/QmlStatusBarObject.qml"}, {"errMsgPath", "qrc:/qml/objects/QmlErrMsg.qml"},
        };
        // The property's name also serves as the row's name, so a failure report says which
        // property differs.
        for (const auto& row : rows)
            QTest::newRow(qPrintable(row.first)) << row.first << row.second;
    }
    void propertySet()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QQmlEngine engine;
        // The bridge is made from its QML file instead of in C++, so the values read below are
        // those left after the markup has been applied.
        QQmlComponent component(&engine, QUrl("qrc:/qml/QmlInterface.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(qobject_cast<MQmlInterface*>(object.get()));
        const QMetaObject* meta = object->metaObject();
        // Looking the name up in the meta-object tells an undeclared property, index -1, from a
        // declared one that merely holds an empty value such as headerTitle.
        const int index = meta->indexOfProperty(name.toLatin1());
        QVERIFY2(index >= 0, qPrintable(name + " is not declared"));
        const QVariant actual = meta->property(index).read(object.get());
        // The types are compared first because two variants of different number types can count as
        // equal: an int 12 would match a double 12.0 in the comparison below.
        QCOMPARE(actual.metaType(), value.metaType());
        // qFuzzyCompare allows a relative error, which suits ratios such as 0.085. It has no
        // tolerance around zero, but no row expects 0.0.
        if (value.typeId() == QMetaType::Double)
            QVERIFY(qFuzzyCompare(actual.toDouble(), value.toDouble()));
        else
            QCOMPARE(actual, value);
    }

    void setupMenuSplitsAtCommas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("three") << "About Veltrane Remote...,Project Information...,Network Status..."
                               << QStringList({"About Veltrane Remote...", "Project Information...", "Network Status..."});
        // The gap between the two commas stays as an empty entry, while the comma at the end adds
        // none: "a,,b," gives three entries, not four.
        QTest::newRow("empty piece, trailing comma") << "a,,b," << QStringList({"a", "", "b"});
        // Empty text gives a list without entries, not a list holding one empty string.
        QTest::newRow("empty") << "" << QStringList();
    }
    void setupMenuSplitsAtCommas()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QQmlEngine engine;
        MQmlInterface bridge;
        // The context has to be in place before the menu is loaded, since the entries are
        // published as a context property and read back from there. The engine that owns the
        // context is declared first and so outlives the bridge.
        bridge.setContext(engine.rootContext());
        bridge.loadSetupMenu(text);
        QCOMPARE(engine.rootContext()->contextProperty("setupMenuData").toStringList(), items);
        // The dialog and gauge objects and an empty scene menu are published from the start.
        QVERIFY(engine.rootContext()->contextProperty("MsgBoxController").value<QObject*>());
        QVERIFY(engine.rootContext()->contextProperty("MeterGaugeLocalValue").value<QObject*>());
        QCOMPARE(engine.rootContext()->contextProperty("sceneMenuData").toStringList(), QStringList());
    }

    void commandDispatch()
    {
        // A bridge that was never given a model must answer false to both calls instead of
        // reaching through a missing pointer.
        MQmlInterface noModel;
        QCOMPARE(noModel.postCommand("event", "leftarrow"), false);
        QCOMPARE(noModel.shouldDisplayDeviceStatusDashboardIcon(), false);

        MainWindow window;
        MQmlInterface* intrf = window.getFrame()->getInterface();
        QCOMPARE(intrf->postCommand("System", "About"), false); // the command word is case-sensitive
        QCOMPARE(intrf->postCommand("statusbar", "hello"), true);
        QCOMPARE(intrf->postCommand("event", "upArrow"), false);
        QCOMPARE(intrf->postCommand("nothing", "x"), false);
        // The return value tells whether the text was taken as a menu entry: "Help" gets false,
        // while the dialog titles and "Exit" get true in the tests below.
        QCOMPARE(window.getModel()->systemSettings("Help"), false);
        QCOMPARE(intrf->getDesktopOrMobile(), QString("desktop"));
        QCOMPARE(intrf->getAppFunction(), 3);
        // The version, two line feeds, then the notice of rights (a year, a name, a rights line).
        const QString version = intrf->getVersionText();
        QVERIFY2(version.startsWith(QLatin1String("Version 3.1.18.0\n\nCopyright (c) ")), qPrintable(version));
        QVERIFY2(version.endsWith(QLatin1String("\nAll rights reserved.")), qPrintable(version));
        // Two line feeds follow the version number and one stands before the rights line. The year
        // and name between them are left open, but they must stay on one line.
        QCOMPARE(version.count(QLatin1Char('\n')), 3);
        QCOMPARE(intrf->getFileVersionString(), QString("3.1"));
    }

    // The model's dialogs lie over the canvas and wait in a local loop; cancelling the modal object ends them.
    void systemDialogsShowAndCancel_data()
    {
        // The command is the menu entry's text, which the dialog repeats as its title. The
        // expected text is only the beginning of what the dialog shows.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("about") << "About Veltrane Remote..." << "About Veltrane Remote..." << "Version 3.1.18.0";
        QTest::newRow("status") << "Network Status..." << "Network Status..." << "No network information available.";
        QTest::newRow("project") << "Project Information..." << "Project Information..." << "Facility\nSITE NAME";
        QTest::newRow("address") << "IP Address..." << "IP Address..." << "No network interfaces found.";
    }
    void systemDialogsShowAndCancel()
    {
        QFETCH(QString, command);
        QFETCH(QString, expectedTitle);
        QFETCH(QString, expectedText);
        // With an empty list from the fake provider, the address row shows the same message on
        // every computer, whatever network it has.
        s_addresses.clear();
        MModel::setAddressListProvider(fakeAddresses);
        MainWindow window;
        window.show();
        QString seenTitle, seenText;
        bool shown = false;
        // The timer must be set before systemSettings is called, because that call does not return
        // until its dialog has ended. The shot fires inside the dialog's own loop, so the title
        // and text are read while the dialog is up, and the locals captured by reference are still
        // alive.
        QTimer::singleShot(50, &window, [&] {
            QObject* item = VModeManager::instance()->getObject();
            shown = item != nullptr;
            if (item) {
                seenTitle = item->property("title").toString();
                seenText = item->property("text").toString();
            }
            // Called even when no dialog object was found, so that a loop still waiting is ended
            // and the test can fail at the check of "shown".
            window.cancelModalObjects();
        });
        QVERIFY(window.getModel()->systemSettings(command));
        QVERIFY(shown);
        QCOMPARE(seenTitle, expectedTitle);
        QVERIFY2(seenText.startsWith(expectedText), qPrintable(seenText));
        // Once the call has returned, the mode manager must have let go of the dialog; an object
        // left there would still count as modal.
        QVERIFY(!VModeManager::instance()->getObject());
    }

    void networkAddressText_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("text");
        // An empty list and a list without a usable address get different messages: the first
        // means no interfaces, the second interfaces without a connection.
        QTest::newRow("none") << QStringList() << "No network interfaces found.";
        QTest::newRow("loopback and v6 only") << QStringList({"127.0.0.1", "::1", "fe80::1"})
                                              << "No network connection detected.";
        // Each address kept is followed by a line feed, the last one included. The loopback and
        // IPv6 entries are left out without disturbing the order of the others.
        QTest::newRow("listed in order") << QStringList({"127.0.0.1", "192.0.2.7", "::1", "198.51.100.127"})
                                         << "192.0.2.7\n198.51.100.127\n";
        QTest::newRow("127.0.0 later in the text") << QStringList({"10.127.0.0"}) << "10.127.0.0\n";
    }
    void networkAddressText()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, text);
        s_addresses.clear();
        for (const QString& a : addresses)
            s_addresses.append(QHostAddress(a));
        // Installed before the model is made, so the model gets the fake list whenever it first
        // asks for addresses.
        MModel::setAddressListProvider(fakeAddresses);
        MModel model;
        QCOMPARE(model.getNetworkAddressString(), text);
    }

    void exitWithoutPinQuits()
    {
        MainWindow window;
        QSignalSpy passcode(window.getFrame()->getInterface(), SIGNAL(showExitPasscodeDialog()));
        MProject* project = window.getModel()->getProject();
        QString section = MProject::kExitCode;
        QString key = "exitPIN";
        // The PIN is handed in as a project attribute and has to arrive at the frame's bridge.
        // With a PIN set, "Exit" only asks the scene for the passcode and returns, so the
        // application keeps running.
        project->processAttributes(section, key, "1234");
        QCOMPARE(window.getFrame()->getInterface()->getExitPIN(), QString("1234"));
        QVERIFY(window.getModel()->systemSettings("Exit"));
        QCOMPARE(passcode.count(), 1);

        // Resetting the project must clear the PIN on the bridge as well, or the next "Exit" would
        // ask for a passcode again.
        project->reset();
        QCOMPARE(window.getFrame()->getInterface()->getExitPIN(), QString());
        // Without this guard, an "Exit" that failed to quit would leave exec() running for good.
        // After five seconds it ends the loop with code 7, which the comparison with 0 reports as
        // a failure.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        guard.start(5000);
        // Quitting has no effect until an event loop runs, so "Exit" is put off with a zero timer
        // and takes place inside exec().
        QTimer::singleShot(0, &window, [&] { window.getModel()->systemSettings("Exit"); });
        QCOMPARE(QApplication::exec(), 0);
        // Still one signal, the one from the first half: the exit without a PIN asked for nothing.
        QCOMPARE(passcode.count(), 1);
    }

    void skins()
    {
        QList<QString> names;
        QVERIFY(SSkin::loadSkinList(":/skins/SkinList.txt", &names));
        QCOMPARE(names, QList<QString>({"Light", "Dark"}));

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl("qrc:/qml/QmlInterface.qml"));
        std::unique_ptr<QObject> intrf(component.create());
        QVERIFY(intrf);
        SSkin skin;
        skin.setInterface(intrf.get());
        // Named variables instead of literals, because loadSkin can write to its argument, as the
        // Purple case shows.
        QString dark = "Dark", blue = "Blue", purple = "Purple";
        QVERIFY(skin.loadSkin(dark));
        // The accent is laid over the skin loaded before it. After Dark and then Blue, textColor
        // and leftArrow still have Dark's values, while downArrow points into the Blue folder.
        QVERIFY(skin.loadSkin(blue));
        QCOMPARE(intrf->property("textColor").value<QColor>(), QColor("#FFFFFF"));
        QCOMPARE(intrf->property("accentColor").value<QColor>(), QColor("#1D98D5"));
        QCOMPARE(intrf->property("downArrow").toString(), QString("../../images/skins/Accent/Blue/arrow_down.png"));
        QCOMPARE(intrf->property("leftArrow").toString(), QString("../../images/skins/Dark/arrow_left.png"));
        // An accent without a file applies the Light skin instead.
        QVERIFY(skin.loadSkin(purple));
        // The caller's string now names the skin that was really applied, and textColor is back at
        // the Light value.
        QCOMPARE(purple, QString("Light"));
        QCOMPARE(intrf->property("textColor").value<QColor>(), QColor("#231F20"));
    }

    // The setup menu's proxy entry shows this computer's proxy settings; holding the menu title clears them.
    void proxySettingsFromSetupMenu()
    {
        MainWindow window;
        window.show();
        MQmlInterface* intrf = window.getFrame()->getInterface();
        QVERIFY(intrf && window.getFrame()->rootObject());
        intrf->setKvexPcIp("198.51.100.20");
        auto* top = window.getFrame()->rootObject()->findChild<QQuickItem*>("topRow");
        QVERIFY(top);
        // The tool bar is loaded into topRow's "item" and may not be there right after show(), so
        // the test polls for it before searching inside.
        QTRY_VERIFY(top->property("item").value<QObject*>());
        QObject* toolBar = top->property("item").value<QObject*>();
        QObject* menu = toolBar->findChild<QObject*>("setupMenu");
        QVERIFY(menu);
        const QStringList entries = menu->property("model").toStringList();
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries.last(), QString("KVEX Proxy..."));
        // The pick is invoked directly instead of through mouse events. The proxy entry is the
        // last, so its index is the size less one. The cast is needed because Q_ARG must name the
        // exact type, and size() is wider than int.
        QVERIFY(QMetaObject::invokeMethod(menu, "picked", Q_ARG(int, int(entries.size() - 1)),
                                          Q_ARG(QString, QString("KVEX Proxy..."))));
        QObject* address = nullptr;
        // The field appears only after the pick has been handled. The search and the assignment
        // are repeated at each poll, so the pointer is set as soon as the field exists.
        QTRY_VERIFY((address = window.getFrame()->rootObject()->findChild<QObject*>("proxyAddress")));
        QCOMPARE(address->property("text").toString(), QString("198.51.100.20"));

        QVERIFY(QMetaObject::invokeMethod(menu, "titleHeld"));
        // The hold has to clear the address held by the bridge as well as the values in the store,
        // which are checked next.
        QCOMPARE(intrf->getKvexPcIp(), QString());
        auto store = USettings::proxyStore();
        QCOMPARE(store->value("proxyType").toString(), QString("rtc"));
        QVERIFY(store->value("proxyInfo").toString().startsWith("Proxy Info has been cleared."));
        // An absent key would read as false too; holdWritesEachProxyKey checks that the key is
        // really present.
        QVERIFY(!store->value("isDesignHasKvex").toBool());
    }

    // The hold on the setup menu's title writes or removes each of this computer's proxy keys, whatever it held
    // before: no design with an amplifier has run, no address is kept or set, and the message says so.
    void holdWritesEachProxyKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after"); // none: the key is removed
        // Each row starts from a value that differs from the result, so a hold that left the key
        // alone would fail. An emptied key and a removed one are different outcomes: kvexIp stays
        // with empty text, isKvexIpKept goes.
        QTest::newRow("isDesignHasKvex") << "isDesignHasKvex" << QVariant(true) << QVariant(false);
        QTest::newRow("isKvexIpKept") << "isKvexIpKept" << QVariant(true) << QVariant();
        QTest::newRow("isKvexIpSet") << "isKvexIpSet" << QVariant(true) << QVariant(false);
        QTest::newRow("kvexIp") << "kvexIp" << QVariant("198.51.100.20") << QVariant("");
        QTest::newRow("proxyType") << "proxyType" << QVariant("vld") << QVariant("rtc");
        QTest::newRow("proxyInfo") << "proxyInfo" << QVariant("Using VLD for KVEX Proxy.")
                                   << QVariant("Proxy Info has been cleared. Restart VLR to reload data from the VLD "
                                               "configuration.");
    }
    void holdWritesEachProxyKey()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        // The store outlives a single test, so it is emptied first. The old value is written
        // before the window is made, so that the window starts with it in place.
        USettings::proxyStore()->clear();
        USettings::proxyStore()->setValue(key, before);
        MainWindow window;
        window.show();
        auto* top = window.getFrame()->rootObject()->findChild<QQuickItem*>("topRow");
        QVERIFY(top);
        QTRY_VERIFY(top->property("item").value<QObject*>());
        QObject* menu = top->property("item").value<QObject*>()->findChild<QObject*>("setupMenu");
        QVERIFY(menu);
        QVERIFY(QMetaObject::invokeMethod(menu, "titleHeld"));
        auto store = USettings::proxyStore();
        if (!after.isValid()) {
            QVERIFY2(!store->contains(key), qPrintable(key + " = " + store->value(key).toString()));
        } else {
            // Presence is checked on its own because the kvexIp row expects empty text, which is
            // also what a missing key would read as.
            QVERIFY2(store->contains(key), qPrintable(key + " is not in the store"));
            // Compared as text, since a settings store may hand a bool back as the string "false".
            QCOMPARE(store->value(key).toString(), after.toString());
        }
    }

    // A design's markup or image source naming a network address makes the scene fetch nothing. The engine's
    // threads have ended before the row does: its image reader's refused fetch sets up TLS, whose per-thread state
    // the system library frees only as the thread itself ends, after the engine's destruction has returned (a
    // QThread counts as finished before its system thread has gone); a process that exits meanwhile leaves it to the
    // leak checker as lost.
    void sceneLoadsLocalResourcesOnly_data()
    {
        QTest::addColumn<bool>("guarded");
        // The unguarded row is the control: it shows that this markup does reach the server, which
        // gives the silence in the guarded row its meaning.
        QTest::newRow("unguarded engine fetches") << false;
        QTest::newRow("scene engine does not") << true;
    }
    void sceneLoadsLocalResourcesOnly()
    {
        QFETCH(bool, guarded);
        // Taken before the engine exists, so threads already running, such as those of Qt itself,
        // are not waited for.
        const QSet<QString> before = threads();
        fetchesOnlyWhenUnguarded(guarded);
        // A failed check inside the helper returns only from the helper, so the caller must ask
        // whether the test has failed before going on.
        if (QTest::currentTestFailed())
            return;
        // The thread list is read afresh at each poll, for up to ten seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(
            threads().subtract(before).isEmpty(),
            qPrintable(QString("%1 of the row's threads still run").arg(threads().subtract(before).size())), 10000);
    }
    void gridAndNudge_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("useGrid");
        QTest::addColumn<QPointF>("expected");
        // The step is 1 without the grid and 5 with it. Up is negative because y grows downwards
        // in Qt's coordinates.
        QTest::newRow("up, no grid") << int(Qt::Key_Up) << false << QPointF(0, -1.0);
        QTest::newRow("right, grid") << int(Qt::Key_Right) << true << QPointF(5.0, 0);
        QTest::newRow("left, grid") << int(Qt::Key_Left) << true << QPointF(-5.0, 0);
        QTest::newRow("down, no grid") << int(Qt::Key_Down) << false << QPointF(0, 1.0);
        // A key that is not an arrow gives no movement, even with the grid on.
        QTest::newRow("letter") << int(Qt::Key_A) << true << QPointF(0, 0);
    }
    void gridAndNudge()
    {
        QFETCH(int, key);
        QFETCH(bool, useGrid);
        QFETCH(QPointF, expected);
        QCOMPARE(VGrid().nudge(key, useGrid), expected);
        // The point is snapped in place to steps of 5. 12.5 lies midway between 10 and 15 and goes
        // to 10; -7.0 goes to -5, not down to -10, so the snap is not a plain floor.
        QPointF p(12.5, -7.0);
        VGrid().gridPoint(p);
        QCOMPARE(p, QPointF(10.0, -5.0));
    }
};

VLR_TEST_MAIN(TstBridge)
#include "tst_bridge.moc"
