#include "ExitOnSignal.h"
#include "MainWindow.h"

#include <QApplication>

// Tells the virtual screen's supervisor (tools/vlr_virtual_screen.cpp) that this program takes SIGINT, SIGTERM and
// SIGHUP over itself: it starts the program with them blocked, so that one that comes while the dynamic loader still
// loads the libraries waits for ExitOnSignal's handler rather than ending the program. An ELF note: owner "VLR",
// type 1, no description.
asm(".pushsection .note.vlr.holds-signals, \"a\", %note\n"
    ".balign 4\n"
    ".long 4, 0, 1\n"
    ".asciz \"VLR\"\n"
    ".balign 4\n"
    ".popsection\n");

int main(int argc, char* argv[])
{
    // Held before anything else, the threads Qt starts included (they inherit the mask): one that comes while the
    // application is built waits for ExitOnSignal, which takes it as Exit, rather than ending the program.
    ExitOnSignal::holdSignals();
    qSetMessagePattern("%{if-category}%{category}: %{endif}%{file}:%{line} %{function}: %{message}");
    QApplication application(argc, argv);
    // Caught before the window takes this instance's folders, so that none is left behind by a Ctrl-C.
    ExitOnSignal exitOnSignal;
    MainWindow window;
    QObject::connect(&exitOnSignal, &ExitOnSignal::received, &window, &MainWindow::exit);
    window.setApplication(&application);
    window.show();
    return application.exec();
}
