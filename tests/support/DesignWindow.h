#pragma once

#include "MModel.h"
#include "MainWindow.h"
#include "VQmlFrame.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// The main window shown offscreen with a design open on its first scene, as after the user opened it: the
// state end-to-end tests start from.
namespace DesignWindow {

/// Shows the window and its scene, opens the design file at path and selects its first scene; false when
/// the window or its scene was never exposed.
inline bool showAndOpen(MainWindow& window, const QString& path)
{
    window.setApplication(qApp);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(window.getFrame()))
        return false;
    window.getModel()->openPanel(path);
    window.getModel()->selectScene(0);
    return true;
}

/// What holds the keyboard: "the panel" when its scene does, or else the class of the object that has it.
inline QString keyboard(MainWindow& window)
{
    if (QGuiApplication::focusWindow() == window.getFrame())
        return QStringLiteral("the panel");
    QObject* taker = QGuiApplication::focusObject();
    return QString::fromLatin1(taker ? taker->metaObject()->className() : "nothing");
}

/// The ways of using the window's own menus and bars that useWindowControl() knows, one a row.
inline QStringList useWindowControlRows()
{
    return {QStringLiteral("the File menu, closed with Escape"),
            QStringLiteral("the File menu, closed with a second click"),
            QStringLiteral("the Help menu, closed with a second click"),
            QStringLiteral("Tools > Go Online..."),
            QStringLiteral("the File menu, slid to the Tools menu with the pointer"),
            QStringLiteral("the File menu, Alt+F, then Right to the Tools menu"),
            QStringLiteral("the tool bar's plug button"),
            QStringLiteral("a click on the bare tool bar"),
            QStringLiteral("a click on the tool bar's handle"),
            QStringLiteral("a click on the bare menu bar")};
}

