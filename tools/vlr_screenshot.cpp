// Writes a PNG of the main window as the application shows it, without a display:
//   vlr_screenshot <out.png> [design.cpz|design.cpf] [--online] [--scene TITLE] [--setup-menu]
// With a design, it is opened as "&Open Remote app File..." would open it; --online also goes online,
// --scene shows the design's scene of that title, and --setup-menu opens the setup menu with a click on ☰.
// A design's canvas is sized in inches, so the window's size in pixels follows the screen's resolution. The
// offscreen platform's screen claims 100 dots per inch, which made every example's window 296x586; the window
// is drawn as a desktop screen of about 96 shows it (284x565 for every example), the size it has on a display
// started with Xvfb.
#include "DashboardScene.h"
#include "UDialogs.h"
#include "MModel.h"
#include "MainWindow.h"
#include "VQmlFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A left click in the middle of the item, as the user's mouse gives it.
void click(QQuickWindow* window, QQuickItem* item)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vlr_screenshot <out.png> [design] [--online] [--scene TITLE] [--setup-menu]\n");
        return 2;
    }
    const QString out = args.at(1);
    const QString design = args.size() > 2 && !args.at(2).startsWith("--") ? args.at(2) : QString();
    const qsizetype sceneOption = args.indexOf(QStringLiteral("--scene"));
    if (sceneOption > 0 && (sceneOption + 1 >= args.size() || design.isEmpty())) {
        std::fprintf(stderr, "--scene needs a design and the title of one of its scenes\n");
        return 2;
    }
    const QString scene = sceneOption > 0 ? args.at(sceneOption + 1) : QString();

    // Nobody is there to answer a box: print it instead.
    UDialogs::setHandler([](const UDialogs::Request& request) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(request.title), qPrintable(request.text));
        return QVariant();
    });

    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        VQmlFrame::setScreenResolution(VQmlFrame::DesktopResolution);
    MainWindow window;
    window.setApplication(&application);
    window.show();
    settle(300);
    if (!design.isEmpty()) {
        window.openDesign(design);
        if (args.contains("--online"))
            window.toggleConnection();
        settle(1200);
        if (!scene.isEmpty() && !window.getModel()->selectScene(scene)) {
            std::fprintf(stderr, "the design has no scene \"%s\"\n", qPrintable(scene));
            return 1;
        }
    }
    settle(300);
    if (args.contains("--setup-menu")) {
        QQuickItem* button = window.getFrame()
                                 ? DashboardTest::findVisible(window.getFrame()->contentItem(), "setupButton")
                                 : nullptr;
        if (!button) {
            std::fprintf(stderr, "the window shows no setup button\n");
            return 1;
        }
        click(window.getFrame(), button);
        settle(300);
    }

    // The scene lives in its own window inside a container: draw the widgets, then the scene over its place.
    QImage image = window.grab().toImage();
    VQmlFrame* frame = window.getFrame();
    if (frame) {
        const QImage scene = frame->grabWindow();
        QPoint at(0, 0);
        if (QWidget* host = window.centralWidget())
            at = host->mapTo(&window, QPoint(0, 2));
        QPainter painter(&image);
        painter.drawImage(at, scene);
    }
    if (!image.save(out)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: %dx%d, window %dx%d, title \"%s\"\n", qPrintable(out), image.width(), image.height(),
                window.width(), window.height(), qPrintable(window.windowTitle()));
    return 0;
}
