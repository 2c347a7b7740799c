// Which folder each instance of the program unpacks into, the locks that keep it that instance's own, and what goes
// when an instance ends or at a later start: other instances run as processes of their own (second_instance.cpp),
// as the same user or as an ordinary one.
#include "TestSupport.h"

#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "FileEntries.h"
#include "LogCapture.h"
#include "MModel.h"
#include "MainWindow.h"
#include "MountNamespace.h"
#include "OtherInstance.h"
#include "SceneDesigns.h"
#include "UArchive.h"
#include "UFolderRemoval.h"
#include "UInstanceFolder.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DesignWriter;
using namespace FileEntries;
using namespace OtherInstance;
using namespace SceneDesigns;

namespace {

constexpr int Patience = 15000;

// An application name of this run's own: another run of this suite at the same time, which makes and removes
// private folders of the same names in the same temporary folder, never takes what this one plants.
QString runOwn(const QString& name) { return name + QString::number(QCoreApplication::applicationPid()); }

// Removes what ended instances of the application app left, as a start of that application does; the lines it logged.
QStringList sweepAs(const QString& app)
{
    const QString own = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(app);
    QStringList logged;
    {
        const LogCapture log;
        UInstanceFolder::removeLeftovers();
        logged = log.lines();
    }
    QCoreApplication::setApplicationName(own);
    return logged;
}

// The lines of log that name path itself or something in it ("Archive", not "Archive-2").
QByteArrayList linesNaming(const QByteArray& log, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArrayList naming;
    for (const QByteArray& line : log.split('\n')) {
        if (line.contains(name + ' ') || line.contains(name + '/') || line.contains(name + ':'))
            naming << line;
    }
    return naming;
}

} // namespace

class TstInstanceFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    DialogRecorder m_recorder;
    QByteArray m_dataHome;

    QString writeDesign(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // A data home in which no data folder can be made (it is a file), so that every instance takes a private folder.
    QString blockedDataHome() const { return m_dir.filePath("data-home-is-a-file"); }
    QProcessEnvironment privateRoad() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", blockedDataHome());
        return environment;
    }
    // Starts an instance of app that opens a design in a private folder (mode "open", or another way of opening in
    // second_instance.cpp); that private folder, "" when it did not open.
    QString openPrivately(QProcess& other, const QString& app, const QString& mode = "open")
    {
        startInstanceOf(other, app, {mode, writeDesign("Private.cpz", design("Private"))}, privateRoad());
        const QByteArray line = firstLineOf(other);
        const QString folder = printedFolder(line, "OPENED");
        if (folder.isEmpty())
            qWarning() << line << other.readAllStandardError();
        return folder.isEmpty() ? folder : QFileInfo(folder).path();
    }
    // The private folder of an instance of app that opened a design in it and was then killed, lock and all; "" when
    // it did not open or did not end. With exited, the instance is not killed but ends through exit() from inside
    // its event loop, as Qt ends the program when the display goes away.
    QString leftByAKilledInstance(const QString& app, bool exited = false)
    {
        QProcess killed;
        const QString ended = openPrivately(killed, app, exited ? "open-exit" : "open");
        if (exited)
            killed.closeWriteChannel();
        else
            killed.kill();
        return killed.waitForFinished(Patience) ? ended : QString();
    }
    // Puts this program on the private folder's road; its extraction folder there.
    QString onThePrivateRoad()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(blockedDataHome()));
        return UInstanceFolder::extractionFolder();
    }
    // Back to the test's own data folder, letting go of the private folder.
    void leaveThePrivateRoad()
    {
        qputenv("XDG_DATA_HOME", m_dataHome);
        UArchive::instance()->clear();
        UInstanceFolder::extractionFolder();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(blockedDataHome(), "a file where the data home would be"));
        m_dataHome = qgetenv("XDG_DATA_HOME");
    }

    void init() { m_recorder.requests.clear(); }

    void cleanup() { UArchive::instance()->clear(); }

    // Each instance unpacks into a folder of its own, held while it runs: another instance's open leaves the
    // members of this one's open design whole, with their own bytes. The first instance keeps "Archive"; the
    // next takes "Archive-2", and once that one has ended, the next instance takes its folder over.
    void instancesUnpackIntoTheirOwnFolders()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QCOMPARE(UInstanceFolder::extractionFolder(), data + "/Archive");
        MainWindow window;
        window.setApplication(qApp);
        QVERIFY(window.openDesign(writeDesign("Mine.cpz", designWithPicture("Mine"))));
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Mine"));
        const QMap<QString, QByteArray> mine = filesIn(UInstanceFolder::extractionFolder());
        QCOMPARE(mine.keys(), (QStringList{"Mine.cpf", "Mine.vlp", "images/picture.png"}));

        const QString theirs = writeDesign("Theirs.cpz", designWithPicture("Theirs"));
        const auto openElsewhere = [&theirs](QProcess& other, QString& folder) {
            // The other instance's own extraction folder, below the same data folder, as the program takes it.
            startInstanceOf(other, QCoreApplication::applicationName(), {"open", theirs});
            const QByteArray line = firstLineOf(other);
            folder = printedFolder(line, "OPENED");
            QVERIFY2(!folder.isEmpty(), (line + other.readAllStandardError()).constData());
        };
        QProcess second;
        QString secondFolder;
        openElsewhere(second, secondFolder);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(filesIn(UInstanceFolder::extractionFolder()), mine);
        QCOMPARE(UArchive::instance()->findFile("picture.png"), data + "/Archive/images/picture.png");
        QCOMPARE(secondFolder, data + "/Archive-2");
        // This instance's removal of what checks left takes nothing of another instance's folder.
        UInstanceFolder::removeLeftovers();
        const QMap<QString, QByteArray> theirsUnpacked = filesIn(secondFolder);
        QCOMPARE(theirsUnpacked.keys(), (QStringList{"Theirs.cpf", "Theirs.vlp", "images/picture.png"}));

        // Ended without letting go: its folder is no check's leftover, and the next instance takes it over, never
        // a new one.
        second.kill();
        QVERIFY(second.waitForFinished(Patience));
        UInstanceFolder::removeLeftovers();
        QCOMPARE(filesIn(secondFolder), theirsUnpacked);
        QProcess third;
        QString thirdFolder;
        openElsewhere(third, thirdFolder);
        third.kill();
        QVERIFY(third.waitForFinished(Patience));
        QCOMPARE(thirdFolder, data + "/Archive-2");
        QCOMPARE(filesIn(UInstanceFolder::extractionFolder()), mine);
        QVERIFY(!QFileInfo::exists(data + "/Archive-3"));
    }

    // With the first fifteen folders held, the next instance takes the sixteenth, "Archive-16", and the one after
    // a private folder of its own in the temporary folder (the application's name, "-" and six characters), which
    // only its user may enter and which holds its extraction folder "Archive"; it goes when that instance ends.
    void theSixteenthInstanceAndThePrivateFolder()
    {
        const QString app = runOwn("sixteen");
        const QString data = dataFolderOf(app);
        QVERIFY(QDir().mkpath(data));
        std::vector<std::unique_ptr<QLockFile>> held;
        for (int number = 1; number < UInstanceFolder::kMaxInstanceFolders; ++number) {
            const QString suffix = number > 1 ? "-" + QString::number(number) : QString();
            held.push_back(std::make_unique<QLockFile>(data + "/Archive" + suffix + ".lock"));
            QVERIFY(held.back()->tryLock(0));
        }
        const QString many = writeDesign("Many.cpz", designWithPicture("Many"));
        const QStringList members{"Many.cpf", "Many.vlp", "images/picture.png"};
        QProcess sixteenth;
        startInstanceOf(sixteenth, app, {"open", many});
        const QByteArray line = firstLineOf(sixteenth);
        QCOMPARE(printedFolder(line, "OPENED"), data + "/Archive-16");
        QCOMPARE(filesIn(data + "/Archive-16").keys(), members);

        QProcess beyond;
        startInstanceOf(beyond, app, {"open", many});
        const QByteArray beyondLine = firstLineOf(beyond);
        const QString folder = printedFolder(beyondLine, "OPENED");
        QVERIFY2(!folder.isEmpty(), (beyondLine + beyond.readAllStandardError()).constData());
        const QFileInfo privateFolder(QFileInfo(folder).path());
        QCOMPARE(QFileInfo(folder).fileName(), QString("Archive"));
        QCOMPARE(privateFolder.path(), QDir::tempPath());
        QVERIFY2(QRegularExpression("^" + app + "-[A-Za-z0-9]{6}$").match(privateFolder.fileName()).hasMatch(),
                 qPrintable(folder));
        QCOMPARE(modeOf(privateFolder.filePath()), QString("0700"));
        QCOMPARE(filesIn(folder).keys(), members);

        QVERIFY2(endInstance(beyond), beyond.readAllStandardError().constData());
        QVERIFY2(!entryExists(privateFolder.filePath()), qPrintable(privateFolder.filePath()));
        QVERIFY(endInstance(sixteenth));
    }

    // With none of the sixteen folders below the data folder to take, the instance unpacks into a private folder, and
    // one line says why none was taken: all of them held by running instances, or none of them free when one was
    // passed over for another reason (its own line says which).
    void whyNoFolderBelowTheDataFolderWasTaken_data()
    {
        QTest::addColumn<bool>("pipe"); // the sixteenth's lock is a pipe, not held by an instance
        QTest::addColumn<QString>("reason");
        QTest::newRow("all sixteen held by running instances") << false << "all 16 are held by running instances";
        QTest::newRow("fifteen held and a lock that cannot be judged") << true << "none of the 16 was free";
    }
    void whyNoFolderBelowTheDataFolderWasTaken()
    {
        QFETCH(bool, pipe);
        QFETCH(QString, reason);
        const QString app = runOwn("nonefree");
        const QString data = dataFolderOf(app);
        QDir(data).removeRecursively();
        QVERIFY(QDir().mkpath(data));
        const auto removeData = qScopeGuard([&data] { QDir(data).removeRecursively(); });
        std::vector<std::unique_ptr<QLockFile>> held;
        for (int number = 1; number <= UInstanceFolder::kMaxInstanceFolders; ++number) {
            const QString lock = data + "/Archive" + (number > 1 ? "-" + QString::number(number) : QString()) + ".lock";
            if (pipe && number == UInstanceFolder::kMaxInstanceFolders) {
                QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
                continue;
            }
            held.push_back(std::make_unique<QLockFile>(lock));
            QVERIFY(held.back()->tryLock(0));
        }

        QProcess other;
        startInstanceOf(other, app, {"open", writeDesign("NoneFree.cpz", design("NoneFree"))});
        const QByteArray line = firstLineOf(other);
        const QString folder = printedFolder(line, "OPENED");
        const bool ended = endInstance(other);
        const QByteArray log = other.readAllStandardError();
        QVERIFY2(!folder.isEmpty() && ended, (line + log).constData());
        QCOMPARE(QFileInfo(QFileInfo(folder).path()).path(), QDir::tempPath());
        QByteArrayList said;
        for (const QByteArray& logged : log.split('\n')) {
            if (logged.contains("No extraction folder below"))
                said << logged;
        }
        QVERIFY2(said.size() == 1, log.constData());
        const QByteArray why = "No extraction folder below " + QFile::encodeName(data) + " could be taken ("
                               + reason.toUtf8() + "); unpacking into " + QFile::encodeName(folder);
        QVERIFY2(said.first().contains(why), said.first().constData());
    }

    // A private folder (taken here because the data folder cannot be made) is its user's alone, and a check of its
    // instance lies inside it. At the end it goes by the program's own removal, which follows no link and changes
    // no permission: a link to the user's read-only file, left in a read-only folder in it, stays with a line in
    // the log, and the file keeps its mode. What stays keeps its lock, and a later start removes it.
    void aPrivateFolderGoesByTheProgramsOwnRemoval_data()
    {
        QTest::addColumn<QString>("mode"); // what the instance does (second_instance.cpp)
        QTest::addColumn<QString>("name"); // the name of the folder it prints, in the private folder
        QTest::newRow("a design opened") << "open" << "^Archive$";
        QTest::newRow("a design checked") << "check" << "^Archive-check-[A-Za-z0-9]{6}$";
    }
    void aPrivateFolderGoesByTheProgramsOwnRemoval()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        OrdinaryHome home;
        if (!home.unusable().isEmpty())
            QSKIP(qPrintable(home.unusable()));
        QVERIFY(home.isValid());
        const QString app = runOwn("ownremoval");
        QVERIFY(writeFile(home.path() + "/.local/share/" + app, "a file where the data folder would be"));
        const QString outside = home.path() + "/outside";
        QVERIFY(writeFile(outside + "/read-only.txt", "KEEP"));
        const QString own = home.path() + "/Own.cpz";
        QVERIFY(writeFile(own, designWithPicture("Own")));
        QVERIFY(::chmod(QFile::encodeName(outside + "/read-only.txt").constData(), 0444) == 0);

        QProcess other;
        QVERIFY(home.start(other, app, {mode, own}));
        const QByteArray line = firstLineOf(other);
        const QString folder = printedFolder(line, mode == "open" ? "OPENED" : "CHECKED");
        QVERIFY2(!folder.isEmpty(), (line + other.readAllStandardError()).constData());
        const QString privateFolder = QFileInfo(folder).path();
        QCOMPARE(QFileInfo(privateFolder).path(), home.temporaryFolder());
        QVERIFY2(QRegularExpression("^" + app + "-[A-Za-z0-9]{6}$").match(QFileInfo(privateFolder).fileName()).hasMatch(),
                 qPrintable(folder));
        const QString readOnly = folder + "/read-only";
        // What the program cannot remove is the test's to remove, as root or as the user.
        const auto leftovers = qScopeGuard([&] {
            ::chmod(QFile::encodeName(readOnly).constData(), 0755);
            QDir(privateFolder).removeRecursively();
        });
        QVERIFY2(QRegularExpression(name).match(QFileInfo(folder).fileName()).hasMatch(), qPrintable(folder));
        QCOMPARE(modeOf(privateFolder), QString("0700"));
        QCOMPARE(filesIn(folder).keys(), (QStringList{"Own.cpf", "Own.vlp", "images/picture.png"}));

        QVERIFY(QDir().mkdir(readOnly));
        QVERIFY(QFile::link(outside + "/read-only.txt", readOnly + "/link"));
        QVERIFY(giveAway(readOnly));
        QVERIFY(::chmod(QFile::encodeName(readOnly).constData(), 0555) == 0);
        const bool ended = endInstance(other);
        const QByteArray log = other.readAllStandardError();
        QVERIFY2(ended, log.constData());
        QCOMPARE(modeOf(outside + "/read-only.txt"), QString("0444"));
        QCOMPARE(readAll(outside + "/read-only.txt"), QByteArray("KEEP"));
        // One line, at the end and at every later start, names the folder and the entry that stays, with why.
        const QByteArray stays = "The private folder " + QFile::encodeName(privateFolder)
                                 + " stays, with its lock, for a later start to remove: Could not remove "
                                 + QFile::encodeName(readOnly + "/link") + ": ";
        const auto saysOnceWhyItStays = [&](const QByteArray& said) {
            const QByteArrayList naming = linesNaming(said, privateFolder);
            QVERIFY2(naming.size() == 1, said.constData());
            QVERIFY2(naming.first().contains(stays), said.constData());
        };
        saysOnceWhyItStays(log);
        if (QTest::currentTestFailed())
            return;
        // All else of it went.
        const QString inside = QFileInfo(folder).fileName();
        QStringList kept{"Archive.lock", inside, inside + "/read-only", inside + "/read-only/link"};
        kept.sort();
        // The lock stays with what could not be removed, so that a later start tries again.
        QCOMPARE(entriesBelow(privateFolder), kept);
        QProcess tooEarly;
        QVERIFY(home.start(tooEarly, app, {"start"}));
        QVERIFY(tooEarly.waitForFinished(60000));
        const QByteArray tooEarlyLog = tooEarly.readAllStandardError();
        QVERIFY2(tooEarly.readAllStandardOutput().contains("STARTED"), tooEarlyLog.constData());
        saysOnceWhyItStays(tooEarlyLog);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(entriesBelow(privateFolder), kept);

        // Once all of it can be removed, the next start of the user's removes it.
        QVERIFY(::chmod(QFile::encodeName(readOnly).constData(), 0755) == 0);
        QProcess later;
        QVERIFY(home.start(later, app, {"start"}));
        QVERIFY(later.waitForFinished(60000));
        QVERIFY2(later.readAllStandardOutput().contains("STARTED"), later.readAllStandardError().constData());
        QVERIFY2(!entryExists(privateFolder), qPrintable(privateFolder));
        QCOMPARE(readAll(outside + "/read-only.txt"), QByteArray("KEEP"));
    }

    // What an instance with a private folder left when it was killed, or when it ended through exit() (which Qt
    // calls when the display goes away, and which skips what the application object's end runs), goes at a later
    // start: a real folder of this user's, named as the program names them, whose lock no running process holds.
    // Either ending leaves the folder its lock, for the later start to judge. A running instance's private folder
    // stays, and so do a link named like one (and what it points to), another user's folder, and one with no lock
    // in it yet (an instance that is just starting).
    void privateFoldersLeftGoAtALaterStart_data()
    {
        QTest::addColumn<bool>("exited"); // the instance ended through exit(), not killed
        QTest::newRow("killed") << false;
        QTest::newRow("ended through exit() in its event loop") << true;
    }
    void privateFoldersLeftGoAtALaterStart()
    {
        QFETCH(bool, exited);
        // A name of this run's own (runOwn): a later start of another run of this test would take what this one
        // plants.
        const QString app = runOwn("leftover");
        const QString ended = leftByAKilledInstance(app, exited);
        QVERIFY(!ended.isEmpty());
        // A run that fails on the way leaves what its instances left: no later start of this run's name comes.
        const auto removeEnded = qScopeGuard([&ended] { QDir(ended).removeRecursively(); });
        QVERIFY2(entryExists(ended + "/Archive.lock"), qPrintable(entriesBelow(ended).join(' ')));
        const QByteArray endedLock = readAll(ended + "/Archive.lock");
        QProcess running;
        const QString held = openPrivately(running, app);
        QVERIFY(!held.isEmpty());
        const auto removeHeld = qScopeGuard([&held] { QDir(held).removeRecursively(); });
        const QMap<QString, QByteArray> heldFiles = filesIn(held);

        // Both look like a private folder whose instance ended, lock and all.
        const auto plantLeftover = [&endedLock](const QString& folder) {
            return writeFile(folder + "/Archive.lock", endedLock) && writeFile(folder + "/Archive/keep.txt", "KEEP");
        };
        QTemporaryDir outside(VlrTest::testFolderTemplate());
        QVERIFY(outside.isValid());
        QVERIFY(plantLeftover(outside.path()));
        QTemporaryDir linkName(QDir::tempPath() + "/" + app + "-XXXXXX");
        QVERIFY(linkName.isValid());
        linkName.setAutoRemove(false);
        const QString link = linkName.path();
        QVERIFY(QDir().rmdir(link));
        QVERIFY(QFile::link(outside.path(), link));
        const auto removeLink = qScopeGuard([&link] { QFile::remove(link); });
        QTemporaryDir theirs(QDir::tempPath() + "/" + app + "-XXXXXX");
        QVERIFY(theirs.isValid());
        QVERIFY(plantLeftover(theirs.path()));
        // Another user's folder, though what lies in it looks like this user's leftover. Only root can make one; as
        // an ordinary user, this one is the user's own.
        const bool another = ::geteuid() == 0;
        if (another)
            QVERIFY(::lchown(QFile::encodeName(theirs.path()).constData(), kOrdinaryUser, kOrdinaryUser) == 0);
        // An instance that has made its folder and not yet taken its lock there.
        QTemporaryDir starting(QDir::tempPath() + "/" + app + "-XXXXXX");
        QVERIFY(starting.isValid());
        QVERIFY(writeFile(starting.filePath("Archive/keep.txt"), "KEEP"));

        QProcess later;
        startInstanceOf(later, app, {"start"}, privateRoad());
        QVERIFY(later.waitForFinished(60000));
        QVERIFY2(later.readAllStandardOutput().contains("STARTED"), later.readAllStandardError().constData());
        QVERIFY2(!entryExists(ended), qPrintable(ended));
        QCOMPARE(filesIn(held), heldFiles);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(outside.filePath("Archive/keep.txt")), QByteArray("KEEP"));
        QCOMPARE(readAll(outside.filePath("Archive.lock")), endedLock);
        QCOMPARE(entryExists(theirs.path()), another);
        if (another)
            QCOMPARE(readAll(theirs.filePath("Archive/keep.txt")), QByteArray("KEEP"));
        QCOMPARE(entriesBelow(starting.path()), (QStringList{"Archive", "Archive/keep.txt"}));
        QVERIFY(endInstance(running));
        QVERIFY(!entryExists(held));
    }

    // Something put into an ended instance's private folder once its removal let go of the lock inside and before the
    // folder itself went (by the user, or by anything the user runs) keeps the folder there: its lock goes back in,
    // held by the instance that removed the rest for as long as that instance runs, so that neither another start
    // nor anything else takes the folder meanwhile, and one line says why the folder stays. A start after that
    // instance ended removes the folder, which without its lock would be taken for one whose instance is starting.
    void aPrivateFolderFilledWhileItGoesTakesItsLockBack()
    {
        const QString app = runOwn("filled");
        const QString ended = leftByAKilledInstance(app);
        QVERIFY(!ended.isEmpty());
        const auto removeEnded = qScopeGuard([&ended] { QDir(ended).removeRecursively(); });
        QProcess removing;
        startInstanceOf(removing, app, {"start-put-in", ended}, privateRoad());
        // A run that fails on the way still ends it as the program ends, so that its own private folder goes.
        const auto endRemoving = qScopeGuard([&removing] { endInstance(removing); });
        const QByteArray line = firstLineOf(removing);
        // Its log is read once it ended: what it said at its start is its one line about the folder.
        if (line != "STARTED")
            QFAIL((line + removing.readAllStandardError()).constData());
        QCOMPARE(entriesBelow(ended), (QStringList{"Archive.lock", "put-in.txt"}));
        QLockFile lock(ended + "/Archive.lock");
        lock.setStaleLockTime(0);
        QVERIFY(!lock.tryLock(0));
        QCOMPARE(lock.error(), QLockFile::LockFailedError);
        qint64 holder = 0;
        QVERIFY(lock.getLockInfo(&holder, nullptr, nullptr));
        QCOMPARE(holder, removing.processId());
        QProcess another;
        startInstanceOf(another, app, {"start"}, privateRoad());
        QVERIFY(another.waitForFinished(60000));
        QVERIFY2(another.readAllStandardOutput().contains("STARTED"), another.readAllStandardError().constData());
        QCOMPARE(entriesBelow(ended), (QStringList{"Archive.lock", "put-in.txt"}));

        const bool endedWell = endInstance(removing);
        const QByteArray log = removing.readAllStandardError();
        QVERIFY2(endedWell, log.constData());
        const QByteArrayList naming = linesNaming(log, ended);
        QVERIFY2(naming.size() == 1, log.constData());
        const QByteArray stays = "The private folder " + QFile::encodeName(ended)
                                 + " stays, with its lock, for a later start to remove: something was put in it while "
                                   "it was removed";
        QVERIFY2(naming.first().contains(stays), naming.first().constData());
        QCOMPARE(entriesBelow(ended), (QStringList{"Archive.lock", "put-in.txt"}));
        QProcess later;
        startInstanceOf(later, app, {"start"}, privateRoad());
        QVERIFY(later.waitForFinished(60000));
        QVERIFY2(later.readAllStandardOutput().contains("STARTED"), later.readAllStandardError().constData());
        QVERIFY2(!entryExists(ended), qPrintable(entriesBelow(ended).join(' ')));
    }

    // An instance's folder that holds what cannot be removed (for an ordinary user, a read-only folder with a file)
    // would refuse every design of that instance's run: the instance takes the next free folder and opens designs
    // there, and leaves what it could not remove as it was. A data folder the user may not write gives no folder
    // at all: the instance unpacks into a private folder. Either way one line of the log names the folder and why.
    void aFolderThatCannotBeTakenIsLetGo_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("named"); // below the data folder: what the one line names
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder that cannot be emptied")
            << "read-only inside" << "/Archive"
            << "cannot be emptied, so this instance unpacks elsewhere: Could not remove";
        QTest::newRow("a data folder that cannot be written")
            << "read-only data folder" << "" << "could be taken (the folder cannot be written); unpacking into";
    }
    void aFolderThatCannotBeTakenIsLetGo()
    {
        QFETCH(QString, plant);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        OrdinaryHome home;
        if (!home.unusable().isEmpty())
            QSKIP(qPrintable(home.unusable()));
        QVERIFY(home.isValid());
        const QString app = runOwn("stuck");
        const QString data = home.path() + "/.local/share/" + app;
        const bool inside = plant == "read-only inside";
        if (inside) {
            QVERIFY(writeFile(data + "/Archive/read-only/kept.txt", "KEPT"));
            QVERIFY(::chmod(QFile::encodeName(data + "/Archive/read-only").constData(), 0555) == 0);
        } else {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 0555) == 0);
        }
        // What the ordinary user may not change is the test's to remove.
        const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(data).constData(), 0755); });
        const QString stuck = home.path() + "/Stuck.cpz";
        QVERIFY(writeFile(stuck, design("Stuck")));

        QProcess other;
        QVERIFY(home.start(other, app, {"open", stuck}));
        const QByteArray line = firstLineOf(other);
        const QString folder = printedFolder(line, "OPENED");
        // The log is read once the instance ended.
        if (inside)
            QVERIFY2(folder == data + "/Archive-2", line.constData());
        else
            QVERIFY2(QFileInfo(folder).path().startsWith(home.temporaryFolder() + "/" + app + "-"), line.constData());
        QCOMPARE(filesIn(folder).keys(), (QStringList{"Stuck.cpf", "Stuck.vlp"}));
        QVERIFY(endInstance(other));
        const QByteArray log = other.readAllStandardError();
        if (inside)
            QCOMPARE(readAll(data + "/Archive/read-only/kept.txt"), QByteArray("KEPT"));
        const QByteArrayList naming = linesNaming(log, data + named);
        QVERIFY2(naming.size() == 1, log.constData());
        QVERIFY2(naming.first().contains(reason.toUtf8()), naming.first().constData());
    }

    // A lock entry that is no regular file (a pipe, a link to one or to a lock, a pipe beside a lock being removed)
    // is taken as held and never read: reading a pipe blocks for ever, and a link may lead anywhere. A lock the
    // program cannot judge (another user's, one larger than any lock, one taken on another host, one that does not
    // read as a lock) is never taken over. Either way the instance goes on with the next folder (or leaves that
    // check's folder whole), and one line of its log names the lock and why.
    void locksThatCannotBeJudged_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("lock"); // in the data folder: the lock the log names
        QTest::addColumn<QString>("reason"); // what the line says of it
        QTest::newRow("a pipe as the lock") << "pipe" << "/Archive.lock" << "it is no regular file";
        QTest::newRow("a link to a pipe as the lock") << "link to a pipe" << "/Archive.lock" << "it is no regular file";
        QTest::newRow("a link to an ended instance's lock")
            << "link to a lock" << "/Archive.lock" << "it is no regular file";
        QTest::newRow("a pipe as a check's lock")
            << "pipe as a check's lock" << "/Archive-check-Piped1.lock" << "it is no regular file";
        QTest::newRow("a pipe beside an ended instance's lock")
            << "pipe beside" << "/Archive.lock" << "/Archive.lock.rmlock is no regular file";
        QTest::newRow("another user's lock") << "another user's" << "/Archive.lock" << "it belongs to another user";
        QTest::newRow("a lock larger than any lock")
            << "larger" << "/Archive.lock" << "it is larger than any lock (";
        QTest::newRow("a lock taken on another host")
            << "another host's" << "/Archive.lock" << "it was taken on another host, another-host.invalid";
        QTest::newRow("a lock that does not read as one")
            << "no lock" << "/Archive.lock" << "what it holds does not read as a lock";
    }
    void locksThatCannotBeJudged()
    {
        QFETCH(QString, plant);
        QFETCH(QString, lock);
        QFETCH(QString, reason);
        const QString app = "locks";
        const QString data = dataFolderOf(app);
        QDir(data).removeRecursively();
        QVERIFY(QDir().mkpath(data));
        const QString locked = writeDesign("Locked.cpz", design("Locked"));
        const auto pipeAt = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
        // The lock of an instance that took "Archive" and was killed: it names a process that has ended.
        const auto endedLock = [&] {
            QProcess ended;
            startInstanceOf(ended, app, {"open", locked});
            const bool opened = printedFolder(firstLineOf(ended), "OPENED") == data + "/Archive";
            ended.kill();
            return ended.waitForFinished(Patience) && opened;
        };
        const bool check = plant == "pipe as a check's lock";
        if (plant == "pipe") {
            QVERIFY(pipeAt(data + lock));
        } else if (plant == "link to a pipe") {
            QVERIFY(pipeAt(data + "/pipe"));
            QVERIFY(QFile::link(data + "/pipe", data + lock));
        } else if (check) {
            QVERIFY(writeFile(data + "/Archive-check-Piped1/keep.txt", "KEEP"));
            QVERIFY(pipeAt(data + lock));
        } else if (plant == "link to a lock") {
            // A link of the user's to a regular file that holds a lock which could be taken over.
            QVERIFY(endedLock());
            QVERIFY(QFile::rename(data + lock, data + "/elsewhere.lock"));
            QVERIFY(QFile::link(data + "/elsewhere.lock", data + lock));
        } else if (plant == "larger") {
            // An ended instance's lock, which could be taken over, but for its size.
            QVERIFY(endedLock());
            QFile grown(data + lock);
            QVERIFY(grown.open(QIODevice::Append));
            QVERIFY(grown.write(QByteArray(int(UInstanceFolder::kMaxLockSize), '\n')) == UInstanceFolder::kMaxLockSize);
        } else if (plant == "pipe beside") {
            QVERIFY(endedLock());
            QVERIFY(pipeAt(data + lock + ".rmlock"));
        } else if (plant == "another user's") {
            if (::geteuid() != 0)
                QSKIP("only root can give a lock to another user");
            QVERIFY(endedLock());
            QVERIFY(::lchown(QFile::encodeName(data + lock).constData(), kOrdinaryUser, kOrdinaryUser) == 0);
        } else if (plant == "another host's") {
            QVERIFY(writeFile(data + lock, "4242\nsecond_instance\nanother-host.invalid\n"));
        } else {
            QVERIFY(writeFile(data + lock, "no lock\n"));
        }

        QProcess other;
        startInstanceOf(other, app, check ? QStringList{"start"} : QStringList{"open", locked});
        other.closeWriteChannel();
        // Bounded: an instance blocked on a pipe would never end by itself.
        QVERIFY2(other.waitForFinished(60000), "the instance did not end");
        const QByteArray out = other.readAllStandardOutput().trimmed();
        const QByteArray log = other.readAllStandardError();
        if (check) {
            QCOMPARE(out, QByteArray("STARTED"));
            QCOMPARE(readAll(data + "/Archive-check-Piped1/keep.txt"), QByteArray("KEEP"));
        } else {
            QCOMPARE(printedFolder(out, "OPENED"), data + "/Archive-2");
        }
        const QByteArrayList naming = linesNaming(log, data + lock);
        QVERIFY2(naming.size() == 1, log.constData());
        QVERIFY2(naming.first().contains(reason.toUtf8()), naming.first().constData());
    }

    // The removal of an ended instance's private folder holds the folder open from its start: a folder swapped while
    // it goes (by the user, or by anything the user runs) for a link, or for another folder of the user's, is not
    // taken for the one emptied. Nothing outside it is removed, what is at its name stays whole with the lock in
    // it, the lock of the folder emptied is kept for a later start, and one line says what happened.
    void aPrivateFolderSwappedWhileItGoes_data()
    {
        QTest::addColumn<bool>("link"); // swapped for a link to the other folder, else for that folder itself
        QTest::newRow("for a link") << true;
        QTest::newRow("for another folder of the user's") << false;
    }
    void aPrivateFolderSwappedWhileItGoes()
    {
        QFETCH(bool, link);
        const QString app = runOwn("swapped");
        const QString ended = leftByAKilledInstance(app);
        QVERIFY(!ended.isEmpty());
        const QString moved = ended + "-moved";
        QTemporaryDir outside(VlrTest::testFolderTemplate());
        QVERIFY(outside.isValid());
        // Where the other folder is once swapped in: behind the link, or at the private folder's name.
        const QString other = link ? outside.path() : ended;
        const auto removeLeft = qScopeGuard([&] {
            QFile::remove(ended);
            QDir(ended).removeRecursively();
            QDir(moved).removeRecursively();
        });
        QStringList names{"Archive/keep.txt"};
        for (int i = 0; i < 5; ++i)
            names << QString("note%1.txt").arg(i);
        for (const QString& name : names) {
            QVERIFY(writeFile(ended + "/" + name, "LEFT"));
            QVERIFY(writeFile(outside.filePath(name), "KEEP"));
        }
        const QByteArray otherLock = "the lock of the other folder's instance\n";
        QVERIFY(writeFile(outside.filePath("Archive.lock"), otherLock));
        bool swapped = false;
        UFolderRemoval::setEntryHook([&](const QString& path) {
            if (!swapped && path.startsWith(ended + "/")) {
                swapped = ::rename(QFile::encodeName(ended).constData(), QFile::encodeName(moved).constData()) == 0
                          && (link ? QFile::link(outside.path(), ended)
                                   : ::rename(QFile::encodeName(outside.path()).constData(),
                                              QFile::encodeName(ended).constData())
                                         == 0);
            }
        });
        const auto unhook = qScopeGuard([] { UFolderRemoval::setEntryHook(nullptr); });
        const QStringList logged = sweepAs(app);
        QVERIFY(swapped);
        QCOMPARE(QFileInfo(ended).isSymLink(), link);
        for (const QString& name : names)
            QCOMPARE(readAll(other + "/" + name), QByteArray("KEEP"));
        QCOMPARE(readAll(other + "/Archive.lock"), otherLock);
        // What the walk held went, all but the lock.
        QCOMPARE(entriesBelow(moved), QStringList{"Archive.lock"});
        const QByteArrayList naming = linesNaming(logged.join('\n').toUtf8(), ended);
        QVERIFY2(naming.size() == 1, qPrintable(logged.join('\n')));
        QCOMPARE(naming.first(), "The private folder " + QFile::encodeName(ended) + " was moved away or replaced while "
                                 "it was being emptied; what is at its name now is left as it is");
    }

    // Nothing mounted at what an ended instance left is entered, the leftover itself included (a folder found by
    // its name may be the root of a mount): what is behind the mount stays, and one line names the leftover and the
    // mount. A private folder with a mount in it, or that is one, is not taken for emptied: it keeps its lock, for a
    // later start. The mount is made in a child process with a mount namespace of its own, which ends with it.
    void mountsAtALeftover_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("inside an ended instance's private folder") << "inside";
        QTest::newRow("an ended instance's private folder itself") << "private";
        QTest::newRow("an ended check's folder itself") << "check";
    }
    void mountsAtALeftover()
    {
        QFETCH(QString, where);
        const QString app = runOwn("mounted");
        const QString ended = leftByAKilledInstance(app);
        QVERIFY(!ended.isEmpty());
        const QByteArray endedLock = readAll(ended + "/Archive.lock");
        const QString check = dataFolderOf(app) + "/Archive-check-Mount1";
        const auto removeLeft = qScopeGuard([&] {
            QDir(ended).removeRecursively();
            QDir(check).removeRecursively();
            QFile::remove(check + ".lock");
        });
        const QString leftover = where == "check" ? check : ended;
        const QString mountPoint = where == "inside" ? ended + "/mounted" : leftover;
        QVERIFY(QDir().mkpath(mountPoint));
        if (where == "check")
            QVERIFY(writeFile(check + ".lock", endedLock));

        // No check may fail in the child, which would go on with the tests there: it reports in lines.
        const ChildReport report = inOwnMountNamespace([&]() -> QStringList {
            if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
                return {QString("skip: mounting a tmpfs failed: ") + std::strerror(errno)};
            // A private folder mounted whole shows only what is in the mount: its lock is there too.
            if (!writeFile(mountPoint + "/keep.txt", "the user's notes")
                || (where == "private" && !writeFile(ended + "/Archive.lock", endedLock))) {
                return {QString("skip: writing into the tmpfs failed: ") + std::strerror(errno)};
            }
            QStringList lines;
            const QStringList logged = sweepAs(app);
            for (const QByteArray& line : linesNaming(logged.join('\n').toUtf8(), leftover))
                lines << "naming it: " + QString::fromUtf8(line);
            lines << "log: " + logged.join("\nlog: ");
            lines << "behind the mount: " + readAll(mountPoint + "/keep.txt");
            // Looked at here: a private folder mounted whole has its lock in the mount, which goes with this child.
            if (where != "check")
                lines << QString("its lock: ") + (entryExists(ended + "/Archive.lock") ? "stays" : "gone");
            return lines;
        });

        QVERIFY2(report.failure.isEmpty(), qPrintable(report.failure));
        if (!report.valuesOf("skip: ").isEmpty())
            QSKIP(qPrintable(report.valuesOf("skip: ").first()));
        QCOMPARE(report.valuesOf("behind the mount: "), QStringList{"the user's notes"});
        const QString mountLine = "Could not remove " + mountPoint + ": something is mounted there";
        const QString stays =
            where == "check"
                ? mountLine
                : "The private folder " + ended + " stays, with its lock, for a later start to remove: " + mountLine;
        QVERIFY2(report.valuesOf("naming it: ") == QStringList{stays}, qPrintable(report.lines.join('\n')));
        if (where != "check")
            QCOMPARE(report.valuesOf("its lock: "), QStringList{"stays"});
    }

    // A private folder that went while its instance runs (a cleaner of the temporary folder, the user) is not made
    // again by its name, where another user may have made a folder meanwhile: the next open makes a new private
    // folder, as at start, and one line says so. A folder made again at its name is not the one the instance made,
    // also when it is the same user's: nothing is unpacked into it, and the lock in it (another instance's) stays
    // whole, for the lock of the folder that went is never let go of by its path.
    void aPrivateFolderThatWentIsNotMadeAgain_data()
    {
        QTest::addColumn<QString>("madeAgain"); // by whom a folder of its name was made: "" by nobody
        QTest::newRow("removed") << "";
        QTest::newRow("made again by the same user") << "the same user";
        QTest::newRow("made again by another user") << "another user";
    }
    void aPrivateFolderThatWentIsNotMadeAgain()
    {
        QFETCH(QString, madeAgain);
        const bool another = madeAgain == "another user";
        if (another && ::geteuid() != 0)
            QSKIP("only root can make a folder of another user's");
        const QString first = onThePrivateRoad();
        const auto back = qScopeGuard([this] { leaveThePrivateRoad(); });
        const QString went = QFileInfo(first).path();
        QVERIFY2(QFileInfo(went).fileName().startsWith(QCoreApplication::applicationName() + "-"), qPrintable(first));
        const QByteArray theirLock = "a lock of another instance's\n";
        const QString again = went + "-again";
        const auto removeTheirs = qScopeGuard([&] {
            QDir(went).removeRecursively();
            QDir(again).removeRecursively();
        });
        if (!madeAgain.isEmpty()) {
            // Made before the first goes, then moved to its name: a folder made after it went could get its number
            // on the disk again, and with it the first's identity.
            QVERIFY(QDir().mkdir(again));
            QVERIFY(writeFile(again + "/Archive.lock", theirLock));
            if (another)
                QVERIFY(giveAway(again));
        }
        QVERIFY(QDir(went).removeRecursively());
        if (!madeAgain.isEmpty())
            QVERIFY(QDir().rename(again, went));

        QString path = writeDesign("Again.cpz", design("Again"));
        QStringList logged;
        {
            const LogCapture log;
            QCOMPARE(UArchive::instance()->openDesign(path), UArchive::DesignFile::Unpacked);
            logged = log.lines();
        }
        const QString now = UArchive::instance()->getArchivePath();
        const QString made = QFileInfo(now).path();
        QVERIFY2(made != went, qPrintable(now));
        QCOMPARE(QFileInfo(now).fileName(), QString("Archive"));
        QCOMPARE(QFileInfo(made).path(), QDir::tempPath());
        QCOMPARE(modeOf(made), QString("0700"));
        QCOMPARE(filesIn(now).keys(), (QStringList{"Again.cpf", "Again.vlp"}));
        // Nothing was made where the folder went, nor in the folder made again at its name, and its lock stays.
        QCOMPARE(entryExists(went), !madeAgain.isEmpty());
        if (!madeAgain.isEmpty()) {
            QCOMPARE(readAll(went + "/Archive.lock"), theirLock);
            QCOMPARE(entriesBelow(went), QStringList{"Archive.lock"});
        }
        QCOMPARE(logged.filter("The private folder " + went + " went while this instance ran").size(), 1);
    }

    // With neither a folder below the data folder nor a private folder to be had, the log says once that there is
    // nowhere to unpack, and each open refuses with its box.
    void nowhereToUnpackIsSaidOnce()
    {
        const QByteArray temporary = qgetenv("TMPDIR");
        // A file as the temporary folder: nothing can be made in it.
        QVERIFY(writeFile(m_dir.filePath("temporary-is-a-file"), "no folder"));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("temporary-is-a-file")));
        const auto back = qScopeGuard([&] {
            qputenv("TMPDIR", temporary);
            leaveThePrivateRoad();
        });
        QStringList logged;
        {
            const LogCapture log;
            QCOMPARE(onThePrivateRoad(), QString());
            for (int open = 0; open < 2; ++open) {
                QString path = writeDesign("Nowhere.cpz", design("Nowhere"));
                QCOMPARE(UArchive::instance()->openDesign(path), UArchive::DesignFile::Refused);
            }
            logged = log.lines();
        }
        QCOMPARE(m_recorder.requests.size(), 2);
        for (const UDialogs::Request& request : std::as_const(m_recorder.requests))
            QVERIFY2(request.text.endsWith("There is no folder to unpack it into."), qPrintable(request.text));
        const QStringList said = logged.filter("No extraction folder below");
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().endsWith(": there is nowhere to unpack designs"), qPrintable(said.first()));
    }
};

VLR_TEST_MAIN(TstInstanceFolder)

#include "tst_instancefolder.moc"
