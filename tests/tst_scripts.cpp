// The scripts around the program, run as their user runs them:
// - scripts/on-virtual-screen.sh (run-app.sh starts the program through it when there is no display) runs the
//   program on an Xvfb of its own: Ctrl-C in the terminal and a signal to the script reach the program once, which
//   ends as File > Exit does, and the screen and its cookie go after the program; two scripts at once each take a
//   screen of their own. Whatever ends it (the program with any status, its screen gone first or never started), the
//   script leaves none of its files and ends with the program's status.
// - scripts/install-deps.sh waits for the package manager's locks that another installation holds, for as long as
//   its limit says, and then gives up saying so; a limit that is no whole number of seconds is refused.
#include "tst_signals_rig.h"

#include "DesignWriter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using SignalsRig::PrivateHome;

namespace {

const QString kScripts = QStringLiteral(SCRIPTS);

// The Xvfb servers running with a file below folder on their command line (their cookie): their process numbers.
QStringList screensBelow(const QString& folder)
{
    QStringList screens;
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/" + process + "/cmdline");
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        const bool below = std::any_of(arguments.begin(), arguments.end(), [&](const QByteArray& argument) {
            return argument.startsWith(QFile::encodeName(folder + "/"));
        });
        if (!arguments.isEmpty() && arguments.first().endsWith("Xvfb") && below)
            screens << process;
    }
    return screens;
}

// How the X server at display (":" and its number) answers a client that offers it no cookie: "refused" or
// "accepted" (the first byte of its answer, 0 or 1), or else the step that went wrong, so that a failure says
// whether the server could not be reached, did not take the setup, closed the connection or kept silent for a minute.
QString answerWithoutCookie(const QString& display)
{
    const QString path = "/tmp/.X11-unix/X" + display.mid(1);
    const QDeadlineTimer deadline(60000);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
        return "not connected to " + path + ": " + socket.errorString();
    // Least significant byte first, protocol 11.0, no authorization's name or data.
    const char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (socket.write(setup, sizeof setup) != qint64(sizeof setup))
        return "the 12 setup bytes were not taken: " + socket.errorString();
    // Qt's waits read what has come into the socket's buffer (the wait for the setup to go out watches for reading
    // too) and return only for bytes that come after: what has come is looked at before each short wait, so that an
    // answer read by an earlier wait is never waited for again.
    while (socket.bytesAvailable() == 0) {
        const QString unwritten = QString("%1 of the 12 setup bytes unwritten").arg(socket.bytesToWrite());
        if (socket.state() != QLocalSocket::ConnectedState)
            return "the connection closed without an answer, " + unwritten + ": " + socket.errorString();
        if (deadline.hasExpired())
            return "no answer within a minute, " + unwritten;
        const int slice = int(qBound(qint64(0), deadline.remainingTime(), qint64(100)));
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(slice);
        else
            socket.waitForReadyRead(slice);
    }
    const int first = socket.read(1).at(0);
    return first == 0 ? "refused" : first == 1 ? "accepted" : QString("answered %1").arg(first);
}

// on-virtual-screen.sh running a program (the program itself unless told otherwise) in a private home, without a
// display, as the script's process group (a shell's job in a terminal). Its temporary folder (TMPDIR) is the home's,
// where the script makes its own folder.
struct ScreenRun
{
    PrivateHome home;
    QProcess script;
    QString output;

    // Starts the script with program (a command and its arguments) and with searchFirst, when given, first in PATH.
    bool start(const QStringList& program = {PROGRAM}, const QString& searchFirst = QString())
    {
        if (!home.make())
            return false;
        QProcessEnvironment environment = home.environment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
            environment.remove(name);
        if (!searchFirst.isEmpty())
            environment.insert("PATH", searchFirst + ":" + environment.value("PATH"));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setChildProcessModifier([] { ::setpgid(0, 0); });
        script.start("bash", QStringList{kScripts + "/on-virtual-screen.sh"} + program);
        return script.waitForStarted(60000);
    }
    bool running() const { return script.state() == QProcess::Running; }
    // The display the script names, ":" and its number, waited for up to a minute; "" when it names none.
    QString display()
    {
        static const QRegularExpression line("runs on the virtual screen (:\\d+)");
        return SignalsRig::readUntil(script, output, line).captured(1);
    }
    // All the script and the program wrote until they ended.
    void readToEnd() { output += QString::fromLocal8Bit(script.readAll()); }
};

