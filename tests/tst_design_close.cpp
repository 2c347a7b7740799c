// What a design leaves behind when it is closed or replaced (through the main window, or by a received
// design): none of its QML items, nor a setup button's menu or a drop list's pop-up laid over the canvas,
// outlives it, not even until the event loop turns again; and a design replaced while a dialog from its own
// setup menu waits ends cleanly.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "MModel.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PFileProtocol.h"
#include "TransferListener.h"
#include "TransferPeer.h"
#include "UArchive.h"
#include "VModeManager.h"
#include "VQmlFrame.h"
#include "WDropList.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

using namespace DesignWriter;
using WidgetTest::WidgetScene;

namespace {

constexpr int Patience = 10000;

// One scene of one panel: a setup button at the top (its menu opens below it), a drop list below it and a
// caption with the design's name at the bottom.
QByteArray design(const QByteArray& name)
{
    return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Canvas><Property name="attributes"><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation></Property></Canvas>
<Scenes><Scene name=")xml"
        + name + R"xml("><Panels><Panel name="Page 1"><Controls>
<Control name="Title" type="Label"><id>1</id><Property name="widget"><label><x>0</x><y>400</y><width>200</width><height>30</height><text>)xml"
        + name + R"xml(</text></label></Property></Control>
<Control name="Setup" type="Button"><id>2</id><Property name="widget"><button><x>10</x><y>0</y><width>75</width><height>30</height><action>showSetupMenu</action><title>Setup</title></button></Property></Control>
<Control name="Source" type="Selector"><id>3</id><Property name="widget"><droplist><x>10</x><y>200</y><width>160</width><height>30</height><msg>Off,Low,High</msg></droplist></Property></Control>
</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml";
}

// How the open design goes.
enum class Road { ClosedByTheWindow, AnotherOpenedOverIt, ReceivedDesignInItsPlace };
// What the user left open over it.
enum class Overlay { SetupMenu, DropListPopup };

void collect(QQuickItem* item, QList<QPointer<QQuickItem>>* items)
{
    for (QQuickItem* child : item->childItems()) {
        items->append(child);
        collect(child, items);
    }
}

int countAlive(const QList<QPointer<QQuickItem>>& items)
{
    return int(std::count_if(items.begin(), items.end(), [](const QPointer<QQuickItem>& p) { return !p.isNull(); }));
}

QQuickItem* setupButtonIn(QQuickItem* view)
{
    for (QQuickItem* child : view->childItems()) {
        if (child->property("isSetupButton").toBool())
            return child;
    }
    return nullptr;
}

