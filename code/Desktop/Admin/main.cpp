#include "MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    qSetMessagePattern("%{if-category}%{category}: %{endif}%{file}:%{line} %{function}: %{message}");
    QApplication application(argc, argv);
    MainWindow window;
    window.setApplication(&application);
    window.show();
    return application.exec();
}
