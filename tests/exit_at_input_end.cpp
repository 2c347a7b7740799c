// Built with the program's own main (code/Desktop/Admin/main.cpp) into a copy of the program that tests can end
// as its user does: when its standard input ends, File > Exit is chosen on its main window with the keyboard
// (Alt+F, then X), and the program ends from there as it does after that choice. Its input is left open by a
// test that ends it otherwise.
#include "MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QMenu>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

namespace {

void chooseExit()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (!window)
            continue;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window, 30000))
            qWarning() << "The main window did not become active";
        QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            qWarning() << "Alt+F opened no File menu";
            return;
        }
        QTest::keyClick(menu, Qt::Key_X);
        return;
    }
    qWarning() << "No main window to choose Exit in";
}

void exitAtInputEnd()
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, input, [input] {
        char bytes[256];
        if (::read(STDIN_FILENO, bytes, sizeof bytes) > 0)
            return;
        input->setEnabled(false);
        chooseExit();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(exitAtInputEnd)
