// The other installation for the design-transfer test: a main window that goes into receive mode on the
// transfer port given as the first argument (loopback only), takes what arrives (answering the confirmation yes),
// and prints what it then shows. "READY" is printed once it listens.
//
// A second argument makes it end through exit() in the middle of the receive, as Qt ends the program when the
// display goes away ("The X11 connection broke"), with no routine of the receive's or the application's end run:
//   exit-while-arriving  when its standard input ends, from inside the receive's wait;
//   exit-while-checked   as soon as the check of what arrived unpacks it (prints "CHECKING" first);
//   exit-while-asked     prints "ASKED" when the question comes, and ends when its standard input ends, from inside
//                        the question's wait.
#include "MModel.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PFileProtocol.h"
#include "UFolderRemoval.h"
#include "UInstanceFolder.h"
#include "UDialogs.h"
#include "USettings.h"
#include "VQmlFrame.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// Prints a line at once: the test reads it while this program goes on.
void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QDir(QDir::homePath()).mkpath("app");
    USettings::setSettingsFolder(QDir::homePath() + "/app");
    UInstanceFolder::setExtractionFolder(QDir::homePath() + "/unpacked");
    PFileProtocol::setTransferPort(quint16(QString(argv[1]).toUInt()));
    PFileProtocol::setListenAddress(QHostAddress::LocalHost);
    const QString exitWhile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::unique_ptr<QSocketNotifier> input;
    if (exitWhile == QLatin1String("exit-while-arriving") || exitWhile == QLatin1String("exit-while-asked")) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                std::exit(1);
        });
    } else if (exitWhile == QLatin1String("exit-while-checked")) {
        // The check's unpacking is the only walk of a check folder while the receive runs.
        UFolderRemoval::setEntryHook([](const QString& path) {
            if (path.contains(QLatin1String("-check-"))) {
                say("CHECKING");
                std::exit(1);
            }
        });
    } else if (!exitWhile.isEmpty()) {
        return 2;
    }
    UDialogs::setHandler([exitWhile](const UDialogs::Request& request) {
        std::fprintf(stderr, "DIALOG %d %s: %s\n", int(request.kind), qPrintable(request.title), qPrintable(request.text));
        if (request.kind == UDialogs::Kind::Question && exitWhile == QLatin1String("exit-while-asked")) {
            say("ASKED");
            // The question waits as the real box does, in an event loop, until the input's end ends the program.
            QEventLoop asked;
            asked.exec();
        }
        return QVariant(request.kind == UDialogs::Kind::Question);
    });

    int rc = 1;
    {
        MainWindow window;
        window.setApplication(&app);
        window.show();
        QTimer::singleShot(0, &window, [&] {
            // Runs inside the receive wait, so the port is already listened on.
            QTimer::singleShot(0, [] {
                std::printf("READY\n");
                std::fflush(stdout);
            });
            const bool received = window.getFrame()->getInterface()->postCommand("system", "Receive...");
            MModel* model = window.getModel();
            std::printf("RECEIVED %d\nSCENE %s\nONLINE %d\nPANEL %s\n", int(received),
                        qPrintable(model->getInterfaceProperty("sceneTitle").toString()), int(model->getOnline()),
                        qPrintable(model->getPanelPath()));
            std::fflush(stdout);
            rc = received ? 0 : 1;
            QCoreApplication::exit(0);
        });
        app.exec();
    }
    UDialogs::clearHandler();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}
