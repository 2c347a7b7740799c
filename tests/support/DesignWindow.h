#pragma once

#include "MModel.h"
#include "MainWindow.h"
#include "VQmlFrame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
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

/// Where the user's keys go: "the panel" when its scene has the keyboard, or else the class of what takes them.
inline QString keyboard(MainWindow& window)
{
    if (QGuiApplication::focusWindow() == window.getFrame())
        return QStringLiteral("the panel");
    QObject* taker = QGuiApplication::focusObject();
    return QString::fromLatin1(taker ? taker->metaObject()->className() : "nothing");
}

/// Uses the window's own menus or tool bar as the user does, with clicks and keys: "the File menu, closed with
/// Escape", "the File menu, closed with a second click", "Tools > Go Online..." or "the tool bar's plug
/// button"; "nothing" uses none. What went wrong, or nothing, once no menu is open.
inline QString useWindowControl(MainWindow& window, const QString& control)
{
    if (control == QLatin1String("nothing"))
        return QString();
    QMenuBar* bar = window.menuBar();
    const auto title = [bar](const QString& text) -> QAction* {
        for (QAction* action : bar->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == text)
                return action;
        }
        return nullptr;
    };
    const auto clickTitle = [bar](QAction* action) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(action).center());
    };
    // A menu is open once it has the keyboard, as the user sees it open before pressing a key or clicking again.
    const auto opened = [](QAction* action) {
        QMenu* menu = action ? action->menu() : nullptr;
        const auto shown = [menu] {
            return QApplication::activePopupWidget() == menu && QGuiApplication::focusWindow() == menu->windowHandle();
        };
        return menu && QTest::qWaitFor(shown, 20000);
    };
    if (control.startsWith(QLatin1String("the File menu"))) {
        QAction* file = title(QStringLiteral("File"));
        if (file)
            clickTitle(file);
        if (!opened(file))
            return QStringLiteral("the File menu did not open");
        if (control.endsWith(QLatin1String("Escape")))
            QTest::keyClick(file->menu(), Qt::Key_Escape);
        else
            clickTitle(file);
    } else if (control == QLatin1String("Tools > Go Online...")) {
        QAction* tools = title(QStringLiteral("Tools"));
        if (tools)
            clickTitle(tools);
        if (!opened(tools))
            return QStringLiteral("the Tools menu did not open");
        QMenu* menu = tools->menu();
        const QPoint entry = menu->actionGeometry(window.getGoOnlineAction()).center();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, entry);
    } else if (control == QLatin1String("the tool bar's plug button")) {
        auto* toolBar = window.findChild<QToolBar*>();
        QWidget* button = toolBar ? toolBar->widgetForAction(window.getGoOnlineAction()) : nullptr;
        if (!button)
            return QStringLiteral("no plug button");
        // On X11 the press on the tool bar gives the window the keyboard; the offscreen platform does not, so the
        // window takes it here as it would there.
        window.activateWindow();
        if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 20000))
            return QStringLiteral("the window did not take the keyboard");
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    } else {
        return QStringLiteral("unknown control ") + control;
    }
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 20000))
        return control + QStringLiteral(" left a menu open");
    return QString();
}

} // namespace DesignWindow