/// The window's own menus, tool bar and menu bar, used as the user uses them: every key goes to the window that has
/// the keyboard, as the platform sends it, and the pointer slides from one menu to the next through the open menu,
/// which holds the pointer. control is one of useWindowControlRows(), or "Tools > Send to Mobile Device..., cancelled
/// with Escape" (which cancels what the panel shows, as every command that opens a dialog does); "nothing" uses
/// none. What went wrong, or nothing once no menu is open.
inline QString useWindowControl(MainWindow& window, const QString& control)
{
    if (control == QLatin1String("nothing"))
        return QString();
    QMenuBar* bar = window.menuBar();
    auto* toolBar = window.findChild<QToolBar*>();
    if (!toolBar)
        return QStringLiteral("no tool bar");
    const auto title = [bar](const QString& text) -> QAction* {
        for (QAction* action : bar->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == text)
                return action;
        }
        return nullptr;
    };
    // On X11 a press on the window gives it the keyboard; the offscreen platform does not, so the window takes it
    // here as it would there.
    const auto pressOnWindow = [&window] {
        window.activateWindow();
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 20000);
    };
    const auto click = [](QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    };
    // A key comes once the program has done what it had queued, as a user's key comes.
    const auto key = [](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (QWindow* target = QGuiApplication::focusWindow())
            QTest::keyClick(target, Qt::Key(code), modifiers);
    };
    const auto opened = [](QAction* action) {
        QMenu* menu = action ? action->menu() : nullptr;
        return menu && QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 20000);
    };
    // When a menu's hold on the keyboard ends, X11 gives the keyboard back to the window below it; the offscreen
    // platform leaves it with the hidden menu or with nothing, so the window takes it here as it would there.
    const auto closed = [&window] {
        if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 20000))
            return false;
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus || !focus->isVisible())
            window.activateWindow();
        const auto held = [] {
            QWindow* holder = QGuiApplication::focusWindow();
            return holder && holder->isVisible();
        };
        return QTest::qWaitFor(held, 20000);
    };
    // Escape closes the open menu, and the keyboard leaves the menu bar with it.
    const auto closeWithEscape = [&]() -> QString {
        key(Qt::Key_Escape);
        if (!closed())
            return QStringLiteral("Escape did not close the menu");
        return QString();
    };

    QAction* file = title(QStringLiteral("File"));
    QAction* tools = title(QStringLiteral("Tools"));
    QAction* help = title(QStringLiteral("Help"));
    if (!file || !tools || !help)
        return QStringLiteral("the menu bar lacks File, Tools or Help");
    const auto clickTitle = [&](QAction* action) { click(bar, bar->actionGeometry(action).center()); };
    if (control == QLatin1String("the File menu, closed with Escape")) {
        clickTitle(file);
        if (!opened(file))
            return QStringLiteral("the File menu did not open");
        const QString left = closeWithEscape();
        if (!left.isEmpty())
            return left;
    } else if (control.endsWith(QLatin1String("closed with a second click"))) {
        QAction* menuTitle = control.startsWith(QLatin1String("the Help")) ? help : file;
        clickTitle(menuTitle);
        if (!opened(menuTitle))
            return QStringLiteral("the menu did not open");
        clickTitle(menuTitle);
    } else if (control == QLatin1String("Tools > Go Online...")) {
        clickTitle(tools);
        if (!opened(tools))
            return QStringLiteral("the Tools menu did not open");
        QMenu* menu = tools->menu();
        click(menu, menu->actionGeometry(window.getGoOnlineAction()).center());
    } else if (control.startsWith(QLatin1String("Tools > Send to Mobile Device..."))) {
        clickTitle(tools);
        if (!opened(tools))
            return QStringLiteral("the Tools menu did not open");
        // The dialog runs an event loop of its own: the user's Escape comes from inside it, once the dialog has the
        // keyboard; one that never takes it is rejected after a while, and the row fails.
        bool escaped = false;
        QElapsedTimer shown;
        shown.start();
        QTimer user;
        user.setInterval(50);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            if (QGuiApplication::focusWindow() == dialog->windowHandle()) {
                user.stop();
                escaped = true;
                key(Qt::Key_Escape);
            } else if (shown.elapsed() > 20000) {
                user.stop();
                if (auto* box = qobject_cast<QDialog*>(dialog))
                    box->reject();
            }
        });
        user.start();
        QMenu* menu = tools->menu();
        click(menu, menu->actionGeometry(window.getSendAction()).center());
        user.stop();
        if (!escaped)
            return QStringLiteral("the send dialog never took the keyboard");
    } else if (control.contains(QLatin1String("to the Tools menu"))) {
        if (control.contains(QLatin1String("Alt+F"))) {
            key(Qt::Key_F, Qt::AltModifier);
            if (!opened(file))
                return QStringLiteral("Alt+F did not open the File menu");
            key(Qt::Key_Right);
        } else {
            clickTitle(file);
            if (!opened(file))
                return QStringLiteral("the File menu did not open");
            // The open menu holds the pointer: the slide over the menu bar reaches the bar through it.
            QWindow* menuWindow = file->menu()->windowHandle();
            const QPoint over = bar->mapToGlobal(bar->actionGeometry(tools).center());
            QTest::mouseMove(menuWindow, menuWindow->mapFromGlobal(over));
        }
        if (!opened(tools))
            return QStringLiteral("the Tools menu did not open");
        // The menu that opened takes the keys: Down moves its highlight (to its first entry, or from the first entry
        // that opening it with the keys highlights).
        QAction* highlighted = tools->menu()->activeAction();
        key(Qt::Key_Down);
        const auto moved = [&] { QAction* now = tools->menu()->activeAction(); return now && now != highlighted; };
        if (!QTest::qWaitFor(moved, 2000))
            return QStringLiteral("the Tools menu took no key");
        const QString left = closeWithEscape();
        if (!left.isEmpty())
            return left;
    } else if (control == QLatin1String("the tool bar's plug button")) {
        QWidget* button = toolBar->widgetForAction(window.getGoOnlineAction());
        if (!button)
            return QStringLiteral("no plug button");
        if (!pressOnWindow())
            return QStringLiteral("the window did not take the keyboard");
        click(button, button->rect().center());
    } else if (control == QLatin1String("a click on the bare tool bar")) {
        // Right of the last button, where nothing takes the click.
        const QRect last = toolBar->actionGeometry(toolBar->actions().constLast());
        if (!pressOnWindow())
            return QStringLiteral("the window did not take the keyboard");
        click(toolBar, QPoint((last.right() + toolBar->width()) / 2, toolBar->height() / 2));
    } else if (control == QLatin1String("a click on the tool bar's handle")) {
        if (!pressOnWindow())
            return QStringLiteral("the window did not take the keyboard");
        click(toolBar, QPoint(3, toolBar->height() / 2));
    } else if (control == QLatin1String("a click on the bare menu bar")) {
        const QRect last = bar->actionGeometry(help);
        if (!pressOnWindow())
            return QStringLiteral("the window did not take the keyboard");
        click(bar, QPoint((last.right() + bar->width()) / 2, bar->height() / 2));
    } else {
        return QStringLiteral("unknown control ") + control;
    }
    if (!closed())
        return control + QStringLiteral(" left a menu open");
    return QString();
}

} // namespace DesignWindow