// A file's fcntl write lock, as apt and dpkg take it, held by this process until release().
class HeldLock
{
public:
    explicit HeldLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (m_fd >= 0 && ::fcntl(m_fd, F_SETLK, &lock) != 0)
            release();
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return m_fd >= 0; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace

class TestScripts : public QObject
{
    Q_OBJECT

private slots:
    // Each signal, to the script's process group (as the terminal sends Ctrl-C, and the shell SIGHUP when the
    // terminal closes) or to the script alone, reaches the program once: it ends as Exit does, with the code Exit
    // ends it with, not through Qt's exit when the screen goes under it. Then the script has ended, and its Xvfb and
    // cookie with it. Meanwhile the program, which has the cookie, is on the screen; a client without it is not.
    void screenGoesAfterTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toGroup");
        QTest::addColumn<int>("scripts");
        QTest::newRow("Ctrl-C in the terminal") << int(SIGINT) << true << 1;
        QTest::newRow("terminal closed") << int(SIGHUP) << true << 1;
        QTest::newRow("SIGTERM to the script") << int(SIGTERM) << false << 1;
        QTest::newRow("SIGHUP to the script") << int(SIGHUP) << false << 1;
        QTest::newRow("SIGINT to the script") << int(SIGINT) << false << 1;
        QTest::newRow("two scripts at once, SIGTERM") << int(SIGTERM) << false << 2;
    }
    void screenGoesAfterTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        QFETCH(int, scripts);
        std::vector<std::unique_ptr<ScreenRun>> runs;
        for (int i = 0; i < scripts; ++i) {
            runs.push_back(std::make_unique<ScreenRun>());
            QVERIFY(runs.back()->start());
        }
        // What a failed check leaves running goes: the script and the program, then the screen.
        const auto ending = qScopeGuard([&] {
            for (auto& run : runs) {
                if (run->running())
                    ::kill(-pid_t(run->script.processId()), SIGKILL);
                run->script.waitForFinished(60000);
                for (const QString& screen : screensBelow(run->home.root))
                    ::kill(pid_t(screen.toInt()), SIGTERM);
            }
        });
        QStringList displays;
        for (auto& run : runs) {
            QTRY_VERIFY_WITH_TIMEOUT(!run->home.takenLock().isEmpty() || !run->running(), 60000);
            if (!run->running()) {
                run->readToEnd();
                QFAIL(qPrintable("the program ended before it took its folder: " + run->output));
            }
            displays << run->display();
            QCOMPARE(screensBelow(run->home.root).size(), 1);
            QCOMPARE(answerWithoutCookie(displays.last()), QString("refused"));
        }
        QCOMPARE(QSet<QString>(displays.begin(), displays.end()).size(), scripts);

