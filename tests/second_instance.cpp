// Another instance of the program, run by the same user, for the tests of what two instances do to each other.
// The first argument is the extraction folder (the test's own), or "own:" and an application name for the
// instance's own extraction folder, taken as the program takes it, below that application's data folder; the
// second what this instance does:
//   start            starts as the program starts (a main window), prints "STARTED" and ends;
//   start-put-in <folder>  starts the same way, while something ("put-in.txt") is put into the private folder
//                    <folder> in the moment its start's removal let go of its lock and has not yet removed the folder;
//                    prints "STARTED" and holds what it kept, as a run does that goes on after its start.
//   check <design>   checks the design as a received one is checked, prints "CHECKED <folder>" (the folder its
//                    unpacking is kept in) and holds it, as a run does that asks its user about a design.
//   open <design>    opens the design as a design file is opened, prints "OPENED <folder>" (the folder it was
//                    unpacked into) and holds it open.
//   open-exit <design>  opens it the same way, prints the same line and runs the event loop; when its standard input
//                    ends, it ends through exit() from inside the loop, as Qt ends the program when the display
//                    goes away ("The X11 connection broke"): no routine of the application object's end runs.
// What is held stays until the instance is killed (as a run ends that is killed or crashes), or until its standard
// input ends: then it ends as the program ends, and lets go of what it holds as the program does.
#include "MModel.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "UInstanceFolder.h"
#include "UDialogs.h"
#include "USettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Waits, doing nothing else, until the test closes this instance's standard input (or kills it).
void holdUntilInputEnds()
{
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
}

// Runs the event loop until the test closes this instance's standard input, then ends the process there and then.
[[noreturn]] void exitFromTheLoopWhenInputEnds(QApplication& app)
{
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            std::exit(1);
    });
    app.exec();
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QDir(QDir::homePath()).mkpath("app");
    USettings::setSettingsFolder(QDir::homePath() + "/app");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (folder.startsWith(QLatin1String("own:")))
        QCoreApplication::setApplicationName(folder.mid(4));
    else
        UInstanceFolder::setExtractionFolder(folder);
    UDialogs::setHandler([](const UDialogs::Request& request) {
        std::fprintf(stderr, "DIALOG %d %s: %s\n", int(request.kind), qPrintable(request.title),
                     qPrintable(request.text));
        return QVariant();
    });

    const QString mode = QString::fromLocal8Bit(argv[2]);
    int rc = 2;
    if (mode == QLatin1String("start") || (mode == QLatin1String("start-put-in") && argc > 3)) {
        const bool putIn = mode == QLatin1String("start-put-in");
        if (putIn) {
            const QString filled = QDir::cleanPath(QString::fromLocal8Bit(argv[3]));
            UInstanceFolder::setUnlockedHook([filled](const QString& folder) {
                QFile late(folder + QStringLiteral("/put-in.txt"));
                if (folder == filled && late.open(QIODevice::WriteOnly))
                    late.write("put in while the folder went\n");
            });
        }
        {
            MainWindow window;
            window.setApplication(&app);
        }
        UInstanceFolder::setUnlockedHook(nullptr);
        std::printf("STARTED\n");
        if (putIn)
            holdUntilInputEnds();
        rc = 0;
    } else if (mode == QLatin1String("check") && argc > 3) {
        const QString refusal = MModel::checkDesign(QString::fromLocal8Bit(argv[3]));
        const QString panel = UArchive::instance()->findCheckedFile(QStringLiteral(".cpf"));
        if (refusal.isEmpty() && !panel.isEmpty()) {
            std::printf("CHECKED %s\n", qPrintable(QFileInfo(panel).path()));
            holdUntilInputEnds();
            rc = 0;
        } else {
            std::printf("REFUSED %s\n", qPrintable(refusal));
            rc = 1;
        }
    } else if ((mode == QLatin1String("open") || mode == QLatin1String("open-exit")) && argc > 3) {
        QString path = QString::fromLocal8Bit(argv[3]);
        if (UArchive::instance()->openDesign(path) == UArchive::DesignFile::Unpacked) {
            std::printf("OPENED %s\n", qPrintable(UArchive::instance()->getArchivePath()));
            if (mode == QLatin1String("open-exit"))
                exitFromTheLoopWhenInputEnds(app);
            holdUntilInputEnds();
            rc = 0;
        } else {
            std::printf("REFUSED %s\n", qPrintable(UArchive::instance()->getError()));
            rc = 1;
        }
    }
    std::fflush(stdout);
    UDialogs::clearHandler();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}
