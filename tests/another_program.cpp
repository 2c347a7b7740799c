// Another program on the keyboard test's X server: a window of its own, away from the program's, which prints
// "WINDOW <id>" once it shows (the id xdotool gives the keyboard to) and "KEY <code>" for each key it receives. It
// ends when its standard input does.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

class Elsewhere : public QRasterWindow
{
protected:
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_said) {
            m_said = true;
            std::printf("WINDOW %llu\n", static_cast<unsigned long long>(winId()));
            std::fflush(stdout);
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        std::printf("KEY %d\n", event->key());
        std::fflush(stdout);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }

private:
    bool m_said = false;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    Elsewhere window;
    window.setGeometry(900, 600, 300, 200);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return application.exec();
}
