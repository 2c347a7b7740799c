#include "ExitOnSignal.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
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
