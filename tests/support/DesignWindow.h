#pragma once

#include "MModel.h"
#include "MainWindow.h"
#include "VQmlFrame.h"

#include <QApplication>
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

} // namespace DesignWindow
