// What a design leaves behind when it is closed or replaced through the main window: none of its QML items
// (a setup button's pop-up menu among them) outlives it, not even until the event loop turns again; and a
// design replaced while a dialog from its own setup menu waits ends cleanly.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "MModel.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "VModeManager.h"
#include "VQmlFrame.h"

#include <QAction>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>

using namespace DesignWriter;
using WidgetTest::WidgetScene;

namespace {

constexpr int Patience = 10000;

// One scene of one panel: a setup button at the top (its menu opens below it) and a caption with the
// design's name at the bottom.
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
</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml";
}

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

class TstDesignClose : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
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
        QQuickItem* view = window.getModel()->getQmlView();
        if (!view)
            return nullptr;
        QQuickItem* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                QList<QPointer<QQuickItem>> items;
                collect(view, &items);
                for (QQuickItem* item : std::as_const(items)) {
                    if (item->objectName() == QLatin1String("setupMenu") && item->isVisible())
                        menu = item;
                }
                return menu != nullptr;
            },
            Patience);
        return shown ? menu : nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_dialogs = std::make_unique<DialogRecorder>(); }
    void cleanup()
    {
        m_dialogs.reset();
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window's close and File > Open over the open design both delete the design's items at once, so
    // a design is never built beside the items of the one it replaces.
    void itemsGoWithTheDesign_data()
    {
        QTest::addColumn<bool>("openAnother");
        QTest::newRow("closed by the window") << false;
        QTest::newRow("another opened over it") << true;
    }
    void itemsGoWithTheDesign()
    {
        QFETCH(bool, openAnother);
        MainWindow window;
        QVERIFY(show(window));
        open(window, write("Lobby.cpf", design("Lobby")));
        MModel* model = window.getModel();
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Lobby"));
        QQuickItem* view = model->getQmlView();
        QVERIFY(view);
        QQuickItem* button = setupButtonIn(view);
        QVERIFY(button && button->isVisible());
        QPointer<QQuickItem> menu = openSetupMenu(window, button);
        QVERIFY(menu);

        QList<QPointer<QQuickItem>> items;
        collect(view, &items);
        QVERIFY(items.contains(menu));
        if (openAnother)
            open(window, write("Hall.cpf", design("Hall")));
        else
            window.resetVC();

        // Before the event loop turns again.
        QCOMPARE(countAlive(items), 0);
        QVERIFY(!menu);
        if (openAnother) {
            QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Hall"));
            QVERIFY(setupButtonIn(view));
        } else {
            QVERIFY(view->childItems().isEmpty());
        }
        // Nothing went wrong on the way: the file dialogs were the only ones.
        for (const UDialogs::Request& request : std::as_const(m_dialogs->requests))
            QCOMPARE(request.kind, UDialogs::Kind::OpenFile);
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