        for (auto& run : runs) {
            const auto script = pid_t(run->script.processId());
            QVERIFY(::kill(toGroup ? -script : script, signal) == 0);
        }
        const QString received = QString("Signal %1 received: the program ends as by Exit").arg(signal);
        for (auto& run : runs) {
            QVERIFY2(run->script.waitForFinished(60000), "the script did not end");
            run->readToEnd();
            QCOMPARE(SignalsRig::endingLines(run->output), received);
            QCOMPARE(run->home.leftOver(), PrivateHome::exitLeaves());
            QCOMPARE(run->script.exitStatus(), QProcess::NormalExit);
            QCOMPARE(run->script.exitCode(), 0);
            QCOMPARE(screensBelow(run->home.root), QStringList());
        }
    }

    // However the run ends, the script ends with the program's status (128 and the signal's number for a program a
    // signal ended, 127 for one that is not there; 1, with the server's own message, when Xvfb does not start; 128
    // and the signal's number when a signal ends the script itself before the program has started) and leaves nothing
    // of its own: no folder in the temporary folder, no screen. So too when the screen goes first, under a program that
    // goes on. The program here is a shell command: one that waits says "started" and ends at the line the test sends
    // it. A screen of the test's own, found first in PATH, fails to start or never gets ready.
    void scriptEndsWithTheProgramsStatus_data()
    {
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QByteArray>("ownScreen"); // the shell commands of the test's screen; empty for Xvfb
        QTest::addColumn<QString>("event"); // what the test does meanwhile
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QString waiting = "echo started; read -r line; ";
        QTest::newRow("program ends with 3")
            << QStringList{"sh", "-c", waiting + "exit 3"} << true << QByteArray() << "" << 3 << "started";
        QTest::newRow("program ended by SIGKILL") << QStringList{"sh", "-c", waiting + "kill -9 $$"} << true
                                                  << QByteArray() << "" << 128 + SIGKILL << "started";
        QTest::newRow("program not found") << QStringList{"/nonexistent/program"} << false << QByteArray() << "" << 127
                                           << "/nonexistent/program: No such file or directory";
        QTest::newRow("screen ended first") << QStringList{"sh", "-c", waiting + "exit 5"} << true << QByteArray()
                                            << "end the screen" << 5 << "started";
        QTest::newRow("Xvfb did not start")
            << QStringList{"sh", "-c", "echo started"} << false
            << QByteArray("echo 'Xvfb of the test: no screen today' >&2\nexit 1\n") << "" << 1
            << "on-virtual-screen.sh: Xvfb did not start:\nXvfb of the test: no screen today";
        QTest::newRow("SIGTERM while the screen starts")
            << QStringList{"sh", "-c", "echo started"} << false
            << QByteArray("echo $$ >\"$(dirname \"$0\")/screen.pid\"\nexec sleep 600\n") << "signal the script"
            << 128 + SIGTERM << "";
    }
    void scriptEndsWithTheProgramsStatus()
    {
        QFETCH(QStringList, program);
        QFETCH(bool, waits);
        QFETCH(QByteArray, ownScreen);
        QFETCH(QString, event);
        QFETCH(int, status);
        QFETCH(QString, said);
        ScreenRun run;
        const QString bin = run.home.root + "/bin";
        if (!ownScreen.isEmpty()) {
            QVERIFY(DesignWriter::writeFile(bin + "/Xvfb", "#!/bin/sh\n" + ownScreen));
            QVERIFY(QFile::setPermissions(bin + "/Xvfb", QFile::ReadOwner | QFile::ExeOwner));
        }
        // The process number of the test's screen that never gets ready, once it runs; 0 before.
        const auto ownScreenNumber = [&] { return FileEntries::readAll(bin + "/screen.pid").trimmed().toInt(); };
        // What a failed check leaves running goes: the script and the program, then the screen.
        const auto ending = qScopeGuard([&] {
            if (run.running())
                ::kill(-pid_t(run.script.processId()), SIGKILL);
            run.script.waitForFinished(60000);
            for (const QString& screen : screensBelow(run.home.root))
                ::kill(pid_t(screen.toInt()), SIGTERM);
            if (ownScreenNumber() > 0)
                ::kill(pid_t(ownScreenNumber()), SIGKILL);
        });
        QVERIFY(run.start(program, ownScreen.isEmpty() ? QString() : bin));
        if (event == "signal the script") {
            QTRY_VERIFY_WITH_TIMEOUT(ownScreenNumber() > 0 || !run.running(), 60000);
            QVERIFY2(run.running(), qPrintable("the script ended before its screen started: " + run.output));
            QVERIFY(::kill(pid_t(run.script.processId()), SIGTERM) == 0);
        }
        if (waits) {
            static const QRegularExpression started("^started$", QRegularExpression::MultilineOption);
            SignalsRig::readUntil(run.script, run.output, started);
            QVERIFY2(run.output.contains("started"), qPrintable("the program did not start: " + run.output));
            // The script's own folder, with the screen's cookie, lies in the temporary folder while the program runs.
            const QStringList cookies =
                FileEntries::entriesBelow(run.home.temporary).filter(QRegularExpression("^[^/]+/cookie$"));
            QCOMPARE(cookies.size(), 1);
            const QStringList screens = screensBelow(run.home.root);
            QCOMPARE(screens.size(), 1);
            if (event == "end the screen") {
                QVERIFY(::kill(pid_t(screens.first().toInt()), SIGTERM) == 0);
                QTRY_VERIFY_WITH_TIMEOUT(screensBelow(run.home.root).isEmpty(), 60000);
                QVERIFY2(run.running(), "the script ended with its screen, before the program");
            }
            QCOMPARE(run.script.write("\n"), qint64(1));
        }
        QVERIFY2(run.script.waitForFinished(60000), "the script did not end");
        run.readToEnd();
        QVERIFY2(run.output.contains(said), qPrintable(run.output));
        // As a shell reports it: 128 and the signal's number for a script a signal ended (Qt gives that number).
        const bool signalled = run.script.exitStatus() == QProcess::CrashExit;
        QCOMPARE(signalled ? 128 + run.script.exitCode() : run.script.exitCode(), status);
        QCOMPARE(FileEntries::entriesBelow(run.home.temporary).join(", "), QString());
        QCOMPARE(screensBelow(run.home.root).join(", "), QString());
        if (ownScreenNumber() > 0) {
            const QByteArray command = FileEntries::readAll(QString("/proc/%1/cmdline").arg(ownScreenNumber()));
            QVERIFY2(!command.startsWith("sleep"), "the test's screen runs on after the script");
        }
    }

    // Another installation holding dpkg's lock, or the package lists' lock, makes the set-up wait, saying so and how
    // long it waits at most (600 seconds unless VLR_LOCK_WAIT_SECONDS says otherwise), and go on once the lock is let
    // go. A lock held past the limit makes it give up with a line that names the lock and how long it waited, and a
    // status other than 0: not before the limit, and well before twice the limit. The time that passes counts, not the
    // pauses between tries alone: each try of the update may take seconds itself (as under load, here made so with an
    // apt-get that sleeps before it starts), which would otherwise stretch the wait. The fixture leaves the machine's
    // packages as they are: every package counts as installed but xauth, which is, so its installation does nothing but
    // take dpkg's lock; the package lists, apt's caches, logs and the mark of what was installed by hand are private;
    // there are no sources. A dpkg lock held past the limit lies in a private dpkg folder (with a copy of the machine's
    // record of installed packages), so that the machine's own installations are not kept waiting that long.
    void installWaitsForTheLocks_data()
    {
        QTest::addColumn<QString>("lock"); // "<root>" stands for the fixture's folder
        QTest::addColumn<int>("limit"); // VLR_LOCK_WAIT_SECONDS, unset when -1
        QTest::addColumn<bool>("letGo"); // the lock is let go once the waiting line is out, or held to the end
        QTest::addColumn<int>("slowness"); // seconds each apt-get sleeps before it starts
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("givingUp"); // "<seconds>" stands for a number
        QTest::newRow("dpkg's lock") << "/var/lib/dpkg/lock-frontend" << -1 << true << 0
                                     << "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend" << "";
        QTest::newRow("package lists' lock")
            << "<root>/state/lists/lock" << -1 << true << 0
            << "install-deps.sh: waiting for the package lists' lock <root>/state/lists/lock, which another "
               "installation holds, up to 600 seconds"
            << "";
        QTest::newRow("package lists' lock past the limit, slow tries")
            << "<root>/state/lists/lock" << 15 << false << 2
            << "install-deps.sh: waiting for the package lists' lock <root>/state/lists/lock, which another "
               "installation holds, up to 15 seconds"
            << "install-deps.sh: gave up waiting for the package lists' lock <root>/state/lists/lock after <seconds> "
               "seconds (the limit, VLR_LOCK_WAIT_SECONDS, is 15): another installation still holds it";
        QTest::newRow("dpkg's lock past the limit")
            << "<root>/dpkg/lock-frontend" << 15 << false << 0
            << "Waiting for cache lock: Could not get lock <root>/dpkg/lock-frontend"
            << "install-deps.sh: gave up waiting for dpkg's lock in <root>/dpkg/ after <seconds> seconds (the limit, "
               "VLR_LOCK_WAIT_SECONDS, is 15): another installation still holds it";
    }
    void installWaitsForTheLocks()
    {
        QFETCH(QString, lock);
        QFETCH(int, limit);
        QFETCH(bool, letGo);
        QFETCH(int, slowness);
        QFETCH(QString, waiting);
        QFETCH(QString, givingUp);
        if (::geteuid() != 0)
            QSKIP("Only root may take dpkg's lock");
        QProcess query;
        query.start("dpkg-query", {"-W", "-f=${Status}", "xauth"});
        if (!query.waitForFinished(60000) || query.readAllStandardOutput() != "install ok installed")
            QSKIP("xauth is not installed: its installation would change the machine");

        QTemporaryDir folder(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(folder.isValid());
        const QString root = folder.path();
        lock.replace("<root>", root);
        waiting.replace("<root>", root);
        givingUp.replace("<root>", root);
        for (const QString& made : {"parts", "state/lists", "cache", "log"})
            QVERIFY(QDir(root).mkpath(made));
        QString status = "/var/lib/dpkg/status";
        if (lock.startsWith(root + "/dpkg/")) {
            for (const QString& made : {"dpkg/updates", "dpkg/info"})
                QVERIFY(QDir(root).mkpath(made));
            status = root + "/dpkg/status";
            QVERIFY(QFile::copy("/var/lib/dpkg/status", status));
        }
        QVERIFY(DesignWriter::writeFile(root + "/bin/dpkg-query",
                                        "#!/bin/sh\n"
                                        "for last; do :; done\n"
                                        "[ \"$last\" = xauth ] && exit 1\n"
                                        "printf 'install ok installed'\n"));
        QVERIFY(QFile::setPermissions(root + "/bin/dpkg-query", QFile::ReadOwner | QFile::ExeOwner));
        if (slowness > 0) {
            const QString aptGet = QStandardPaths::findExecutable("apt-get");
            QVERIFY(!aptGet.isEmpty());
            QVERIFY(DesignWriter::writeFile(root + "/bin/apt-get", QString("#!/bin/sh\nsleep %1\nexec %2 \"$@\"\n")
                                                                       .arg(slowness)
                                                                       .arg(aptGet)
                                                                       .toUtf8()));
            QVERIFY(QFile::setPermissions(root + "/bin/apt-get", QFile::ReadOwner | QFile::ExeOwner));
        }
        // Read first, it points apt away from the machine's configuration parts and sources too.
        QVERIFY(DesignWriter::writeFile(root + "/apt.conf",
                                        QString("Dir::Etc::Parts \"%1/parts\";\n"
                                                "Dir::Etc::Main \"/dev/null\";\n"
                                                "Dir::Etc::SourceList \"/dev/null\";\n"
                                                "Dir::Etc::SourceParts \"%1/parts\";\n"
                                                "Dir::Etc::Preferences \"/dev/null\";\n"
                                                "Dir::Etc::PreferencesParts \"%1/parts\";\n"
                                                "Dir::State \"%1/state\";\n"
                                                "Dir::State::status \"%2\";\n"
                                                "Dir::Cache \"%1/cache\";\n"
                                                "Dir::Log \"%1/log\";\n")
                                            .arg(root, status)
                                            .toUtf8()));
        if (lock.startsWith(root + "/"))
            QVERIFY(DesignWriter::writeFile(lock, ""));
        HeldLock held(lock);
        if (!held.held())
            QSKIP(qPrintable("No hold on " + lock + " now: another installation may hold it"));

        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", root + "/bin:" + environment.value("PATH"));
        environment.insert("APT_CONFIG", root + "/apt.conf");
        environment.remove("VLR_LOCK_WAIT_SECONDS");
        if (limit >= 0)
            environment.insert("VLR_LOCK_WAIT_SECONDS", QString::number(limit));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        script.start("bash", {kScripts + "/install-deps.sh"});
        QVERIFY2(script.waitForStarted(60000), qPrintable(script.errorString()));
        QString output;
        SignalsRig::readUntil(script, output, QRegularExpression(QRegularExpression::escape(waiting)));
        if (letGo)
            held.release();
        // A script that waits on past four times its limit is taken for one that waits without end.
        const bool ended = script.waitForFinished(letGo ? 120000 : 4 * limit * 1000);
        const qint64 took = clock.elapsed();
        if (!ended) {
            script.kill();
            script.waitForFinished(60000);
        }
        output += QString::fromLocal8Bit(script.readAll());
        QVERIFY2(ended, qPrintable(QString("still waiting after %1 ms: %2").arg(took).arg(output)));
        QVERIFY2(output.contains(waiting), qPrintable("No \"" + waiting + "\" in: " + output));
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        if (letGo) {
            QVERIFY2(script.exitCode() == 0, qPrintable(output));
            return;
        }
        QVERIFY2(script.exitCode() != 0, qPrintable(output));
        QStringList parts = givingUp.split("<seconds>");
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpressionMatch line = QRegularExpression(parts.join("(\\d+)")).match(output);
        QVERIFY2(line.hasMatch(), qPrintable("No \"" + givingUp + "\" in: " + output));
        const int seconds = line.captured(1).toInt();
        QVERIFY2(seconds >= limit && seconds < 2 * limit,
                 qPrintable(QString("the script says it waited %1 s with a limit of %2 s").arg(seconds).arg(limit)));
        QVERIFY2(took >= limit * 1000,
                 qPrintable(QString("gave up after %1 ms, before its limit of %2 s").arg(took).arg(limit)));
        QVERIFY2(took < 2 * limit * 1000,
                 qPrintable(QString("gave up after %1 ms, not well before twice its limit of %2 s")
                                .arg(took)
                                .arg(limit)));
    }

    // The limit is a whole number of seconds from 0 to 86400 (a day), read in tens ("09" is nine); an empty one is
    // the default. Anything else is refused, before anything is looked at, with a line that names the variable and
    // the value, and the status 2.
    void installTakesAWholeLimit_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty: the default") << "" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("09") << "09" << true;
        QTest::newRow("86400, a day") << "86400" << true;
        QTest::newRow("86401") << "86401" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("ten") << "ten" << false;
        QTest::newRow("2.5") << "2.5" << false;
        QTest::newRow("a space after") << "8 " << false;
        QTest::newRow("21 digits") << "100000000000000000000" << false;
    }
    void installTakesAWholeLimit()
    {
        QFETCH(QString, limit);
        QFETCH(bool, taken);
        // Every package counts as installed: a limit that is taken ends the script at once, with nothing to do.
        QTemporaryDir folder(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(folder.isValid());
        QVERIFY(DesignWriter::writeFile(folder.path() + "/bin/dpkg-query",
                                        "#!/bin/sh\nprintf 'install ok installed'\n"));
        QVERIFY(QFile::setPermissions(folder.path() + "/bin/dpkg-query", QFile::ReadOwner | QFile::ExeOwner));
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", folder.path() + "/bin:" + environment.value("PATH"));
        environment.insert("VLR_LOCK_WAIT_SECONDS", limit);
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {kScripts + "/install-deps.sh"});
        const bool ended = script.waitForFinished(60000);
        if (!ended) {
            script.kill();
            script.waitForFinished(60000);
        }
        const QString output = QString::fromLocal8Bit(script.readAll());
        QVERIFY2(ended, qPrintable(output));
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        if (taken) {
            QVERIFY2(script.exitCode() == 0 && output.isEmpty(), qPrintable(output));
            return;
        }
        QCOMPARE(output, "install-deps.sh: VLR_LOCK_WAIT_SECONDS must be a whole number of seconds from 0 to 86400, "
                         "not \"" + limit + "\"\n");
        QCOMPARE(script.exitCode(), 2);
    }
};

VLR_TEST_MAIN(TestScripts)
#include "tst_scripts.moc"
