// Built with the program's own main (code/Desktop/Admin/main.cpp) into a copy of the program that tests can end
// as its user does: when its standard input ends, File > Exit is chosen on its main window with the keyboard
// (Alt+F, then X), and the program ends from there as it does after that choice. Its input is left open by a
// test that ends it otherwise.
// What it reads before the end comes back on its output once the event loop has read it, so that a test knows the
// program has taken what it was sent before (a signal). With VLR_TEST_HOLD_ENDING set, the program, once its event
// loop has ended, writes "ending" on its output and waits there until its input ends: a test sends it a signal
// while it is ending. With VLR_TEST_HOLD_START set, the program, as its application is built (after main's first
// line, before it catches any signal), writes "starting" on its output and waits there for a line on its input: a
// test sends it a signal while it starts.
#include "MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QMenu>
#include <QSocketNotifier>
#include <QTest>

#include <cerrno>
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

// After the event loop, before the program lets go of its folders: a signal sent now finds the program ending.
void holdEnding()
{
    static const char ending[] = "ending\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, ending, sizeof ending - 1);
    char bytes[256];
    ssize_t count = 0;
    do
        count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    while (count > 0 || (count < 0 && errno == EINTR));
}

void holdStart()
{
    static const char starting[] = "starting\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, starting, sizeof starting - 1);
    char byte = 0;
    ssize_t count = 0;
    do
        count = ::read(STDIN_FILENO, &byte, 1);
    while ((count > 0 && byte != '\n') || (count < 0 && errno == EINTR));
}

void exitAtInputEnd()
{
    if (qEnvironmentVariableIsSet("VLR_TEST_HOLD_START"))
        holdStart();
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, input, [input] {
        char bytes[256];
        if (const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes); count > 0) {
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, bytes, size_t(count));
            return;
        }
        input->setEnabled(false);
        chooseExit();
    });
    if (qEnvironmentVariableIsSet("VLR_TEST_HOLD_ENDING"))
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &holdEnding);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(exitAtInputEnd)
