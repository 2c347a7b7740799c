// Another instance of the program, run by the same user, for the tests of what two instances do to each other.
// The first argument is the extraction folder (the test's own), the second what this instance does:
//   start            starts as the program starts (a main window), prints "STARTED" and ends;
//   check <design>   checks the design as a received one is checked, prints "CHECKED <folder>" (the folder its
//                    unpacking is kept in) and runs until it is killed, as a run ends that is killed while it
//                    asks its user about a design.
#include "MModel.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "UArchiveHeader.h"
#include "UDialogs.h"
#include "USettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QDir(QDir::homePath()).mkpath("app");
    USettings::setSettingsFolder(QDir::homePath() + "/app");
    UArchiveHeader::setExtractionFolder(QString::fromLocal8Bit(argv[1]));
    UDialogs::setHandler([](const UDialogs::Request& request) {
        std::fprintf(stderr, "DIALOG %d %s: %s\n", int(request.kind), qPrintable(request.title),
                     qPrintable(request.text));
        return QVariant();
    });

    const QString mode = QString::fromLocal8Bit(argv[2]);
    int rc = 2;
    if (mode == QLatin1String("start")) {
        {
            MainWindow window;
            window.setApplication(&app);
        }
        std::printf("STARTED\n");
        rc = 0;
    } else if (mode == QLatin1String("check") && argc > 3) {
        const QString refusal = MModel::checkDesign(QString::fromLocal8Bit(argv[3]));
        const QString panel = UArchive::instance()->findCheckedFile(QStringLiteral(".cpf"));
        if (refusal.isEmpty() && !panel.isEmpty()) {
            std::printf("CHECKED %s\n", qPrintable(QFileInfo(panel).path()));
            std::fflush(stdout);
            // Ended only by a kill: nothing of the check is let go.
            return app.exec();
        }
        std::printf("REFUSED %s\n", qPrintable(refusal));
        rc = 1;
    }
    std::fflush(stdout);
    UDialogs::clearHandler();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}