// The entry of a pop-up menu that shows text.
QQuickItem* menuEntry(QQuickItem* menu, const QString& text)
{
    QList<QPointer<QQuickItem>> items;
    collect(menu, &items);
    for (QQuickItem* item : std::as_const(items)) {
        if (item->property("text").toString() == text && item->parentItem())
            return item->parentItem();
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Overlay)

class TstDesignClose : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    std::unique_ptr<DialogRecorder> m_dialogs;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // File > Open, its dialog answered with path.
    void open(MainWindow& window, const QString& path)
    {
        m_dialogs->openFileAnswer = path;
        window.getOpenAction()->trigger();
    }

    static bool show(MainWindow& window)
    {
        window.setApplication(qApp);
        window.show();
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(window.getFrame());
    }

    // Presses the design's setup button, which makes its pop-up menu over the design; the menu, once shown.
    static QQuickItem* openSetupMenu(MainWindow& window, QQuickItem* button)
    {
        QTest::mouseClick(window.getFrame(), Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(button));
        QQuickItem* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                menu = button->findChild<QQuickItem*>(QStringLiteral("setupMenu"));
                return menu && menu->isVisible();
            },
            Patience);
        return shown ? menu : nullptr;
    }

    // Clicks the design's drop list; its pop-up, once shown.
    static QQuickItem* openDropList(MainWindow& window)
    {
        QQuickItem* view = window.getModel()->getQmlView();
        if (!view)
            return nullptr;
        QQuickItem* list = nullptr;
        for (QQuickItem* child : view->childItems()) {
            if (child->findChild<WDropList*>(QString(), Qt::FindDirectChildrenOnly))
                list = child;
        }
        if (!list)
            return nullptr;
        QTest::mouseClick(window.getFrame(), Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(list));
        auto* popup = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
        return popup && popup->objectName() == QLatin1String("popupList") && popup->isVisible() ? popup : nullptr;
    }

    static QQuickItem* openOverlay(MainWindow& window, Overlay overlay)
    {
        if (overlay == Overlay::DropListPopup)
            return openDropList(window);
        QQuickItem* button = setupButtonIn(window.getModel()->getQmlView());
        return button ? openSetupMenu(window, button) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A received design comes from a peer on the loopback interface.
        PFileProtocol::setListenAddress(QHostAddress::LocalHost);
    }
    void init()
    {
        m_dialogs = std::make_unique<DialogRecorder>();
        PFileProtocol::setTransferPort(unusedLoopbackPort());
    }
    void cleanup()
    {
        m_dialogs.reset();
        QFile::remove(QDir::home().filePath(QStringLiteral("download.cpn")));
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window's close, File > Open over the open design and a received design opened in its place all
    // delete the design's items at once, with what they laid over the canvas, so a design is never built beside
    // the items of the one it replaces, and no menu or pop-up of it is left over the next.
    void itemsGoWithTheDesign_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<Overlay>("overlay");
        const QList<QPair<const char*, Road>> roads{{"closed by the window", Road::ClosedByTheWindow},
                                                    {"another opened over it", Road::AnotherOpenedOverIt},
                                                    {"a received design in its place", Road::ReceivedDesignInItsPlace}};
        const QList<QPair<const char*, Overlay>> overlays{{"setup menu", Overlay::SetupMenu},
                                                          {"drop-list pop-up", Overlay::DropListPopup}};
        for (const auto& road : roads) {
            for (const auto& overlay : overlays)
                QTest::addRow("%s, %s open", road.first, overlay.first) << road.second << overlay.second;
        }
    }
    void itemsGoWithTheDesign()
    {
        QFETCH(Road, road);
        QFETCH(Overlay, overlay);
        MainWindow window;
        QVERIFY(show(window));
        open(window, write("Lobby.cpf", design("Lobby")));
        MModel* model = window.getModel();
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Lobby"));
        QQuickItem* view = model->getQmlView();
        QVERIFY(view);
        QQuickItem* button = setupButtonIn(view);
        QVERIFY(button && button->isVisible());
        QList<QPointer<QQuickItem>> items;
        collect(view, &items);
        QVERIFY(!items.isEmpty());

        QPointer<QQuickItem> shown;
        QTcpSocket peer;
        switch (road) {
        case Road::ClosedByTheWindow:
        case Road::AnotherOpenedOverIt:
            shown = openOverlay(window, overlay);
            QVERIFY(shown);
            if (road == Road::AnotherOpenedOverIt)
                open(window, write("Hall.cpf", design("Hall")));
            else
                window.resetVC();
            // Before the event loop turns again.
            QCOMPARE(countAlive(items), 0);
            QVERIFY(!shown);
            break;
        case Road::ReceivedDesignInItsPlace: {
            // The receive box does not block the window: while it waits the user opens the overlay, then the
            // design arrives and is accepted.
            // (The design is sent in any case, so that the receive ends.)
            m_dialogs->questionAnswer = true;
            bool opened = false;
            bool sent = false;
            QTimer::singleShot(0, this, [&] {
                shown = openOverlay(window, overlay);
                opened = shown;
                sent = TransferPeer::send(peer, design("Hall"), Patience);
                peer.disconnectFromHost();
            });
            QVERIFY(window.getFrame()->getInterface()->postCommand("system", "Receive..."));
            QVERIFY(opened);
            QVERIFY(sent);
            QCOMPARE(countAlive(items), 0);
            QVERIFY(!shown);
            break;
        }
        }
        if (road == Road::ClosedByTheWindow) {
            QVERIFY(view->childItems().isEmpty());
        } else {
            QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Hall"));
            QVERIFY(setupButtonIn(view));
        }
        QVERIFY(!VModeManager::instance()->getObject());
        // Nothing went wrong on the way: the file dialogs and the receive's question were the only ones.
        for (const UDialogs::Request& request : std::as_const(m_dialogs->requests))
            QVERIFY2(request.kind == UDialogs::Kind::OpenFile || request.kind == UDialogs::Kind::Question,
                     qPrintable(request.text));
    }

    // A command of a design's setup menu runs after the click, so a dialog it opens (waiting in an event loop
    // of its own) can see the design, menu and all, replaced from the window's menu and still end cleanly.
    void designReplacedWhileItsSetupDialogWaits()
    {
        MainWindow window;
        QVERIFY(show(window));
        open(window, write("Lobby.cpf", design("Lobby")));
        MModel* model = window.getModel();
        QQuickItem* view = model->getQmlView();
        QPointer<QQuickItem> button = setupButtonIn(view);
        QVERIFY(button);
        QPointer<QQuickItem> menu = openSetupMenu(window, button);
        QVERIFY(menu);
        QQuickItem* about = menuEntry(menu, QStringLiteral("About Veltrane Remote..."));
        QVERIFY(about);

        // As soon as the About dialog shows, the user opens another design from the window's File menu.
        const QString hall = write("Hall.cpf", design("Hall"));
        QPointer<QObject> dialog;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            QObject* modal = VModeManager::instance()->getObject();
            if (!modal || modal == menu.data())
                return;
            watch.stop();
            dialog = modal;
            open(window, hall);
        });
        watch.start();
        QTest::mouseClick(window.getFrame(), Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(about));

        QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive(), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, Patience);
        QVERIFY(!button);
        QVERIFY(!menu);
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Hall"));
        QVERIFY(setupButtonIn(view));
        QVERIFY(!VModeManager::instance()->getObject());
    }
};

VLR_TEST_MAIN(TstDesignClose)
#include "tst_design_close.moc"
