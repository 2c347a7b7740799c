// The other installation for the design-transfer test: a main window that goes into receive mode on the
// transfer port given as the argument (loopback only), takes what arrives (answering the confirmation yes),
// and prints what it then shows. "READY" is printed once it listens.
#include "MModel.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PFileProtocol.h"
#include "UInstanceFolder.h"
#include "UDialogs.h"
#include "USettings.h"
#include "VQmlFrame.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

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
    UDialogs::setHandler([](const UDialogs::Request& request) {
        std::fprintf(stderr, "DIALOG %d %s: %s\n", int(request.kind), qPrintable(request.title), qPrintable(request.text));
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
