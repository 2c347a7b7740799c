// The scripts around the program, run as their user runs them:
// - scripts/on-virtual-screen.sh (run-app.sh starts the program through it when there is no display) runs the
//   program on an Xvfb of its own: Ctrl-C in the terminal and a signal to the script reach the program once, which
//   ends as File > Exit does, and the screen and its cookie go after the program; two scripts at once each take a
//   screen of their own.
// - scripts/install-deps.sh waits for the package manager's locks that another installation holds.
#include "tst_signals_rig.h"

#include "DesignWriter.h"

#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>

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

// The first byte of the answer of the X server at display (":" and its number) to a client that offers it no
// cookie: 0 refused, 1 accepted; -1 when it does not answer.
int answerWithoutCookie(const QString& display)
{
    QLocalSocket socket;
    socket.connectToServer("/tmp/.X11-unix/X" + display.mid(1));
    // Least significant byte first, protocol 11.0, no authorization's name or data.
    const char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!socket.waitForConnected(10000) || socket.write(setup, sizeof setup) != qint64(sizeof setup)
        || !socket.waitForBytesWritten(10000) || !socket.waitForReadyRead(10000))
        return -1;
    return socket.read(1).at(0);
}

// on-virtual-screen.sh running the program in a private home, without a display, as the script's process group
// (a shell's job in a terminal).
struct ScreenRun
{
    PrivateHome home;
    QProcess script;
    QString output;

    bool start()
    {
        if (!home.make())
            return false;
        QProcessEnvironment environment = home.environment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
            environment.remove(name);
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setChildProcessModifier([] { ::setpgid(0, 0); });
        script.start("bash", {kScripts + "/on-virtual-screen.sh", PROGRAM});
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
            QCOMPARE(answerWithoutCookie(displays.last()), 0);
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

    // Another installation holding dpkg's lock, or the package lists' lock, makes the set-up wait, saying so, and
    // go on once the lock is let go. The fixture leaves the machine's packages as they are: every package counts as
    // installed but xauth, which is, so its installation does nothing but take dpkg's lock; the package lists,
    // apt's caches, logs and the mark of what was installed by hand are private; there are no sources.
    void installWaitsForTheLocks_data()
    {
        QTest::addColumn<QString>("lock"); // "" for the private package lists' lock
        QTest::addColumn<QString>("waiting");
        QTest::newRow("dpkg's lock") << "/var/lib/dpkg/lock-frontend"
                                     << "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend";
        QTest::newRow("package lists' lock") << "" << "install-deps.sh: waiting for the package lists' lock";
    }
    void installWaitsForTheLocks()
    {
        QFETCH(QString, lock);
        QFETCH(QString, waiting);
        if (::geteuid() != 0)
            QSKIP("Only root may take dpkg's lock");
        QProcess query;
        query.start("dpkg-query", {"-W", "-f=${Status}", "xauth"});
        if (!query.waitForFinished(60000) || query.readAllStandardOutput() != "install ok installed")
            QSKIP("xauth is not installed: its installation would change the machine");

        QTemporaryDir folder(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(folder.isValid());
        const QString root = folder.path();
        for (const QString& made : {"parts", "state/lists", "cache", "log"})
            QVERIFY(QDir(root).mkpath(made));
        QVERIFY(DesignWriter::writeFile(root + "/bin/dpkg-query",
                                        "#!/bin/sh\n"
                                        "for last; do :; done\n"
                                        "[ \"$last\" = xauth ] && exit 1\n"
                                        "printf 'install ok installed'\n"));
        QVERIFY(QFile::setPermissions(root + "/bin/dpkg-query", QFile::ReadOwner | QFile::ExeOwner));
        // Read first, it points apt away from the machine's configuration parts and sources too.
        QVERIFY(DesignWriter::writeFile(root + "/apt.conf",
                                        QString("Dir::Etc::Parts \"%1/parts\";\n"
                                                "Dir::Etc::Main \"/dev/null\";\n"
                                                "Dir::Etc::SourceList \"/dev/null\";\n"
                                                "Dir::Etc::SourceParts \"%1/parts\";\n"
                                                "Dir::Etc::Preferences \"/dev/null\";\n"
                                                "Dir::Etc::PreferencesParts \"%1/parts\";\n"
                                                "Dir::State \"%1/state\";\n"
                                                "Dir::State::status \"/var/lib/dpkg/status\";\n"
                                                "Dir::Cache \"%1/cache\";\n"
                                                "Dir::Log \"%1/log\";\n")
                                            .arg(root)
                                            .toUtf8()));
        if (lock.isEmpty()) {
            lock = root + "/state/lists/lock";
            QVERIFY(DesignWriter::writeFile(lock, ""));
        }
        HeldLock held(lock);
        if (!held.held())
            QSKIP(qPrintable("No hold on " + lock + " now: another installation may hold it"));

        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", root + "/bin:" + environment.value("PATH"));
        environment.insert("APT_CONFIG", root + "/apt.conf");
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {kScripts + "/install-deps.sh"});
        QVERIFY2(script.waitForStarted(60000), qPrintable(script.errorString()));
        QString output;
        SignalsRig::readUntil(script, output, QRegularExpression(QRegularExpression::escape(waiting)));
        held.release();
        if (!script.waitForFinished(120000)) {
            script.kill();
            script.waitForFinished(60000);
        }
        output += QString::fromLocal8Bit(script.readAll());
        QVERIFY2(output.contains(waiting), qPrintable(output));
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        QVERIFY2(script.exitCode() == 0, qPrintable(output));
    }
};

VLR_TEST_MAIN(TestScripts)
#include "tst_scripts.moc"
