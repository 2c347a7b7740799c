// The scripts around the program, run as their user runs them:
// - scripts/on-virtual-screen.sh (run-app.sh starts the program through it when there is no display) runs the
//   program on an Xvfb of its own, through the project's vlr_virtual_screen that it becomes: Ctrl-C in the terminal
//   reaches the program, which holds the terminal, and a signal to the script reaches the program once each time it
//   comes, which ends as File > Exit does, and the screen and its cookie go after the program; two scripts at once
//   each take a screen of their own. Whatever ends it (the program with any status, its screen gone first, never
//   started or not ending, a signal at any moment of its set-up or its end), the script leaves none of its files and
//   ends as the program ended (its status, or by its signal), or by the signal it took first when the program never
//   started; what the program left running ends with the run. It waits without looking in slices and starts no
//   command but the screen and the program. Under an interactive shell (bash on a pseudo-terminal) it is a job as any
//   other: a closed terminal is one request to end, Ctrl-Z, bg and fg work as the shell expects, and Ctrl-C ends the
//   shell's loop. Under ctest it is one step of ctest's job, which keeps the terminal: one Ctrl-C ends the whole run.
//   Signals its caller left ignored stay ignored; the program's environment holds the screen's cookie by an absolute
//   path and a session bus of the run's own.
// - scripts/install-deps.sh installs what running needs, or that and what testing needs; it waits for the package
//   manager's locks that another installation holds, for as long as its limit says, and then gives up saying so; a
//   limit that is no whole number of seconds is refused.
#include "tst_signals_rig.h"

#include "DesignWriter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

using SignalsRig::PrivateHome;

namespace {

const QString kScripts = QStringLiteral(SCRIPTS);
// The signals the script answers, by the names shells give them.
const QMap<int, QString> kSignalNames{{SIGINT, "INT"},   {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"},
                                      {SIGUSR1, "USR1"}, {SIGUSR2, "USR2"}, {SIGALRM, "ALRM"}};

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

// Writes an executable shell script of the test's own, found first in PATH in place of a command.
bool writeCommand(const QString& path, const QByteArray& script)
{
    return DesignWriter::writeFile(path, script) && QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
}

// Connects socket to the X server listening at path ("/tmp/.X11-unix/X" and its number) as libxcb does on Linux:
// through the abstract socket of that name first, through the file only when that fails; "" once connected, else
// what went wrong with each. The file alone cannot be trusted while the server runs: an X server that ends closes
// its abstract socket first and removes its file last, and another one that starts meanwhile with -displayfd
// (another script's screen, here or in a test program beside this one) takes the freed number, puts its own file in
// place of the old one and then loses it to the ending server's removal. It runs on without its file, reachable
// through its abstract socket, as every X client reaches it.
QString connectAsXcb(QLocalSocket& socket, const QString& path, const QDeadlineTimer& deadline,
                    bool abstractAlone = false)
{
    QStringList failures;
    const QList<QLocalSocket::SocketOption> options =
        abstractAlone ? QList{QLocalSocket::AbstractNamespaceOption}
                      : QList{QLocalSocket::AbstractNamespaceOption, QLocalSocket::NoOptions};
    for (const auto option : options) {
        socket.abort();
        socket.setSocketOptions(option);
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
            return QString();
        failures << (option == QLocalSocket::NoOptions ? "" : "@") + path + ": " + socket.errorString();
    }
    return "not connected to " + failures.join(", nor to ");
}

// How the X server at display (":" and its number) answers a client that offers it no cookie: "refused" or
// "accepted" (the first byte of its answer, 0 or 1), or else the step that went wrong, so that a failure says
// whether the server could not be reached, did not take the setup, closed the connection or kept silent for a minute.
// With abstractAlone the client comes as every client does once the server's file has gone: through its abstract
// socket alone.
QString answerWithoutCookie(const QString& display, bool abstractAlone = false)
{
    const QDeadlineTimer deadline(60000);
    QLocalSocket socket;
    const QString unconnected = connectAsXcb(socket, "/tmp/.X11-unix/X" + display.mid(1), deadline, abstractAlone);
    if (!unconnected.isEmpty())
        return unconnected;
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

// The state of a process as the kernel gives it ('R', 'S', 'T' when stopped, 'Z' when it has ended and its parent
// has not yet taken its status...); 0 when there is no such process.
char processState(qint64 process)
{
    const QByteArray stat = FileEntries::readAll(QString("/proc/%1/stat").arg(process));
    const qsizetype name = stat.lastIndexOf(')'); // the command's name, in brackets, may hold anything
    return name < 0 || name + 2 >= stat.size() ? 0 : stat.at(name + 2);
}

// Whether signal is in one of the masks of process that /proc/PID/status names (SigPnd, ShdPnd, SigBlk...).
bool inMasks(qint64 process, int signal, std::initializer_list<const char*> masks)
{
    const QList<QByteArray> lines = FileEntries::readAll(QString("/proc/%1/status").arg(process)).split('\n');
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
        return std::any_of(masks.begin(), masks.end(), [&](const char* mask) {
                   return line.startsWith(QByteArray(mask) + ":");
               })
               && (line.mid(7).trimmed().toULongLong(nullptr, 16) & (quint64(1) << (signal - 1)));
    });
}

// Whether signal has been sent to process and it has not taken it yet (while the process is stopped, or before the
// kernel has given it the processor, or while it holds the signal blocked); false once the process has taken it
// (its handler has run, or it has read it), or ignored it, or has gone.
bool signalWaits(qint64 process, int signal) { return inMasks(process, signal, {"SigPnd", "ShdPnd"}); }

// Whether signal waits at process while the process holds it blocked for good (as it ends): it can change nothing.
bool signalHeld(qint64 process, int signal)
{
    return signalWaits(process, signal) && inMasks(process, signal, {"SigBlk"});
}

// A pseudo-terminal, as a terminal window is one: given to the script as its controlling terminal and its standard
// input and outputs, it takes what the test types (Ctrl-C is the byte 3, Ctrl-\\ 28) and keeps what is written to
// it. Typing is not echoed; with tostop, a process that writes to it from the background is stopped (SIGTTOU).
class Terminal
{
public:
    explicit Terminal(bool tostop)
        : m_master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        const char* name = m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0
                               ? ::ptsname(m_master)
                               : nullptr;
        m_slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        termios settings {};
        if (m_slave >= 0 && ::tcgetattr(m_slave, &settings) == 0) {
            settings.c_lflag &= ~tcflag_t(ECHO);
            if (tostop)
                settings.c_lflag |= TOSTOP;
            if (::tcsetattr(m_slave, TCSANOW, &settings) != 0)
                closeSlave();
        }
    }
    ~Terminal()
    {
        closeSlave();
        if (m_master >= 0)
            ::close(m_master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    bool isOpen() const { return m_slave >= 0; }
    int slave() const { return m_slave; }
    bool type(const QByteArray& bytes)
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads what is written to the terminal until it holds pattern (true) or a minute has gone.
    bool readUntil(const QRegularExpression& pattern)
    {
        const QDeadlineTimer deadline(60000);
        while (!pattern.match(m_output).hasMatch()) {
            pollfd master = {m_master, POLLIN, 0};
            const int ready = ::poll(&master, 1, int(deadline.remainingTime()));
            if (ready == 0)
                return false;
            char bytes[4096];
            const ssize_t count = ready > 0 ? ::read(m_master, bytes, sizeof bytes) : 0;
            if (count > 0)
                m_output += QString::fromLocal8Bit(bytes, int(count));
        }
        return true;
    }
    // Reads until what was written after the last expected text holds pattern (true), or a minute has gone; the
    // text up to the match's end is then expected.
    bool expect(const QRegularExpression& pattern)
    {
        const QDeadlineTimer deadline(60000);
        for (;;) {
            const QRegularExpressionMatch match = pattern.match(m_output, m_expected);
            if (match.hasMatch()) {
                m_expected = match.capturedEnd();
                return true;
            }
            pollfd master = {m_master, POLLIN, 0};
            const int ready = ::poll(&master, 1, int(qMax<qint64>(0, deadline.remainingTime())));
            if (ready == 0 || (ready > 0 && master.revents & (POLLHUP | POLLERR) && !(master.revents & POLLIN)))
                return false;
            char bytes[4096];
            const ssize_t count = ready > 0 ? ::read(m_master, bytes, sizeof bytes) : 0;
            if (count > 0)
                m_output += QString::fromLocal8Bit(bytes, int(count));
        }
    }
    // What was written after the last expected text.
    QString unexpected() const { return m_output.mid(m_expected); }
    // Closes the terminal as its window closes: the kernel hangs it up.
    void hangUp()
    {
        closeSlave();
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    // What was written to it so far, as it was read, with each line's end as "\r\n".
    const QString& output() const { return m_output; }

private:
    void closeSlave()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_output;
    qsizetype m_expected = 0;
};

// on-virtual-screen.sh running a program (the program itself unless told otherwise) in a private home, without a
// display, through this build's vlr_virtual_screen, as the script's process group (a shell's job in a terminal) or,
// with a terminal, as the session of that terminal (its foreground process group, as after "exec" in a terminal
// window). Its temporary folder (TMPDIR) is the home's, where the script makes its own folder. No process of the
// run writes a core file.
struct ScreenRun
{
    PrivateHome home;
    QProcess script;
    QString output;
    // The signals the caller leaves ignored, as nohup or a script's & do.
    QList<int> ignored;
    // Variables set (or, when null, removed) in the script's environment, and its working folder when not empty.
    QHash<QString, QString> variables;
    QString folder;
    // The script as bash is given it.
    QString scriptPath = kScripts + "/on-virtual-screen.sh";

    // Starts the script with program (a command and its arguments) and with searchFirst, when given, first in PATH
    // (or alone in it, with searchOnly), on terminal when given.
    bool start(const QStringList& program = {PROGRAM}, const QString& searchFirst = QString(),
               Terminal* terminal = nullptr, bool searchOnly = false)
    {
        if (!home.make())
            return false;
        QProcessEnvironment environment = home.environment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
            environment.remove(name);
        if (!searchFirst.isEmpty())
            environment.insert("PATH", searchOnly ? searchFirst : searchFirst + ":" + environment.value("PATH"));
        environment.insert("VLR_VIRTUAL_SCREEN", VIRTUAL_SCREEN);
        for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable) {
            if (variable.value().isNull())
                environment.remove(variable.key());
            else
                environment.insert(variable.key(), variable.value());
        }
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setWorkingDirectory(folder);
        const int slave = terminal ? terminal->slave() : -1;
        script.setChildProcessModifier([slave] {
            const rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (slave < 0) {
                ::setpgid(0, 0);
                return;
            }
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                ::dup2(slave, standard);
        });
        static const QString bash = QStandardPaths::findExecutable("bash");
        // The signals left ignored by a shell that then becomes the script, as nohup leaves SIGHUP (the child
        // modifier, run where Qt forks, does no more than it must).
        QStringList names;
        for (int signal : ignored)
            names << kSignalNames.value(signal);
        const QStringList ignoring =
            names.isEmpty() ? QStringList() : QStringList{"-c", "trap '' " + names.join(' ') + "; exec bash \"$@\"", "bash"};
        script.start(bash, ignoring + QStringList{scriptPath} + program);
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
    // The script's status as a shell reports it: 128 and the signal's number for a script a signal ended.
    int status() const
    {
        return script.exitStatus() == QProcess::CrashExit ? 128 + script.exitCode() : script.exitCode();
    }
    // Ends the script and the program, and then the screen, when a failed check leaves them running.
    void end()
    {
        if (running()) {
            ::kill(-pid_t(script.processId()), SIGKILL);
            ::kill(pid_t(script.processId()), SIGCONT);
        }
        script.waitForFinished(60000);
        for (const QString& screen : screensBelow(home.root))
            ::kill(pid_t(screen.toInt()), SIGTERM);
    }
};

// A word for bash, quoted so that it is taken as it is.
QString quoted(const QString& word) { return "'" + QString(word).replace("'", "'\\''") + "'"; }

// The command line that runs on-virtual-screen.sh with program.
QString scriptLine(const QStringList& program)
{
    QStringList words{"bash", quoted(kScripts + "/on-virtual-screen.sh")};
    for (const QString& word : program)
        words << quoted(word);
    return words.join(' ');
}

// The fields of /proc/PID/stat after the command's name: [0] the state, [1] the parent, [2] the process group,
// [3] the session.
QList<QByteArray> statFields(qint64 process)
{
    const QByteArray stat = FileEntries::readAll(QString("/proc/%1/stat").arg(process));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

// The process that started the screen of a run below folder (its supervisor); 0 when there is none.
qint64 supervisorBelow(const QString& folder)
{
    const QStringList screens = screensBelow(folder);
    return screens.size() == 1 ? statFields(screens.first().toLongLong()).value(1).toLongLong() : 0;
}

// An interactive bash (job control on, as in a terminal window) leading the session of its own terminal, in a
// private home, without a display: the test types its command lines at the prompt "$ ". Whatever of the session runs
// on when a failed check ends the run is killed, and the screens of its runs are ended.
struct ShellRun
{
    PrivateHome home;
    Terminal terminal{false};
    QProcess shell;

    bool start()
    {
        if (!home.make() || !terminal.isOpen())
            return false;
        QProcessEnvironment environment = home.environment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "PROMPT_COMMAND"})
            environment.remove(name);
        environment.insert("VLR_VIRTUAL_SCREEN", VIRTUAL_SCREEN);
        environment.insert("PS1", "$ ");
        environment.insert("TERM", "dumb");
        shell.setProcessEnvironment(environment);
        const int slave = terminal.slave();
        shell.setChildProcessModifier([slave] {
            const rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                ::dup2(slave, standard);
        });
        static const QString bash = QStandardPaths::findExecutable("bash");
        shell.start(bash, {"--norc", "--noprofile", "-i"});
        return shell.waitForStarted(60000) && terminal.expect(QRegularExpression("\\$ $"));
    }
    // Types line and its end.
    bool type(const QString& line) { return terminal.type(line.toLocal8Bit() + "\n"); }
    // The processes of the session, one a line: number, state, group and command, and the terminal's output.
    QString state() const
    {
        QStringList lines;
        const auto session = QByteArray::number(shell.processId());
        for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QList<QByteArray> fields = statFields(process.toLongLong());
            if (fields.value(3) == session) {
                QByteArray command = FileEntries::readAll("/proc/" + process + "/cmdline");
                lines << process + " " + fields.value(0) + " group " + fields.value(2) + " terminal's group "
                             + fields.value(5) + ": " + command.replace('\0', ' ');
            }
        }
        return lines.join('\n') + "\nthe terminal:\n" + terminal.output();
    }
    ~ShellRun()
    {
        if (shell.processId() <= 0)
            return;
        const auto session = QByteArray::number(shell.processId());
        for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (statFields(process.toLongLong()).value(3) == session)
                ::kill(pid_t(process.toInt()), SIGKILL);
        }
        shell.waitForFinished(60000);
        for (const QString& screen : screensBelow(home.root))
            ::kill(pid_t(screen.toInt()), SIGTERM);
    }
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

// Writes root/apt.conf, read first by apt when APT_CONFIG names it, which keeps apt to root: the configuration parts
// (root/parts), its state with the package lists (root/state), dpkg's record of installed packages (in root/dpkg,
// where dpkg's locks lie), its caches and logs; there are no sources.
bool writeAptConfig(const QString& root)
{
    for (const QString& made : {"parts", "state/lists", "cache", "log", "dpkg/updates", "dpkg/info"}) {
        if (!QDir(root).mkpath(made))
            return false;
    }
    return DesignWriter::writeFile(root + "/apt.conf", QString("Dir::Etc::Parts \"%1/parts\";\n"
                                                               "Dir::Etc::Main \"/dev/null\";\n"
                                                               "Dir::Etc::SourceList \"/dev/null\";\n"
                                                               "Dir::Etc::SourceParts \"%1/parts\";\n"
                                                               "Dir::Etc::Preferences \"/dev/null\";\n"
                                                               "Dir::Etc::PreferencesParts \"%1/parts\";\n"
                                                               "Dir::State \"%1/state\";\n"
                                                               "Dir::State::status \"%1/dpkg/status\";\n"
                                                               "Dir::Cache \"%1/cache\";\n"
                                                               "Dir::Log \"%1/log\";\n")
                                                           .arg(root)
                                                           .toUtf8());
}

// scripts/install-deps.sh with arguments and VLR_LOCK_WAIT_SECONDS set to limit, run with apt's configuration in
// root (writeAptConfig) and the test's own commands, found first in PATH: dpkg-query counts every package as
// installed but those that match the shell pattern missing; apt-get only says how it is called, and when lockedOnce
// its first install is refused dpkg's lock, as apt is with the lock held; sudo, for a user other than root, runs
// what it is given. Its output and error, merged, and its status, or -1 when it did not end within a minute.
struct InstallRun
{
    QString output;
    int status = -1;
};
InstallRun runInstall(const QString& root, const QStringList& arguments, const QString& limit, const QString& missing,
                      bool lockedOnce)
{
    InstallRun run;
    const QString bin = root + "/bin";
    const QByteArray refusal = "[ -e \"$0.tried\" ] && exit 0\n"
                               ": >\"$0.tried\"\n"
                               "echo \"E: Could not get lock "
                               + QFile::encodeName(root)
                               + "/dpkg/lock-frontend. It is held by process 1 (apt-get)\" >&2\n"
                                 "exit 100\n";
    if (!writeAptConfig(root)
        || !writeCommand(bin + "/dpkg-query", "#!/bin/sh\n"
                                              "for last; do :; done\n"
                                              "case \"$last\" in "
                                                  + QFile::encodeName(missing)
                                                  + ") exit 1;; esac\n"
                                                    "printf 'install ok installed'\n")
        || !writeCommand(bin + "/apt-get", "#!/bin/sh\n"
                                           "echo \"apt-get $*\"\n"
                                           "case \"$*\" in *install*) ;; *) exit 0;; esac\n"
                                               + (lockedOnce ? refusal : QByteArray()))
        || !writeCommand(bin + "/sudo", "#!/bin/sh\nexec \"$@\"\n")) {
        run.output = "the test's commands could not be written in " + bin;
        return run;
    }
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", bin + ":" + environment.value("PATH"));
    environment.insert("APT_CONFIG", root + "/apt.conf");
    environment.insert("VLR_LOCK_WAIT_SECONDS", limit);
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", QStringList{kScripts + "/install-deps.sh"} + arguments);
    const bool ended = script.waitForFinished(60000);
    if (!ended) {
        script.kill();
        script.waitForFinished(60000);
    }
    run.output = QString::fromLocal8Bit(script.readAll());
    if (ended && script.exitStatus() == QProcess::NormalExit)
        run.status = script.exitCode();
    return run;
}

} // namespace

class TestScripts : public QObject
{
    Q_OBJECT

private slots:
    // Each signal, to the script's process group (as the terminal sends Ctrl-C, and the shell SIGHUP when the
    // terminal closes) or to the script alone, reaches the program once: it ends as Exit does, with the code Exit
    // ends it with, not through Qt's exit when the screen goes under it. Then the script has ended, and its Xvfb and
    // cookie with it, and the program has launched no session bus (which would write below the home). Meanwhile the
    // program, which has the cookie, is on the screen; a client without it is not, also when the screen's file has
    // gone from /tmp/.X11-unix, as another screen's start may take it (see connectAsXcb): such a client comes through
    // the abstract socket alone. The file is the machine's, and another network namespace's screen may own it: the
    // test leaves it alone.
    void screenGoesAfterTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toGroup");
        QTest::addColumn<int>("scripts");
        QTest::addColumn<bool>("fileGone"); // the client without the cookie comes as without the screen's file
        QTest::newRow("Ctrl-C in the terminal") << int(SIGINT) << true << 1 << false;
        QTest::newRow("terminal closed") << int(SIGHUP) << true << 1 << false;
        QTest::newRow("SIGTERM to the script") << int(SIGTERM) << false << 1 << false;
        QTest::newRow("SIGHUP to the script") << int(SIGHUP) << false << 1 << false;
        QTest::newRow("SIGINT to the script") << int(SIGINT) << false << 1 << false;
        QTest::newRow("two scripts at once, SIGTERM") << int(SIGTERM) << false << 2 << false;
        QTest::newRow("the screen's file gone (its abstract socket alone), SIGTERM") << int(SIGTERM) << false << 1 << true;
    }
    void screenGoesAfterTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        QFETCH(int, scripts);
        QFETCH(bool, fileGone);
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
            QCOMPARE(answerWithoutCookie(displays.last(), fileGone), QString("refused"));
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
            QVERIFY(!FileEntries::entryExists(run->home.home + "/.dbus"));
        }
    }

    // A signal that comes as the program starts (sent as soon as the script says the program runs on its screen,
    // while the program's process is made and its libraries load) ends it as Exit does, every time: 0, and what
    // Exit leaves.
    void aSignalAsTheProgramStarts_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toGroup");
        QTest::newRow("SIGTERM to the script") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP to the script") << int(SIGHUP) << false;
        QTest::newRow("Ctrl-C, the script's group") << int(SIGINT) << true;
    }
    void aSignalAsTheProgramStarts()
    {
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        for (int run = 0; run < 4; ++run) {
            ScreenRun screen;
            const auto ending = qScopeGuard([&] { screen.end(); });
            QVERIFY(screen.start());
            QVERIFY2(!screen.display().isEmpty(), qPrintable("no screen: " + screen.output));
            const auto script = pid_t(screen.script.processId());
            QVERIFY(::kill(toGroup ? -script : script, signal) == 0);
            QVERIFY2(screen.script.waitForFinished(60000), "the script did not end");
            screen.readToEnd();
            const QString failure = QString("run %1: %2").arg(run + 1).arg(screen.output);
            QVERIFY2(screen.status() == 0, qPrintable(failure));
            QVERIFY2(SignalsRig::endingLines(screen.output)
                         == QString("Signal %1 received: the program ends as by Exit").arg(signal),
                     qPrintable(failure));
            QCOMPARE(screen.home.leftOver(), PrivateHome::exitLeaves());
            QCOMPARE(screensBelow(screen.home.root), QStringList());
        }
    }

    // However the run ends, the script ends with the program's status (128 and the signal's number for a program a
    // signal ended, 127 for one that is not there; 1, with the server's own message, when Xvfb does not start; 128
    // and the signal's number when a signal ends the script itself before the program has started) and leaves nothing
    // of its own: no folder in the temporary folder, no screen. So too when the screen goes first, under a program that
    // goes on, and when signals come to the script once the program has ended. The program here is a shell command:
    // one that waits says "started" and ends at the line the test sends it. A screen of the test's own, found first in
    // PATH, fails to start, never gets ready, or does not end at SIGTERM (it is then ended for sure, within seconds).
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
        QTest::newRow("a screen that does not end at SIGTERM")
            << QStringList{"sh", "-c", "echo started; exit 6"} << false
            << QByteArray("trap '' TERM\necho $$ >\"$(dirname \"$0\")/screen.pid\"\necho 99 >&3\nexec 3>&-\n"
                          "exec sleep 600\n")
            << "" << 6 << "started";
        // A signal after the screen's number, before the program's process is made: the script is held there by a
        // program whose file is a named pipe, which it opens to look for the note until the test opens it too.
        QTest::newRow("SIGTERM as the program's file is looked at")
            << QStringList{"<bin>/program"} << false << QByteArray() << "signal as the file is looked at"
            << 128 + SIGTERM << "";
        // The screen ends at once, its number's pipe held open by a process it leaves: only its own end tells it
        // has gone, which the script sees well before its 30 seconds for the number.
        QTest::newRow("Xvfb ends first, its number's pipe held open")
            << QStringList{"sh", "-c", "echo started"} << false
            << QByteArray("sleep 600 &\necho $! >\"$(dirname \"$0\")/screen.pid\"\n"
                          "echo 'Xvfb of the test: gone' >&2\nexit 1\n")
            << "screen gone at once" << 1 << "on-virtual-screen.sh: Xvfb did not start:\nXvfb of the test: gone";
        // What the program forks or daemonises (a child it leaves, one in a session of its own, one that ignores
        // SIGTERM) ends with the run; their numbers are written to <bin>/left.
        const QString leaving = "(sleep 600 & echo $! >>\"$0/left\"); setsid sleep 600 & echo $! >>\"$0/left\"; ";
        QTest::newRow("program leaves processes running")
            << QStringList{"sh", "-c", leaving + waiting + "exit 3", "<bin>"} << true << QByteArray() << "" << 3
            << "started";
        // That one notes its number once it ignores SIGTERM, which the program waits for (five seconds at most).
        QTest::newRow("program leaves a process that ignores SIGTERM")
            << QStringList{"sh", "-c",
                           leaving + "sh -c 'trap \"\" TERM; echo $$ >>\"$0/left\"; exec sleep 600' \"$0\" & "
                                     "i=0; while [ \"$(wc -l <\"$0/left\")\" -lt 3 ] && [ $i -lt 500 ]; do "
                                     "sleep 0.01; i=$((i + 1)); done; " + waiting + "exit 3",
                           "<bin>"}
            << true << QByteArray() << "" << 3 << "started";
        // Once the program has gone (its status not yet taken, or taken), SIGTERM to the script and Ctrl-C to its
        // group, 3 ms apart, from a process the program leaves behind.
        QTest::newRow("program ends with 3, then SIGTERM and Ctrl-C")
            << QStringList{"sh", "-c",
                           "s=$PPID; p=$$; (i=0; while kill -0 $p 2>/dev/null && [ $i -lt 60000 ]; do sleep 0.001; "
                           "i=$((i + 1)); done; kill -TERM $s; sleep 0.003; kill -INT -$s) & exit 3"}
            << false << QByteArray() << "" << 3 << "";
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
        program.replaceInStrings("<bin>", bin);
        QVERIFY(QDir().mkpath(bin));
        // The processes the program leaves, open while they run; each must have ended with the run.
        std::vector<int> left;
        const auto closeLeft = qScopeGuard([&] {
            for (int fd : left) {
                ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
                ::close(fd);
            }
        });
        QElapsedTimer clock;
        clock.start();
        if (event == "signal as the file is looked at")
            QVERIFY(::mkfifo(QFile::encodeName(program.first()).constData(), 0700) == 0);
        QVERIFY(run.start(program, ownScreen.isEmpty() ? QString() : bin));
        if (event == "signal as the file is looked at") {
            const QString waiting = QString("/proc/%1/wchan").arg(run.script.processId());
            QTRY_VERIFY_WITH_TIMEOUT(FileEntries::readAll(waiting) == "wait_for_partner" || !run.running(), 60000);
            QVERIFY2(run.running(), qPrintable("the script ended before it looked at the program: " + run.output));
            QVERIFY(::kill(pid_t(run.script.processId()), SIGTERM) == 0);
            const int pipe = ::open(QFile::encodeName(program.first()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(pipe >= 0);
            ::close(pipe);
        }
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
            // The folder is the script's user's alone, and the cookie in it too.
            const QString cookie = run.home.temporary + "/" + cookies.first();
            QCOMPARE(FileEntries::modeOf(QFileInfo(cookie).path()), QString("0700"));
            QCOMPARE(FileEntries::modeOf(cookie), QString("0600"));
            const QByteArray leftNumbers =
                FileEntries::entryExists(bin + "/left") ? FileEntries::readAll(bin + "/left") : QByteArray();
            for (const QByteArray& number : leftNumbers.split('\n')) {
                if (!number.trimmed().isEmpty())
                    left.push_back(int(::syscall(SYS_pidfd_open, pid_t(number.trimmed().toInt()), 0)));
            }
            QVERIFY(std::all_of(left.begin(), left.end(), [](int fd) { return fd >= 0; }));
            const QStringList screens = screensBelow(run.home.root);
            QCOMPARE(screens.size(), 1);
            if (event == "end the screen") {
                QVERIFY(::kill(pid_t(screens.first().toInt()), SIGTERM) == 0);
                QTRY_VERIFY_WITH_TIMEOUT(screensBelow(run.home.root).isEmpty(), 60000);
                QVERIFY2(run.running(), "the script ended with its screen, before the program");
            }
            clock.restart();
            QCOMPARE(run.script.write("\n"), qint64(1));
        }
        QVERIFY2(run.script.waitForFinished(60000), "the script did not end");
        const qint64 took = clock.elapsed();
        run.readToEnd();
        QVERIFY2(run.output.contains(said), qPrintable(run.output));
        // Said only for a program that runs; not run at all after a signal before its start.
        if (status == 127 || event == "signal as the file is looked at")
            QVERIFY2(!run.output.contains("runs on the virtual screen"), qPrintable(run.output));
        if (event == "signal as the file is looked at")
            QVERIFY2(!run.output.contains(program.first()), qPrintable(run.output));
        // As a shell reports it: 128 and the signal's number for a script a signal ended (Qt gives that number).
        // The script ends by the signal that ended the program or its start, as a shell expects.
        const bool signalled = run.script.exitStatus() == QProcess::CrashExit;
        QCOMPARE(signalled ? 128 + run.script.exitCode() : run.script.exitCode(), status);
        QCOMPARE(signalled, status > 128);
        for (int fd : left) {
            pollfd ended = {fd, POLLIN, 0};
            QVERIFY2(::poll(&ended, 1, 0) == 1, "a process the program left runs on after the script");
        }
        // SIGTERM first, SIGKILL ten seconds later for what is left; the screen's own end watched as it starts.
        if (program.join(' ').contains("trap '' TERM"))
            QVERIFY2(took >= 10000 && took < 60000, qPrintable(QString("ended %1 ms after the program").arg(took)));
        if (event == "screen gone at once")
            QVERIFY2(took < 30000, qPrintable(QString("ended %1 ms after its start").arg(took)));
        QCOMPARE(FileEntries::entriesBelow(run.home.temporary).join(", "), QString());
        QCOMPARE(screensBelow(run.home.root).join(", "), QString());
        if (ownScreenNumber() > 0) {
            const QByteArray command = FileEntries::readAll(QString("/proc/%1/cmdline").arg(ownScreenNumber()));
            QVERIFY2(!command.startsWith("sleep"), "the test's screen runs on after the script");
        }
    }

    // A signal at any moment of the run is answered: one that comes before the program has started ends the script
    // there, with 128 and the first one's number, without starting the program; each one that comes once it runs
    // reaches it once, as it comes; one that comes as the program ends, or while the screen goes after it, leaves the
    // script's ending as it was (the program's status). On every road the script leaves nothing: no folder, no screen,
    // and the folder goes only after the screen. The moments of the set-up are caught as they happen (inotify): the
    // script's folder made, its cookie made, and the cookie opened again (by whatever writes it) or else the screen
    // started. Later moments are held open by commands of the test's own, found first in PATH, that wait to be told to
    // go on ("<name>.go" beside them): the screen before it writes its number and, once it is told to end, before it
    // ends ("screen.end"); a sleep, once the program runs (the script's waits may not hang on a command); or by
    // stopping the script (SIGSTOP) while what it waits for comes. The program (signal_logger) logs its start and
    // each signal it gets, and ends with the status sent to its input.
    void scriptAnswersASignalAtAnyMoment_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toGroup");
        QTest::addColumn<int>("next"); // a second signal to the script once the first has been taken; 0 for none
        QTest::addColumn<int>("again"); // a second signal, to the script once the screen is ending; 0 for none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("programSaw"); // its log: "started" and the signals it got, in their order
        QTest::newRow("the folder made, SIGTERM") << "folder made" << int(SIGTERM) << false << 0 << 0 << 128 + SIGTERM
                                                  << "";
        QTest::newRow("the folder made, Ctrl-C") << "folder made" << int(SIGINT) << true << 0 << 0 << 128 + SIGINT
                                                 << "";
        QTest::newRow("the cookie made, SIGINT to the script")
            << "cookie made" << int(SIGINT) << false << 0 << 0 << 128 + SIGINT << "";
        QTest::newRow("the cookie made, closed terminal") << "cookie made" << int(SIGHUP) << true << 0 << 0
                                                          << 128 + SIGHUP << "";
        QTest::newRow("the cookie opened again, Ctrl-C")
            << "cookie opened again" << int(SIGINT) << true << 0 << 0 << 128 + SIGINT << "";
        QTest::newRow("the screen starts, SIGHUP")
            << "screen starts" << int(SIGHUP) << false << 0 << 0 << 128 + SIGHUP << "";
        QTest::newRow("the screen starts, SIGTERM then SIGHUP")
            << "screen starts" << int(SIGTERM) << false << int(SIGHUP) << 0 << 128 + SIGTERM << "";
        QTest::newRow("the screen starts, SIGTERM, again as it ends")
            << "screen starts" << int(SIGTERM) << false << 0 << int(SIGTERM) << 128 + SIGTERM << "";
        for (int other : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
            QTest::addRow("the screen starts, SIG%s", qPrintable(kSignalNames.value(other)))
                << "screen starts" << other << false << 0 << 0 << 128 + other << "";
        }
        QTest::newRow("the screen's number written, not yet read, SIGINT")
            << "number written" << int(SIGINT) << false << 0 << 0 << 128 + SIGINT << "";
        QTest::newRow("the program runs, SIGTERM") << "program runs" << int(SIGTERM) << false << 0 << 0 << 20
                                                   << "started TERM";
        QTest::newRow("the program runs, Ctrl-C") << "program runs" << int(SIGINT) << true << 0 << 0 << 20
                                                  << "started INT";
        for (int twice : {SIGTERM, SIGHUP, SIGINT}) {
            const QString name = kSignalNames.value(twice);
            QTest::addRow("the program runs, SIG%s twice", qPrintable(name))
                << "program runs" << twice << false << twice << 0 << 20 << "started " + name + " " + name;
        }
        for (int other : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
            const QString name = kSignalNames.value(other);
            QTest::addRow("the program runs, SIG%s", qPrintable(name))
                << "program runs" << other << false << 0 << 0 << 20 << "started " + name;
        }
        QTest::newRow("the program has ended with 3, SIGTERM before its status is taken")
            << "program ended" << int(SIGTERM) << false << 0 << 0 << 3 << "started";
        QTest::newRow("the screen ends after the program's 3, SIGTERM, again")
            << "screen ends" << int(SIGTERM) << false << 0 << int(SIGTERM) << 3 << "started";
        QTest::newRow("the screen ends after the program's 3, Ctrl-C")
            << "screen ends" << int(SIGINT) << true << 0 << 0 << 3 << "started";
    }
    void scriptAnswersASignalAtAnyMoment()
    {
        QFETCH(QString, moment);
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        QFETCH(int, next);
        QFETCH(int, again);
        QFETCH(int, status);
        QFETCH(QString, programSaw);
        ScreenRun run;
        QVERIFY(run.home.make());
        const QString bin = run.home.root + "/bin";
        const QString sleep = QStandardPaths::findExecutable("sleep");
        QVERIFY(!sleep.isEmpty());
        // Waits until the test creates the file named $1 beside the command: for a minute at most.
        // (The sleep of the system: the test's own, in PATH, holds a moment.)
        const QByteArray told = "#!/bin/bash\n"
                                "bin=$(dirname \"$0\")\n"
                                "told() { for ((i = 0; i < 3000; i++)); do [ -e \"$bin/$1\" ] && return; "
                                + QFile::encodeName(sleep) + " 0.02; done; return 1; }\n";
        // The screen: its folder is the one of the cookie it is given. Told to end (SIGTERM), it says so, and once
        // told to go on it notes whether the script's folder is still there, which must outlive it. It writes its
        // number, the test's sign that it has started, only once it answers SIGTERM: before, SIGTERM would end it
        // at once, without the ending the rows wait for.
        QVERIFY(writeCommand(bin + "/Xvfb", told + "for argument; do\n"
                                                   "    [ \"${previous:-}\" = -auth ] && cookie=$argument\n"
                                                   "    previous=$argument\n"
                                                   "done\n"
                                                   "ending() {\n"
                                                   "    touch \"$bin/screen.ending\"\n"
                                                   "    told screen.end\n"
                                                   "    [ -e \"$cookie\" ] && touch \"$bin/screen.saw-its-folder\"\n"
                                                   "    kill ${sleeper:-} 2>/dev/null\n"
                                                   "    exit 0\n"
                                                   "}\n"
                                                   "trap ending TERM\n"
                                                   "echo $$ >\"$bin/screen.pid\"\n"
                                                   "told screen.go\n"
                                                   "echo 99 >&3\n"
                                                   "exec 3>&-\n"
                                                   "touch \"$bin/screen.ready\"\n"
                                                   "sleep 600 &\n"
                                                   "sleeper=$!\n"
                                                   "wait $sleeper\n"));
        QVERIFY(writeCommand(bin + "/sleep", told + "[ -e \"$bin/program.pid\" ] && told sleep.go\n"
                                                    "exec " + QFile::encodeName(sleep) + " \"$@\"\n"));
        const bool screenHeld = moment == "screen starts" || moment == "number written";
        // Held too for a second signal before the program has started: the script's ending waits for its screen.
        const bool endingHeld = again != 0 || moment == "screen ends" || (next != 0 && screenHeld);
        if (!screenHeld)
            QVERIFY(DesignWriter::writeFile(bin + "/screen.go", ""));
        if (!endingHeld)
            QVERIFY(DesignWriter::writeFile(bin + "/screen.end", ""));
        const auto exists = [&](const QString& name) { return FileEntries::entryExists(bin + "/" + name); };
        const auto number = [&](const QString& name) {
            return FileEntries::readAll(bin + "/" + name).trimmed().toInt();
        };
        // What a failed check leaves running goes: the script, the commands of the test (told to go on), the program.
        const auto ending = qScopeGuard([&] {
            run.end();
            for (const QString& go : {"screen.go", "screen.end", "sleep.go"})
                DesignWriter::writeFile(bin + "/" + go, "");
            if (number("screen.pid") > 0 && processState(number("screen.pid")) != 0)
                ::kill(pid_t(number("screen.pid")), SIGTERM);
            if (number("program.pid") > 0)
                ::kill(pid_t(number("program.pid")), SIGKILL);
        });
        // The moments of the set-up as they happen: the temporary folder, then the script's folder in it, and the
        // test's folder, where the screen notes its start.
        const int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        QVERIFY(changes >= 0);
        const auto closeChanges = qScopeGuard([&] { ::close(changes); });
        QVERIFY(::inotify_add_watch(changes, QFile::encodeName(run.home.temporary).constData(), IN_CREATE) >= 0);
        QVERIFY(::inotify_add_watch(changes, QFile::encodeName(bin).constData(), IN_CREATE) >= 0);
        QVERIFY(run.start({SIGNAL_LOGGER, bin}, bin));
        const auto script = qint64(run.script.processId());
        const auto send = [&](int sent, bool group) {
            QVERIFY(::kill(pid_t(group ? -script : script), sent) == 0);
        };
        // The signal sent has been taken by the script (it has read it, or ignored it), or the script has gone: what
        // follows cannot find it still on its way.
        const auto taken = [&](int sent) {
            QTRY_VERIFY_WITH_TIMEOUT(!signalWaits(script, sent), 60000);
        };
        // Taken, or held blocked while the script ends: it has come as far as it will.
        const auto arrived = [&](int sent) {
            QTRY_VERIFY_WITH_TIMEOUT(!signalWaits(script, sent) || signalHeld(script, sent), 60000);
        };
        const auto stopped = [&] {
            QVERIFY(::kill(pid_t(script), SIGSTOP) == 0);
            QTRY_VERIFY_WITH_TIMEOUT(processState(script) == 'T', 60000);
        };
        const auto logged = [&] {
            return exists("program.log")
                       ? QString(FileEntries::readAll(bin + "/program.log")).split('\n', Qt::SkipEmptyParts).join(' ')
                       : QString();
        };
        static const QRegularExpression started("^started$", QRegularExpression::MultilineOption);

        if (moment == "folder made" || moment == "cookie made" || moment == "cookie opened again") {
            const QDeadlineTimer deadline(60000);
            QString folder;
            bool creationsOpening = false; // the cookie's creation opens it: reported after the creation
            bool come = false;
            while (!come && !deadline.hasExpired() && run.running()) {
                pollfd watched = {changes, POLLIN, 0};
                ::poll(&watched, 1, 100);
                alignas(inotify_event) char events[4096];
                const ssize_t count = ::read(changes, events, sizeof events);
                for (ssize_t at = 0; at < count && !come;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                    const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
                    if (folder.isEmpty() && (event->mask & IN_ISDIR)) {
                        folder = run.home.temporary + "/" + name;
                        come = moment == "folder made";
                        if (!come && ::inotify_add_watch(changes, QFile::encodeName(folder).constData(),
                                                         IN_CREATE | IN_OPEN) >= 0) {
                            // Made before it was watched, with its opening: the moment has come.
                            come = moment == "cookie made" && FileEntries::entryExists(folder + "/cookie");
                        }
                    } else if (name == "cookie" && (event->mask & IN_CREATE)) {
                        creationsOpening = true;
                        come = moment == "cookie made";
                    } else if (name == "cookie" && (event->mask & IN_OPEN)) {
                        come = moment == "cookie opened again" && !creationsOpening;
                        creationsOpening = false;
                    } else if (name == "screen.pid") {
                        come = moment == "cookie opened again";
                    }
                }
            }
            QVERIFY2(come, qPrintable("the moment did not come: " + run.output));
            send(signal, toGroup);
        } else if (moment == "screen starts") {
            QTRY_VERIFY_WITH_TIMEOUT(exists("screen.pid") || !run.running(), 60000);
            QVERIFY2(run.running(), qPrintable("the script ended before its screen started: " + run.output));
            send(signal, toGroup);
            if (next != 0) {
                taken(signal);
                send(next, false);
                arrived(next);
            }
            // The screen's start goes on, which the script must no longer wait for.
            QVERIFY(DesignWriter::writeFile(bin + "/screen.go", ""));
        } else if (moment == "number written") {
            QTRY_VERIFY_WITH_TIMEOUT(exists("screen.pid") || !run.running(), 60000);
            stopped();
            QVERIFY(DesignWriter::writeFile(bin + "/screen.go", ""));
            QTRY_VERIFY_WITH_TIMEOUT(exists("screen.ready"), 60000);
            send(signal, toGroup);
            QVERIFY(::kill(pid_t(script), SIGCONT) == 0);
        } else {
            SignalsRig::readUntil(run.script, run.output, started);
            QVERIFY2(started.match(run.output).hasMatch(), qPrintable("the program did not start: " + run.output));
            if (moment == "program runs") {
                const QString name = kSignalNames.value(signal);
                send(signal, toGroup);
                QTRY_VERIFY_WITH_TIMEOUT(logged() == "started " + name || !run.running(), 60000);
                if (next != 0) {
                    send(next, false);
                    QTRY_VERIFY_WITH_TIMEOUT(logged() != "started " + name || !run.running(), 60000);
                }
                QVERIFY2(run.running(), qPrintable("the script ended before its program: " + run.output));
                QCOMPARE(run.script.write("20\n"), qint64(3));
            } else if (moment == "program ended") {
                stopped();
                QCOMPARE(run.script.write("3\n"), qint64(2));
                QTRY_VERIFY_WITH_TIMEOUT(processState(number("program.pid")) == 'Z', 60000);
                send(signal, toGroup);
                QVERIFY(::kill(pid_t(script), SIGCONT) == 0);
            } else {
                QCOMPARE(run.script.write("3\n"), qint64(2));
            }
        }
        if (endingHeld) {
            QTRY_VERIFY_WITH_TIMEOUT(exists("screen.ending") || !run.running(), 60000);
            QVERIFY2(run.running(), qPrintable("the script ended before its screen: " + run.output));
            if (moment == "screen ends")
                send(signal, toGroup);
            if (again != 0) {
                arrived(signal);
                send(again, false);
            }
            arrived(again != 0 ? again : signal);
            // Nothing comes now that the script waits for: while its screen ends, it must not end itself.
            QVERIFY2(!run.script.waitForFinished(1000), "the script ended while its screen was still ending");
            QVERIFY(DesignWriter::writeFile(bin + "/screen.end", ""));
        }
        // A program that starts after the signal fails the check at once, rather than after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(!run.running() || (programSaw.isEmpty() && exists("program.log")), 60000);
        QVERIFY2(!run.running(), qPrintable("the program started after the signal: " + run.output));
        run.readToEnd();
        QCOMPARE(run.status(), status);
        QCOMPARE(logged(), programSaw);
        QCOMPARE(FileEntries::entriesBelow(run.home.temporary).join(", "), QString());
        const char screenState = number("screen.pid") > 0 ? processState(number("screen.pid")) : 0;
        QVERIFY2(screenState == 0 || screenState == 'Z', "the test's screen runs on after the script");
        const char programState = number("program.pid") > 0 ? processState(number("program.pid")) : 0;
        QVERIFY2(programState == 0 || programState == 'Z', "the program runs on after the script");
        if (endingHeld)
            QVERIFY2(exists("screen.saw-its-folder"), "the script's folder went before its screen");
    }

    // On a terminal (the script's session, as after "exec" in a terminal window) the program holds the terminal:
    // Ctrl-C reaches it, every time (the program ends as Exit does, with 0), and Ctrl-\ too (SIGQUIT ends it:
    // 131), and it reads and writes the terminal as it would run there alone, with tostop too, never stopped for it.
    // Ctrl-Z stops it only as long as the script is stopped with it.
    void terminalReachesTheProgram_data()
    {
        QTest::addColumn<QStringList>("program"); // empty: the program itself, typed at once it has taken its folder
        QTest::addColumn<bool>("tostop");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // on the terminal
        const QString received = "Signal 2 received: the program ends as by Exit";
        const QStringList reader{"/bin/sh", "-c", "echo started; read -r line; echo \"read: $line\"; exit 4"};
        QTest::newRow("Ctrl-C") << QStringList() << false << QByteArray("\x03") << 5 << 0 << received;
        QTest::newRow("Ctrl-C, tostop") << QStringList() << true << QByteArray("\x03") << 2 << 0 << received;
        QTest::newRow("Ctrl-\\") << QStringList() << false << QByteArray("\x1c") << 1 << 128 + SIGQUIT << "";
        // With no shell to continue a job here (the script's group is orphaned), the stop goes by at once.
        QTest::newRow("Ctrl-Z, then Ctrl-C") << QStringList() << false << QByteArray("\x1a\x03") << 1 << 0 << received;
        QTest::newRow("a program that reads a line") << reader << false << QByteArray("hello\n") << 1 << 4
                                                     << "read: hello";
        QTest::newRow("a program that writes and reads a line, tostop")
            << reader << true << QByteArray("hello\n") << 1 << 4 << "read: hello";
    }
    void terminalReachesTheProgram()
    {
        QFETCH(QStringList, program);
        QFETCH(bool, tostop);
        QFETCH(QByteArray, typed);
        QFETCH(int, runs);
        QFETCH(int, status);
        QFETCH(QString, said);
        for (int run = 0; run < runs; ++run) {
            Terminal terminal(tostop);
            QVERIFY(terminal.isOpen());
            ScreenRun screen;
            const auto ending = qScopeGuard([&] { screen.end(); });
            QVERIFY(screen.start(program.isEmpty() ? QStringList{PROGRAM} : program, QString(), &terminal));
            const auto failure = [&](const QString& what) {
                return QString("run %1: %2: %3").arg(run + 1).arg(what, terminal.output()).toLocal8Bit();
            };
            if (program.isEmpty()) {
                QVERIFY2(terminal.readUntil(QRegularExpression("runs on the virtual screen")),
                         failure("no screen").constData());
                QTRY_VERIFY2_WITH_TIMEOUT(!screen.home.takenLock().isEmpty() || !screen.running(),
                                          failure("the program took no folder").constData(), 60000);
            } else {
                static const QRegularExpression started("^started\\r?$", QRegularExpression::MultilineOption);
                QVERIFY2(terminal.readUntil(started), failure("the program did not start").constData());
            }
            QVERIFY(terminal.type(typed));
            QVERIFY2(screen.script.waitForFinished(60000), failure("the script did not end").constData());
            QVERIFY2(terminal.readUntil(QRegularExpression(QRegularExpression::escape(said))),
                     failure("not said: " + said).constData());
            QVERIFY2(screen.status() == status,
                     failure(QString("the status is %1").arg(screen.status())).constData());
            // Ended as its program was: by the signal (Ctrl-\\), as a shell expects of a job.
            QVERIFY2((screen.script.exitStatus() == QProcess::CrashExit) == (status > 128),
                     failure("not ended by its program's signal").constData());
            if (program.isEmpty() && status == 0)
                QCOMPARE(screen.home.leftOver(), PrivateHome::exitLeaves());
            QCOMPARE(FileEntries::entriesBelow(screen.home.temporary).join(", "), QString());
            QCOMPARE(screensBelow(screen.home.root), QStringList());
        }
    }

    // A closed terminal is one request to end, whoever leads the terminal's session. The script may lead it itself
    // (ssh -t, xterm -e, each step exec'ing the next): the kernel's hang-up then reaches the script alone, which passes
    // it on. A terminal window that closes may send its own SIGHUP to the script's group first, which the script may
    // not have taken before the terminal hangs up (held here by stopping the script meanwhile): the kernel's hang-up
    // then merges into it, and that one is passed on. Under an interactive shell the shell passes its hang-up on to the job
    // and the kernel gives the program's group its own once the shell has gone: the program gets one. So too under a
    // shell started in that shell, which passes on the hang-up that the first passes on to it. The program itself ends
    // as Exit does (every time, with nothing of its folders left) and the run leaves nothing; the stand-in
    // (signal_logger, its input a pipe of its own, the session leader's exit held half a second by its EXIT trap) says
    // each hang-up it got.
    void aClosedTerminalIsOneRequestToEnd_data()
    {
        QTest::addColumn<int>("shells"); // 0: the script leads the session
        QTest::addColumn<bool>("standIn");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("windowsHangUp"); // the terminal's window sends SIGHUP to the script's group first
        QTest::newRow("the script leads the session") << 0 << false << 2 << false;
        QTest::newRow("the script leads the session, the window's own hang-up first") << 0 << false << 2 << true;
        QTest::newRow("under an interactive shell") << 1 << false << 3 << false;
        QTest::newRow("under an interactive shell, the stand-in") << 1 << true << 1 << false;
        QTest::newRow("under a shell under an interactive shell, the stand-in") << 2 << true << 1 << false;
    }
    void aClosedTerminalIsOneRequestToEnd()
    {
        QFETCH(int, shells);
        QFETCH(bool, standIn);
        QFETCH(int, runs);
        QFETCH(bool, windowsHangUp);
        const bool underAShell = shells > 0;
        for (int run = 0; run < runs; ++run) {
            const QString failure = QString("run %1: ").arg(run + 1);
            if (!underAShell) {
                Terminal terminal(false);
                QVERIFY(terminal.isOpen());
                ScreenRun screen;
                const auto ending = qScopeGuard([&] { screen.end(); });
                // Its input a pipe of its own: the terminal's end is no end of its input, at which it would choose
                // Exit itself.
                QVERIFY(screen.home.make());
                const QString input = screen.home.root + "/input";
                QVERIFY(::mkfifo(QFile::encodeName(input).constData(), 0600) == 0);
                QVERIFY(screen.start({"sh", "-c", "exec \"$0\" <>\"$1\"", PROGRAM, input}, QString(), &terminal));
                QTRY_VERIFY_WITH_TIMEOUT(!screen.home.takenLock().isEmpty() || !screen.running(), 60000);
                QVERIFY2(screen.running(), qPrintable(failure + "the program ended before it took its folder"));
                const auto script = pid_t(screen.script.processId());
                if (windowsHangUp) {
                    QVERIFY(::kill(script, SIGSTOP) == 0);
                    QTRY_VERIFY_WITH_TIMEOUT(processState(script) == 'T', 60000);
                    QVERIFY(::kill(-script, SIGHUP) == 0);
                }
                terminal.hangUp();
                if (windowsHangUp)
                    QVERIFY(::kill(script, SIGCONT) == 0);
                QVERIFY2(screen.script.waitForFinished(60000), qPrintable(failure + "the script did not end"));
                QCOMPARE(screen.status(), 0);
                QCOMPARE(screen.home.leftOver(), PrivateHome::exitLeaves());
                QCOMPARE(screensBelow(screen.home.root), QStringList());
                continue;
            }
            ShellRun shell;
            QVERIFY(shell.start());
            const QString bin = shell.home.root + "/bin";
            const QString input = shell.home.root + "/input";
            QVERIFY(QDir().mkpath(bin) && ::mkfifo(QFile::encodeName(input).constData(), 0600) == 0);
            if (standIn)
                QVERIFY(shell.type("trap 'sleep 0.5' EXIT"));
            if (shells == 2) {
                QVERIFY(shell.type("bash --norc --noprofile -i"));
                QVERIFY2(shell.terminal.expect(QRegularExpression("\\$ $")), qPrintable(shell.state()));
            }
            if (standIn) {
                QVERIFY(shell.type(scriptLine({SIGNAL_LOGGER, bin}) + " <>" + quoted(input)));
                // Its line may come before the script's line that it runs, and after the prompts.
                QVERIFY2(shell.terminal.expect(QRegularExpression("started\\r?\\n")), qPrintable(shell.terminal.output()));
            } else {
                QVERIFY(shell.type(scriptLine({PROGRAM}) + " <>" + quoted(input)));
                QTRY_VERIFY_WITH_TIMEOUT(!shell.home.takenLock().isEmpty(), 60000);
            }
            const qint64 supervisor = supervisorBelow(shell.home.root);
            QVERIFY2(supervisor > 0, qPrintable(failure + shell.terminal.output()));
            const int supervisorFd = int(::syscall(SYS_pidfd_open, pid_t(supervisor), 0));
            QVERIFY(supervisorFd >= 0);
            const auto closeFd = qScopeGuard([&] { ::close(supervisorFd); });
            shell.terminal.hangUp();
            QVERIFY2(shell.shell.waitForFinished(60000), "the shell did not end");
            const auto logged = [&] {
                return QString(FileEntries::readAll(bin + "/program.log")).split('\n', Qt::SkipEmptyParts).join(' ');
            };
            if (standIn) {
                QTRY_VERIFY_WITH_TIMEOUT(logged() != "started", 60000);
                // Its end: the status it is given, once the hang-ups it got are logged.
                const int writing = ::open(QFile::encodeName(input).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                QVERIFY(writing >= 0 && ::write(writing, "0\n", 2) == 2);
                ::close(writing);
            }
            pollfd ended = {supervisorFd, POLLIN, 0};
            QVERIFY2(::poll(&ended, 1, 60000) == 1, qPrintable(failure + "the script did not end"));
            if (standIn)
                QCOMPARE(logged(), QString("started HUP"));
            else
                QCOMPARE(shell.home.leftOver(), PrivateHome::exitLeaves());
            QTRY_COMPARE_WITH_TIMEOUT(screensBelow(shell.home.root), QStringList(), 60000);
            QCOMPARE(FileEntries::entriesBelow(shell.home.temporary).join(", "), QString());
        }
    }

    // In an interactive shell the script is a job as any other: Ctrl-Z stops it, bg and fg continue it, and the
    // program holds the terminal whenever the job does, also when fg comes after bg while the program did nothing (it
    // waits for the test's word on a pipe of its own, then reads a line from the terminal); a Ctrl-Z that reaches the
    // script then stops the job again. fg continues the program's whole group, its children too. Started with &, the
    // script leaves the terminal to the shell. The job ends as its program ended: by its signal (a Ctrl-C ends the
    // shell's loop), else with its status. Steps: "type:" a line typed (Ctrl-Z and Ctrl-C as bytes), "go" the word on
    // the pipe, else a pattern the terminal then shows.
    void aJobAsTheShellExpects_data()
    {
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<QString>("after"); // after the command line, before its end: " &", a loop...
        QTest::addColumn<QStringList>("steps");
        const QStringList waiting{"sh", "-c", "echo started; read -r go <\"$0\"; read -r line; echo \"read: $line\"; "
                                              "exit 4"};
        // The child says so once it runs: before, its parent waits for it in vfork(), where no stop reaches it.
        const QStringList children{"sh", "-c",
                                   "sh -c 'echo started by the child; read -r line; echo \"read: $line\"'; exit 4"};
        const QStringList sleeping{"sh", "-c", "echo started; exec sleep 600"};
        const QString fg = "on-virtual-screen\\.sh[^\\n]*\\n";
        QTest::newRow("Ctrl-Z, fg") << waiting << "" << QStringList{"started", "type:\x1a", "Stopped", "type:fg", fg,
                                                                    "go", "type:hello", "read: hello"};
        QTest::newRow("Ctrl-Z, bg, fg, a line")
            << waiting << ""
            << QStringList{"started", "type:\x1a", "Stopped", "type:bg", "&\\r?\\n", "type:fg", fg, "go",
                           "type:hello", "read: hello"};
        QTest::newRow("Ctrl-Z, bg, fg, Ctrl-Z, fg")
            << waiting << ""
            << QStringList{"started", "type:\x1a", "Stopped", "type:bg", "&\\r?\\n", "type:fg", fg, "type:\x1a",
                           "Stopped", "type:fg", fg, "go", "type:hello", "read: hello"};
        QTest::newRow("Ctrl-Z, fg: the program's children too")
            << children << "" << QStringList{"started by the child", "type:\x1a", "Stopped", "type:fg", fg, "type:hello",
                                             "read: hello"};
        QTest::newRow("Ctrl-C ends the shell's loop")
            << sleeping << "; echo \"round $n ended\"; done"
            << QStringList{"started", "type:\x03", "type:echo \"loop over $?\"", "loop over 130"};
        QTest::newRow("in the background") << sleeping << " </dev/null &"
                                           << QStringList{"started", "type:echo \"shell $((6 * 7))\"", "shell 42",
                                                          "type:kill %1; wait %1; echo \"job $?\"", "job 143"};
    }
    void aJobAsTheShellExpects()
    {
        QFETCH(QStringList, program);
        QFETCH(QString, after);
        QFETCH(QStringList, steps);
        ShellRun shell;
        QVERIFY(shell.start());
        const QString word = shell.home.root + "/word";
        QVERIFY(::mkfifo(QFile::encodeName(word).constData(), 0600) == 0);
        // Open for as long as the row runs, so that the program's read finds the word whenever it comes.
        const int pipe = ::open(QFile::encodeName(word).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(pipe >= 0);
        const auto closePipe = qScopeGuard([&] { ::close(pipe); });
        const QString line = scriptLine(program + QStringList{word});
        QVERIFY(shell.type(after.contains("done") ? "for n in 1 2; do " + line + after : line + after));
        for (const QString& step : steps) {
            if (step == "go") {
                QCOMPARE(::write(pipe, "go\n", 3), ssize_t(3));
            } else if (step.startsWith("type:")) {
                const QByteArray typed = step.mid(5).toLocal8Bit();
                QVERIFY(typed.size() == 1 && typed.at(0) < ' ' ? shell.terminal.type(typed) : shell.type(step.mid(5)));
            } else {
                QVERIFY2(shell.terminal.expect(QRegularExpression(step)),
                         qPrintable("no \"" + step + "\" after: " + shell.state()));
            }
        }
        QVERIFY2(!shell.terminal.output().contains("round 1 ended"), qPrintable(shell.terminal.output()));
        if (!after.contains("&") && !after.contains("done")) {
            QVERIFY(shell.type("echo \"job $?\""));
            QVERIFY2(shell.terminal.expect(QRegularExpression("job 4")), qPrintable(shell.terminal.output()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(screensBelow(shell.home.root), QStringList(), 60000);
        QCOMPARE(FileEntries::entriesBelow(shell.home.temporary).join(", "), QString());
    }

    // Started by another program in that program's own process group (ctest's tests, in an interactive shell), the
    // script is one step of its caller's job, and leaves the terminal and its keys to that job: one Ctrl-C (the
    // terminal's VINTR) ends ctest as it ends a job (130), reaches the program once through the script, and no
    // further test starts. With stty tostop, ctest, which writes another test's result while the supervised one runs,
    // is not stopped for it. Ctrl-Z (VSUSP) stops the program with ctest, and fg continues both; a SIGTSTP sent to one
    // test's script alone stops that script and its program, not ctest. A program that reads its input (the terminal)
    // is not stopped for it: the read fails. The tests are commands of the test's own: each supervised one notes its
    // name once its program runs (after its read, when it reads), then sleeps; "quick" waits until the first has
    // noted its name, then ends.
    void besideItsCallersJob_data()
    {
        QTest::addColumn<QStringList>("tests");
        QTest::addColumn<int>("parallel");
        QTest::addColumn<bool>("tostop");
        QTest::addColumn<QString>("event"); // before the Ctrl-C
        QTest::addColumn<QStringList>("started"); // the names noted before the Ctrl-C, and after it
        const QStringList three{"first", "second", "third"};
        QTest::newRow("ctest, one at a time") << three << 1 << false << "" << QStringList{"first"};
        QTest::newRow("ctest, two at once, tostop")
            << QStringList{"first", "quick", "third", "fourth"} << 2 << true << "" << QStringList{"first", "third"};
        QTest::newRow("ctest, Ctrl-Z, fg") << three << 1 << false << "Ctrl-Z, fg" << QStringList{"first"};
        QTest::newRow("ctest, SIGTSTP to a script") << three << 1 << false << "SIGTSTP to a script"
                                                    << QStringList{"first"};
        QTest::newRow("ctest, programs that read the terminal") << three << 1 << false << "reads"
                                                                << QStringList{"first"};
    }
    void besideItsCallersJob()
    {
        QFETCH(QStringList, tests);
        QFETCH(int, parallel);
        QFETCH(bool, tostop);
        QFETCH(QString, event);
        QFETCH(QStringList, started);
        ShellRun shell;
        QVERIFY(shell.start());
        const QString project = shell.home.root + "/ctest";
        const QString log = shell.home.root + "/started";
        QVERIFY(QDir().mkpath(project));
        // CMake's quoted arguments: a backslash, a quote and a dollar sign taken as they are.
        const auto cmakeQuoted = [](QString word) {
            return "\"" + word.replace("\\", "\\\\").replace("\"", "\\\"").replace("$", "\\$") + "\"";
        };
        const QString reading = event == "reads" ? "read -r line; " : "";
        QString testFile;
        for (const QString& test : tests) {
            const QStringList command =
                test == "quick"
                    ? QStringList{"sh", "-c",
                                  "i=0; while ! grep -q first \"$0\" 2>/dev/null && [ $i -lt 3000 ]; do sleep 0.02; "
                                  "i=$((i + 1)); done",
                                  log}
                    : QStringList{"bash", kScripts + "/on-virtual-screen.sh", "sh", "-c",
                                  reading + "echo \"$0\" >>\"$1\"; exec sleep 30", test, log};
            QStringList words;
            for (const QString& word : command)
                words << cmakeQuoted(word);
            testFile += "add_test(" + test + " " + words.join(' ') + ")\n";
        }
        QVERIFY(DesignWriter::writeFile(project + "/CTestTestfile.cmake", testFile.toUtf8()));
        const auto noted = [&] {
            return FileEntries::entryExists(log) ? QString(FileEntries::readAll(log)).split('\n', Qt::SkipEmptyParts)
                                                 : QStringList();
        };
        // The session's process whose command line begins with command: its number, else 0.
        const auto process = [&](const QString& command) {
            const QRegularExpressionMatch line =
                QRegularExpression("^(\\d+) .*: " + QRegularExpression::escape(command) + " ",
                                   QRegularExpression::MultilineOption)
                    .match(shell.state());
            return line.hasMatch() ? line.captured(1).toLongLong() : 0;
        };
        termios settings {};
        QVERIFY(::tcgetattr(shell.terminal.slave(), &settings) == 0);
        const QByteArray interrupt(1, char(settings.c_cc[VINTR]));
        const QByteArray suspend(1, char(settings.c_cc[VSUSP]));
        if (tostop)
            QVERIFY(shell.type("stty tostop"));
        QVERIFY(shell.type(QString("%1 --test-dir %2 --parallel %3")
                               .arg(quoted(CTEST_COMMAND), quoted(project))
                               .arg(parallel)));
        if (tests.contains("quick")) {
            // The result comes while the first test's program runs: in a terminal that ctest holds.
            static const QRegularExpression passed("quick \\.*\\s*(\\x1b\\[[0-9;]*m)?Passed");
            QVERIFY2(shell.terminal.expect(QRegularExpression(passed.pattern() + "|Stopped")),
                     qPrintable("no result of the quick test: " + shell.state()));
            QVERIFY2(shell.terminal.output().contains(passed), qPrintable(shell.state()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(noted().size() >= started.size(), 60000);
        QCOMPARE(noted(), started);
        const qint64 ctest = process(CTEST_COMMAND);
        const qint64 script = process(VIRTUAL_SCREEN);
        const qint64 program = process("sleep");
        QVERIFY2(ctest > 0 && script > 0 && program > 0, qPrintable(shell.state()));
        if (event == "Ctrl-Z, fg") {
            QVERIFY(shell.terminal.type(suspend));
            QVERIFY2(shell.terminal.expect(QRegularExpression("Stopped")), qPrintable(shell.state()));
            QTRY_VERIFY2_WITH_TIMEOUT(processState(program) == 'T' && processState(script) == 'T',
                                      qPrintable(shell.state()), 60000);
            QVERIFY(shell.type("fg"));
            QTRY_VERIFY2_WITH_TIMEOUT(processState(ctest) != 'T' && processState(script) != 'T'
                                          && processState(program) != 'T',
                                      qPrintable(shell.state()), 60000);
        } else if (event == "SIGTSTP to a script") {
            QVERIFY(::kill(pid_t(script), SIGTSTP) == 0);
            QTRY_VERIFY2_WITH_TIMEOUT(processState(program) == 'T' && processState(script) == 'T',
                                      qPrintable(shell.state()), 60000);
            // Had the script stopped its whole group, ctest would have its stop by now: sent before the script's own.
            QVERIFY2(processState(ctest) != 'T' && !signalWaits(ctest, SIGTSTP), qPrintable(shell.state()));
            QVERIFY(::kill(pid_t(script), SIGCONT) == 0);
            QTRY_VERIFY2_WITH_TIMEOUT(processState(script) != 'T' && processState(program) != 'T',
                                      qPrintable(shell.state()), 60000);
        }
        QVERIFY(shell.terminal.type(interrupt));
        // ctest has gone, or a further test has started.
        QTRY_VERIFY_WITH_TIMEOUT(process(CTEST_COMMAND) == 0 || noted().size() > started.size(), 60000);
        QVERIFY2(noted() == started,
                 qPrintable("a further test started: " + noted().join(", ") + "\n" + shell.state()));
        QVERIFY(shell.type("echo \"ctest $?\""));
        QVERIFY2(shell.terminal.expect(QRegularExpression("ctest \\d+")), qPrintable(shell.state()));
        QVERIFY2(shell.terminal.output().contains(QRegularExpression("ctest 130\\r?\\n")), qPrintable(shell.state()));
        // The supervised tests' programs have ended, through their scripts, and their runs left nothing.
        QTRY_COMPARE_WITH_TIMEOUT(screensBelow(shell.home.root), QStringList(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(FileEntries::entriesBelow(shell.home.temporary).join(", "), QString(), 60000);
        QCOMPARE(noted(), started);
    }

    // Signals as the kernel gives them. One that the script's caller left ignored (SIGHUP under nohup, SIGINT and
    // SIGQUIT of a command a script starts with &) stays ignored, before the start (the program then starts as ever)
    // and once the program runs, for the program too. Standard signals are not counted: of several that wait together
    // (sent while the script is stopped) the script takes the lowest number first, and two of one kind are one. The
    // program (signal_logger) logs its start and each signal it gets, and ends with the status sent to its input.
    void signalsAsTheKernelGivesThem_data()
    {
        QTest::addColumn<QList<int>>("ignored");
        QTest::addColumn<QList<int>>("before"); // sent together once the script has blocked its signals
        QTest::addColumn<QList<int>>("running"); // sent together once the program runs
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("programSaw");
        QTest::newRow("nohup: SIGHUP") << QList<int>{SIGHUP} << QList<int>{SIGHUP} << QList<int>{SIGHUP} << 20
                                       << "started";
        // As a debugger does: the program stopped and continued by another process, before the signals come.
        QTest::newRow("the program stopped and continued, SIGTERM")
            << QList<int>() << QList<int>() << QList<int>{SIGSTOP, SIGTERM} << 20 << "started TERM";
        QTest::newRow("a script's &: SIGINT") << QList<int>{SIGINT, SIGQUIT} << QList<int>{SIGINT}
                                              << QList<int>{SIGINT} << 20 << "started";
        QTest::newRow("a script's &: SIGQUIT") << QList<int>{SIGINT, SIGQUIT} << QList<int>{SIGQUIT}
                                               << QList<int>{SIGQUIT} << 20 << "started";
        QTest::newRow("SIGTERM and SIGHUP together before the start")
            << QList<int>() << QList<int>{SIGTERM, SIGHUP} << QList<int>() << 128 + SIGHUP << "";
        QTest::newRow("SIGTERM twice together once the program runs")
            << QList<int>() << QList<int>() << QList<int>{SIGTERM, SIGTERM} << 20 << "started TERM";
        QTest::newRow("SIGUSR2 and SIGUSR1 together once the program runs")
            << QList<int>() << QList<int>() << QList<int>{SIGUSR2, SIGUSR1} << 20 << "started USR1 USR2";
    }
    void signalsAsTheKernelGivesThem()
    {
        QFETCH(QList<int>, ignored);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, running);
        QFETCH(int, status);
        QFETCH(QString, programSaw);
        ScreenRun run;
        QVERIFY(run.home.make());
        const QString bin = run.home.root + "/bin";
        QVERIFY(QDir().mkpath(bin));
        run.ignored = ignored;
        const auto ending = qScopeGuard([&] {
            run.end();
            const qint64 program = FileEntries::readAll(bin + "/program.pid").trimmed().toLongLong();
            if (program > 0)
                ::kill(pid_t(program), SIGKILL);
        });
        const auto logged = [&] {
            return FileEntries::entryExists(bin + "/program.log")
                       ? QString(FileEntries::readAll(bin + "/program.log")).split('\n', Qt::SkipEmptyParts).join(' ')
                       : QString();
        };
        QVERIFY(run.start({SIGNAL_LOGGER, bin}));
        const auto script = qint64(run.script.processId());
        // Stopped, the signals sent, continued: they wait together until the script takes them. Then it has taken
        // them (or its caller's ignored ones have gone) and sleeps again: what it passes on has gone out.
        const auto together = [&](const QList<int>& sent) {
            QVERIFY(::kill(pid_t(script), SIGSTOP) == 0);
            QTRY_VERIFY_WITH_TIMEOUT(processState(script) == 'T' || !run.running(), 60000);
            for (int signal : sent)
                QVERIFY(::kill(pid_t(script), signal) == 0);
            QVERIFY(::kill(pid_t(script), SIGCONT) == 0);
            // One look at a time: the script wakes for a moment whenever its screen or its program does something,
            // and a second look that QTRY_VERIFY takes to report would find it awake.
            const bool asleep = QTest::qWaitFor(
                [&] {
                    return !run.running()
                           || (processState(script) == 'S'
                               && std::none_of(sent.begin(), sent.end(),
                                               [&](int signal) { return signalWaits(script, signal); }));
                },
                60000);
            QStringList waiting;
            for (int signal : sent) {
                if (signalWaits(script, signal))
                    waiting << "SIG" + kSignalNames.value(signal);
            }
            QVERIFY2(asleep, qPrintable(QString("the script is '%1', with %2 waiting")
                                            .arg(processState(script))
                                            .arg(waiting.isEmpty() ? "no signal" : waiting.join(", "))));
        };
        if (!before.isEmpty()) {
            // The supervisor's first line has run: it holds SIGCHLD.
            const QString supervisor = QFileInfo(VIRTUAL_SCREEN).canonicalFilePath();
            QTRY_VERIFY_WITH_TIMEOUT((QFileInfo(QString("/proc/%1/exe").arg(script)).canonicalFilePath() == supervisor
                                      && inMasks(script, SIGCHLD, {"SigBlk"}))
                                         || !run.running(),
                                     60000);
            together(before);
        }
        if (status == 20) {
            static const QRegularExpression started("^started$", QRegularExpression::MultilineOption);
            SignalsRig::readUntil(run.script, run.output, started);
            QVERIFY2(started.match(run.output).hasMatch(), qPrintable("the program did not start: " + run.output));
            const qint64 program = FileEntries::readAll(bin + "/program.pid").trimmed().toLongLong();
            for (int signal : ignored)
                QVERIFY2(inMasks(program, signal, {"SigIgn"}), qPrintable(kSignalNames.value(signal) + " not ignored"));
            if (running.value(0) == SIGSTOP) {
                QVERIFY(::kill(pid_t(program), SIGSTOP) == 0);
                QTRY_VERIFY_WITH_TIMEOUT(processState(program) == 'T', 60000);
                QVERIFY(::kill(pid_t(program), SIGCONT) == 0);
                QTRY_VERIFY_WITH_TIMEOUT(processState(program) != 'T', 60000);
                running.removeFirst();
            }
            if (!running.isEmpty())
                together(running);
            QTRY_VERIFY_WITH_TIMEOUT(logged() == programSaw || !run.running(), 60000);
            QVERIFY2(run.running(), qPrintable("the script ended before its program: " + run.output));
            QCOMPARE(run.script.write("20\n"), qint64(3));
        }
        QVERIFY2(!run.running() || run.script.waitForFinished(60000), "the script did not end");
        run.readToEnd();
        QVERIFY2(run.status() == status, qPrintable(QString("status %1: %2").arg(run.status()).arg(run.output)));
        QCOMPARE(run.script.exitStatus() == QProcess::CrashExit, status > 128);
        QCOMPARE(logged(), programSaw);
        QCOMPARE(FileEntries::entriesBelow(run.home.temporary).join(", "), QString());
        QCOMPARE(screensBelow(run.home.root), QStringList());
    }

    // The program's environment holds what it needs on the run's screen and nothing of another: the screen's DISPLAY,
    // its cookie by an absolute path (also with a relative TMPDIR, for a program that changes its folder), and a
    // session bus address of the run's own where no bus listens, in place of the caller's and of the bus that libdbus
    // would launch for the screen (dbus-launch --autolaunch, which outlives the run); no accessibility bus of the
    // caller's. The program is a shell command that says what it finds.
    void theProgramsEnvironment()
    {
        ScreenRun run;
        QVERIFY(run.home.make());
        run.folder = run.home.root;
        run.variables.insert("TMPDIR", "tmp");
        run.variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + run.home.root + "/callers-bus");
        run.variables.insert("AT_SPI_BUS_ADDRESS", "unix:path=" + run.home.root + "/callers-accessibility-bus");
        const auto ending = qScopeGuard([&] { run.end(); });
        QVERIFY(run.start({"sh", "-c",
                           "cd / && echo \"display: $DISPLAY\" && echo \"cookie: $XAUTHORITY\" && "
                           "test -r \"$XAUTHORITY\" && echo 'cookie read' && echo \"bus: $DBUS_SESSION_BUS_ADDRESS\" "
                           "&& echo \"accessibility bus: ${AT_SPI_BUS_ADDRESS-none}\" && "
                           "bus=${DBUS_SESSION_BUS_ADDRESS#unix:path=} && test ! -e \"$bus\" && echo 'no bus there'"}));
        QVERIFY2(run.script.waitForFinished(60000), "the script did not end");
        run.readToEnd();
        QVERIFY2(run.status() == 0, qPrintable(run.output));
        const QRegularExpressionMatch cookie =
            QRegularExpression("^cookie: (.*)/cookie$", QRegularExpression::MultilineOption).match(run.output);
        QVERIFY2(cookie.hasMatch(), qPrintable(run.output));
        const QString folder = cookie.captured(1);
        QVERIFY2(folder.startsWith(run.home.temporary + "/vlr-screen-"), qPrintable(run.output));
        QVERIFY2(run.output.contains("cookie read\n"), qPrintable(run.output));
        QVERIFY2(run.output.contains("bus: unix:path=" + folder + "/"), qPrintable(run.output));
        QVERIFY2(run.output.contains("accessibility bus: none\n"), qPrintable(run.output));
        QVERIFY2(run.output.contains("no bus there\n"), qPrintable(run.output));
        QCOMPARE(FileEntries::entriesBelow(run.home.temporary).join(", "), QString());
    }

    // Without VLR_VIRTUAL_SCREEN (and BUILD_DIR) the script runs the supervisor of build/ beside its own folder,
    // however it is named: by its path from elsewhere, by a path from the project's folder, by its name from its own
    // folder. The project here is the test's: the script's copy, and the build's supervisor linked into its build/.
    void scriptFindsTheBuildBesideIt_data()
    {
        QTest::addColumn<QString>("folder"); // the working folder, below the test's project
        QTest::addColumn<QString>("named");
        QTest::newRow("by its path from elsewhere") << "elsewhere" << "<project>/scripts/on-virtual-screen.sh";
        QTest::newRow("from the project's folder") << "" << "scripts/on-virtual-screen.sh";
        QTest::newRow("from its own folder") << "scripts" << "on-virtual-screen.sh";
    }
    void scriptFindsTheBuildBesideIt()
    {
        QFETCH(QString, folder);
        QFETCH(QString, named);
        ScreenRun run;
        QVERIFY(run.home.make());
        const QString project = run.home.root + "/project";
        QVERIFY(QDir().mkpath(project + "/scripts") && QDir().mkpath(project + "/build/tools")
                && QDir().mkpath(project + "/elsewhere"));
        QVERIFY(QFile::copy(kScripts + "/on-virtual-screen.sh", project + "/scripts/on-virtual-screen.sh"));
        QVERIFY(QFile::link(VIRTUAL_SCREEN, project + "/build/tools/vlr_virtual_screen"));
        run.folder = project + "/" + folder;
        run.variables.insert("VLR_VIRTUAL_SCREEN", QString());
        run.variables.insert("BUILD_DIR", QString());
        run.scriptPath = named.replace("<project>", project);
        const auto ending = qScopeGuard([&] { run.end(); });
        QVERIFY(run.start({"sh", "-c", "echo \"on $DISPLAY\"; exit 3"}));
        QVERIFY2(run.script.waitForFinished(60000), "the script did not end");
        run.readToEnd();
        QVERIFY2(run.status() == 3, qPrintable(run.output));
        QVERIFY2(QRegularExpression("^on :\\d+$", QRegularExpression::MultilineOption).match(run.output).hasMatch(),
                 qPrintable(run.output));
    }

    // A program whose file carries the note that it holds its signals starts with SIGINT, SIGTERM and SIGHUP
    // blocked, also when it is named through PATH and when the note lies in a note segment aligned to 8 (after a
    // note of another owner); a program without it starts with none blocked. Only the file started is looked at:
    // through env, the program starts with none blocked (as the documentation says).
    void theNoteIsFound_data()
    {
        QTest::addColumn<QStringList>("program"); // "<bin>" is the program's folder argument
        QTest::addColumn<QString>("path"); // first in PATH
        QTest::addColumn<QString>("held");
        const QString holding4 = HOLDING_LOGGER_4;
        QTest::newRow("by its path") << QStringList{holding4, "<bin>"} << "" << "INT TERM HUP";
        QTest::newRow("through PATH") << QStringList{QFileInfo(holding4).fileName(), "<bin>"}
                                      << QFileInfo(holding4).path() << "INT TERM HUP";
        QTest::newRow("in a segment aligned to 8") << QStringList{HOLDING_LOGGER_8, "<bin>"} << "" << "INT TERM HUP";
        QTest::newRow("without the note") << QStringList{SIGNAL_LOGGER, "<bin>"} << "" << "";
        QTest::newRow("through env") << QStringList{"env", holding4, "<bin>"} << "" << "";
    }
    void theNoteIsFound()
    {
        QFETCH(QStringList, program);
        QFETCH(QString, path);
        QFETCH(QString, held);
        ScreenRun run;
        QVERIFY(run.home.make());
        const QString bin = run.home.root + "/bin";
        QVERIFY(QDir().mkpath(bin));
        const auto ending = qScopeGuard([&] { run.end(); });
        QVERIFY(run.start(program.replaceInStrings("<bin>", bin), path));
        static const QRegularExpression started("^started$", QRegularExpression::MultilineOption);
        SignalsRig::readUntil(run.script, run.output, started);
        QVERIFY2(started.match(run.output).hasMatch(), qPrintable("the program did not start: " + run.output));
        QCOMPARE(QString(FileEntries::readAll(bin + "/program.held")).trimmed(), held);
        QCOMPARE(run.script.write("0\n"), qint64(2));
        QVERIFY2(run.script.waitForFinished(60000), "the script did not end");
        QCOMPARE(run.status(), 0);
    }

    // While the program runs, the script waits without looking: it makes no step of its own while the program waits
    // for its input (its count of voluntary context switches stays as it was over a second), and starts no process
    // (the minor faults of the children it has collected stay as they were). Nor does it need any command but the
    // screen (PATH holding Xvfb alone) and the program.
    void scriptWaitsWithoutLooking_data()
    {
        QTest::addColumn<bool>("xvfbAlone");
        QTest::newRow("PATH as it is") << false;
        QTest::newRow("PATH holding Xvfb alone") << true;
    }
    void scriptWaitsWithoutLooking()
    {
        QFETCH(bool, xvfbAlone);
        ScreenRun run;
        QVERIFY(run.home.make());
        const QString bin = run.home.root + "/bin";
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString shell = QStandardPaths::findExecutable("sh");
        QVERIFY(!xvfb.isEmpty() && !shell.isEmpty());
        QVERIFY(QDir().mkpath(bin) && QFile::link(xvfb, bin + "/Xvfb"));
        const auto ending = qScopeGuard([&] { run.end(); });
        QVERIFY(run.start({shell, "-c", "echo started; read -r line; exit 3"}, xvfbAlone ? bin : QString(), nullptr,
                          xvfbAlone));
        static const QRegularExpression started("^started$", QRegularExpression::MultilineOption);
        SignalsRig::readUntil(run.script, run.output, started);
        QVERIFY2(started.match(run.output).hasMatch(), qPrintable("the program did not start: " + run.output));
        const auto script = qint64(run.script.processId());
        // Its voluntary context switches, and the minor faults of its collected children (the 11th field of stat).
        const auto steps = [&] {
            const QList<QByteArray> lines = FileEntries::readAll(QString("/proc/%1/status").arg(script)).split('\n');
            const QByteArray stat = FileEntries::readAll(QString("/proc/%1/stat").arg(script));
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            QByteArray switches;
            for (const QByteArray& line : lines) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    switches = line.mid(24).trimmed();
            }
            return QString("%1 switches, %2 faults").arg(switches, fields.value(8));
        };
        // Waiting, once the program has started (one look: see signalsAsTheKernelGivesThem).
        QVERIFY(QTest::qWaitFor([&] { return processState(script) == 'S'; }, 60000));
        const QString before = steps();
        QTest::qWait(1000);
        QCOMPARE(steps(), before);
        QCOMPARE(run.script.write("\n"), qint64(1));
        QVERIFY2(run.script.waitForFinished(60000), "the script did not end");
        run.readToEnd();
        QVERIFY2(run.status() == 3, qPrintable(run.output));
        QCOMPARE(FileEntries::entriesBelow(run.home.temporary).join(", "), QString());
    }

    // Another installation holding dpkg's lock, or the package lists' lock, makes the set-up wait, saying so once in
    // its own words (whatever the user's language, in which apt would say it) and how long it waits at most (600
    // seconds unless VLR_LOCK_WAIT_SECONDS says otherwise), and go on once the lock is let go. A lock held past the
    // limit makes it give up with a line that names the lock and how long it waited, and a status other than 0: not
    // before the limit, and with no try started later than the limit after the first. The time that passes counts,
    // not the pauses between tries alone: each try of apt may take seconds itself (as under load, here made so with an
    // apt-get that sleeps before it starts), which would otherwise stretch the wait. Each wait counts from its own
    // start: dpkg's after the lists' lock was waited for says no more than the time since that lock was let go.
    // The test's clock starts before the script's own: the script's apt-config (the test's, found first in PATH) waits
    // for the test's word, so that the time before it (the packages looked at one by one, long under load, as one
    // row makes it) is not counted, and the script's clock cannot start before the test's. The fixture leaves the
    // machine's packages and locks as they are: every package counts as installed but xauth, which is, so its
    // installation does nothing but take dpkg's lock; dpkg's folder (with a copy of the machine's record of installed
    // packages), the package lists, apt's caches, logs and the mark of what was installed by hand are private; there
    // are no sources.
    void installWaitsForTheLocks_data()
    {
        QTest::addColumn<QString>("lists"); // the package lists' lock: "free", "let go" once its waiting line is out,
                                            // "let go later" once another try has started after it, "held"
        QTest::addColumn<QString>("dpkg"); // dpkg's lock: "free", "let go" once its waiting line is out, "held"
        QTest::addColumn<QString>("language"); // LANGUAGE, the user's choice of languages for messages; unset when null
        QTest::addColumn<QString>("limit"); // VLR_LOCK_WAIT_SECONDS, unset when null
        QTest::addColumn<int>("seconds"); // the limit as the script takes it
        QTest::addColumn<int>("slowness"); // seconds each apt-get sleeps before it starts
        QTest::addColumn<int>("looking"); // milliseconds each package's look (dpkg-query) takes, as under load
        QTest::addColumn<QStringList>("waiting"); // "<root>" stands for the fixture's folder
        QTest::addColumn<QString>("givingUp"); // "<seconds>" stands for a number
        const QString listsWaiting = "install-deps.sh: waiting for the package lists' lock <root>/state/lists/lock, "
                                     "which another installation holds, up to %1 seconds";
        const QString dpkgWaiting = "install-deps.sh: waiting for dpkg's lock in <root>/dpkg/, which another "
                                    "installation holds, up to %1 seconds";
        QTest::newRow("dpkg's lock") << "free" << "let go" << QString() << QString() << 600 << 0 << 0
                                     << QStringList{dpkgWaiting.arg(600)} << "";
        QTest::newRow("dpkg's lock, a user who reads German")
            << "free" << "let go" << "de" << "7" << 7 << 0 << 0 << QStringList{dpkgWaiting.arg(7)} << "";
        QTest::newRow("package lists' lock") << "let go" << "free" << QString() << QString() << 600 << 0 << 0
                                             << QStringList{listsWaiting.arg(600)} << "";
        QTest::newRow("package lists' lock, a user who reads German")
            << "let go" << "free" << "de" << QString() << 600 << 0 << 0 << QStringList{listsWaiting.arg(600)} << "";
        QTest::newRow("package lists' lock, an empty limit")
            << "let go" << "free" << QString() << "" << 600 << 0 << 0 << QStringList{listsWaiting.arg(600)} << "";
        QTest::newRow("package lists' lock past a limit of 09, slow tries")
            << "held" << "free" << QString() << "09" << 9 << 2 << 0 << QStringList{listsWaiting.arg(9)}
            << "install-deps.sh: gave up waiting for the package lists' lock <root>/state/lists/lock after <seconds> "
               "seconds (the limit, VLR_LOCK_WAIT_SECONDS, is 9): another installation still holds it";
        QTest::newRow("dpkg's lock past the limit, the packages looked at slowly")
            << "free" << "held" << QString() << "8" << 8 << 0 << 250 << QStringList{dpkgWaiting.arg(8)}
            << "install-deps.sh: gave up waiting for dpkg's lock in <root>/dpkg/ after <seconds> seconds (the limit, "
               "VLR_LOCK_WAIT_SECONDS, is 8): another installation still holds it";
        QTest::newRow("dpkg's lock past the limit, slow tries")
            << "free" << "held" << QString() << "9" << 9 << 2 << 0 << QStringList{dpkgWaiting.arg(9)}
            << "install-deps.sh: gave up waiting for dpkg's lock in <root>/dpkg/ after <seconds> seconds (the limit, "
               "VLR_LOCK_WAIT_SECONDS, is 9): another installation still holds it";
        QTest::newRow("package lists' lock a while, then dpkg's past the limit")
            << "let go later" << "held" << QString() << "9" << 9 << 0 << 0
            << QStringList{listsWaiting.arg(9), dpkgWaiting.arg(9)}
            << "install-deps.sh: gave up waiting for dpkg's lock in <root>/dpkg/ after <seconds> seconds (the limit, "
               "VLR_LOCK_WAIT_SECONDS, is 9): another installation still holds it";
    }
    void installWaitsForTheLocks()
    {
        QFETCH(QString, lists);
        QFETCH(QString, dpkg);
        QFETCH(QString, language);
        QFETCH(QString, limit);
        QFETCH(int, seconds);
        QFETCH(int, slowness);
        QFETCH(int, looking);
        QFETCH(QStringList, waiting);
        QFETCH(QString, givingUp);
        if (::geteuid() != 0)
            QSKIP("Only root may run apt-get install");
        QProcess query;
        query.start("dpkg-query", {"-W", "-f=${Status}", "xauth"});
        if (!query.waitForFinished(60000) || query.readAllStandardOutput() != "install ok installed")
            QSKIP("xauth is not installed: its installation would change the machine");

        QTemporaryDir folder(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(folder.isValid());
        const QString root = folder.path();
        for (QString& line : waiting)
            line.replace("<root>", root);
        givingUp.replace("<root>", root);
        QVERIFY(writeAptConfig(root));
        QVERIFY(QFile::copy("/var/lib/dpkg/status", root + "/dpkg/status"));
        QVERIFY(writeCommand(root + "/bin/dpkg-query", QString("#!/bin/sh\n"
                                                               "sleep %1\n"
                                                               "for last; do :; done\n"
                                                               "[ \"$last\" = xauth ] && exit 1\n"
                                                               "printf 'install ok installed'\n")
                                                           .arg(looking / 1000.0)
                                                           .toUtf8()));
        const QString aptConfig = QStandardPaths::findExecutable("apt-config");
        const QString aptGet = QStandardPaths::findExecutable("apt-get");
        QVERIFY(!aptConfig.isEmpty() && !aptGet.isEmpty());
        QVERIFY(writeCommand(root + "/bin/apt-config", "#!/bin/sh\n"
                                                       "echo 'apt-config of the test waits' >&2\n"
                                                       "read -r word\n"
                                                       "exec "
                                                           + QFile::encodeName(aptConfig) + " \"$@\"\n"));
        // Each try says what it is, on the script's output, where the test counts the update's tries.
        QVERIFY(writeCommand(root + "/bin/apt-get", QString("#!/bin/sh\n"
                                                            "echo \"apt-get of the test: $*\"\n"
                                                            "sleep %1\n"
                                                            "exec %2 \"$@\"\n")
                                                        .arg(slowness)
                                                        .arg(aptGet)
                                                        .toUtf8()));
        QVERIFY(DesignWriter::writeFile(root + "/state/lists/lock", ""));
        QVERIFY(DesignWriter::writeFile(root + "/dpkg/lock-frontend", ""));
        HeldLock listsLock(root + "/state/lists/lock");
        HeldLock dpkgLock(root + "/dpkg/lock-frontend");
        if (lists == "free")
            listsLock.release();
        if (dpkg == "free")
            dpkgLock.release();
        QVERIFY(listsLock.held() == (lists != "free") && dpkgLock.held() == (dpkg != "free"));

        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", root + "/bin:" + environment.value("PATH"));
        environment.insert("APT_CONFIG", root + "/apt.conf");
        environment.remove("VLR_LOCK_WAIT_SECONDS");
        if (!limit.isNull())
            environment.insert("VLR_LOCK_WAIT_SECONDS", limit);
        environment.remove("LANGUAGE");
        if (!language.isNull())
            environment.insert("LANGUAGE", language);
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {kScripts + "/install-deps.sh"});
        QVERIFY2(script.waitForStarted(60000), qPrintable(script.errorString()));
        const auto ending = qScopeGuard([&] {
            if (script.state() != QProcess::NotRunning) {
                script.kill();
                script.waitForFinished(60000);
            }
        });
        QString output;
        const auto readUntil = [&](const QRegularExpression& pattern) {
            return SignalsRig::readUntil(script, output, pattern).hasMatch();
        };
        QVERIFY2(readUntil(QRegularExpression("apt-config of the test waits")), qPrintable(output));
        // What the script says it waited is never more than the time since this clock started.
        QElapsedTimer clock;
        clock.start();
        QString anchor = "apt-config went on";
        QCOMPARE(script.write("\n"), qint64(1));
        const QString listsWaiting = QRegularExpression::escape(waiting.first());
        if (lists == "let go") {
            QVERIFY2(readUntil(QRegularExpression(listsWaiting)), qPrintable(output));
            listsLock.release();
        } else if (lists == "let go later") {
            // One try more, not two: on a busy machine a try of apt takes seconds, and a second one may come only
            // after the limit, when the script has given up.
            const QRegularExpression anotherTry(listsWaiting + "[\\s\\S]*apt-get of the test: update");
            QVERIFY2(readUntil(anotherTry), qPrintable(output));
            clock.restart();
            anchor = "the package lists' lock was let go";
            listsLock.release();
        }
        if (dpkg == "let go") {
            QVERIFY2(readUntil(QRegularExpression(QRegularExpression::escape(waiting.last()))), qPrintable(output));
            dpkgLock.release();
        }
        // A script that waits on past four times its limit is taken for one that waits without end. The tries of the
        // lock held past the limit are timed as they start.
        const bool givesUp = !givingUp.isEmpty();
        const QString heldTry = dpkg == "held" ? "apt-get of the test: -o DPkg::Lock::Timeout=0 install"
                                               : "apt-get of the test: update";
        QList<qint64> tries;
        const auto timeTries = [&] {
            const qsizetype from = output.size();
            output += QString::fromLocal8Bit(script.readAll());
            for (qsizetype at = output.indexOf(heldTry, from); at >= 0; at = output.indexOf(heldTry, at + 1))
                tries << clock.elapsed();
        };
        const qint64 patience = givesUp ? qMax<qint64>(0, 4 * seconds * 1000 - clock.elapsed()) : 120000;
        while (script.state() != QProcess::NotRunning && clock.elapsed() < patience) {
            script.waitForReadyRead(50);
            timeTries();
        }
        const bool ended = script.state() == QProcess::NotRunning || script.waitForFinished(0);
        const qint64 took = clock.elapsed();
        timeTries();
        QVERIFY2(ended, qPrintable(QString("still waiting %1 ms after %2: %3").arg(took).arg(anchor, output)));
        for (const QString& line : waiting)
            QVERIFY2(output.count(line) == 1, qPrintable("\"" + line + "\" not said once: " + output));
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        if (!givesUp) {
            QVERIFY2(script.exitCode() == 0, qPrintable(output));
            return;
        }
        QVERIFY2(script.exitCode() != 0, qPrintable(output));
        QStringList parts = givingUp.split("<seconds>");
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpressionMatch line = QRegularExpression(parts.join("(\\d+)")).match(output);
        QVERIFY2(line.hasMatch(), qPrintable("No \"" + givingUp + "\" in: " + output));
        const int said = line.captured(1).toInt();
        QVERIFY2(said >= seconds && said < 2 * seconds,
                 qPrintable(QString("the script says it waited %1 s with a limit of %2 s").arg(said).arg(seconds)));
        QVERIFY2(said * 1000 <= took,
                 qPrintable(QString("the script says it waited %1 s, %2 ms after %3").arg(said).arg(took).arg(anchor)));
        QVERIFY2(took >= seconds * 1000, qPrintable(QString("gave up %1 ms after %2, before its limit of %3 s")
                                                        .arg(took)
                                                        .arg(anchor)
                                                        .arg(seconds)));
        // The last try starts before the limit has passed since the first (the script gives up after the first try
        // that ends past it): a wait that counted the pauses between tries alone would start it later by every try's
        // own length (two seconds and more in the slow rows). The time the tries take and the script's steps before
        // its wait are the machine's: under load they run to seconds, so they are not counted.
        QVERIFY2(tries.size() >= 2,
                 qPrintable(QString("%1 tries of the held lock seen: %2").arg(tries.size()).arg(output)));
        const qint64 between = tries.last() - tries.first();
        QVERIFY2(between < seconds * 1000 + 3000,
                 qPrintable(QString("the last try started %1 ms after the first, with a limit of %2 s")
                                .arg(between)
                                .arg(seconds)));
    }

    // The limit is a whole number of seconds from 0 to 86400 (a day), read in decimal whatever the count of its
    // leading zeros ("09" is nine, "086400" a day); an empty one is the default, 600. The limit taken is the one the
    // script says it waits for dpkg's lock, which its first try is refused (apt itself is told not to wait), and
    // with 0 it gives up at once, after that try. Anything else is refused, before anything is looked at, with a line
    // that names the variable and the value, and the status 2.
    void installTakesAWholeLimit_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("seconds"); // as the script takes it; -1 when refused
        QTest::newRow("empty: the default") << "" << 600;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("09") << "09" << 9;
        QTest::newRow("86400, a day") << "86400" << 86400;
        QTest::newRow("086400, a day with a leading zero") << "086400" << 86400;
        QTest::newRow("000000, six zeros") << "000000" << 0;
        QTest::newRow("nine after 22 zeros") << "00000000000000000000009" << 9;
        QTest::newRow("86401") << "86401" << -1;
        QTest::newRow("0086401") << "0086401" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("ten") << "ten" << -1;
        QTest::newRow("2.5") << "2.5" << -1;
        QTest::newRow("a space after") << "8 " << -1;
        QTest::newRow("21 digits") << "100000000000000000000" << -1;
    }
    void installTakesAWholeLimit()
    {
        QFETCH(QString, limit);
        QFETCH(int, seconds);
        QTemporaryDir folder(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(folder.isValid());
        const InstallRun run = runInstall(folder.path(), {}, limit, "xauth", true);
        if (seconds < 0) {
            QCOMPARE(run.output, "install-deps.sh: VLR_LOCK_WAIT_SECONDS must be a whole number of seconds from 0 to "
                                 "86400, not \"" + limit + "\"\n");
            QCOMPARE(run.status, 2);
            return;
        }
        const QString install = "apt-get -o DPkg::Lock::Timeout=0 install -y -q --no-install-recommends xauth\n";
        const QString lock = folder.path() + "/dpkg/";
        if (seconds > 0) {
            QCOMPARE(run.output, "apt-get update -q\n" + install + "install-deps.sh: waiting for dpkg's lock in " + lock
                                     + ", which another installation holds, up to " + QString::number(seconds)
                                     + " seconds\n" + install);
            QCOMPARE(run.status, 0);
            return;
        }
        // What it waited, in whole seconds, is 0 unless the try itself took a second, as it may under load.
        QStringList parts{"apt-get update -q\n" + install + "E: Could not get lock " + lock
                              + "lock-frontend. It is held by process 1 (apt-get)\n"
                                "install-deps.sh: gave up waiting for dpkg's lock in " + lock + " after ",
                          " seconds (the limit, VLR_LOCK_WAIT_SECONDS, is 0): another installation still holds it\n"};
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpression givingUp(QRegularExpression::anchoredPattern(parts.join("\\d+")));
        QVERIFY2(givingUp.match(run.output).hasMatch(), qPrintable(run.output));
        QCOMPARE(run.status, 1);
    }

    // What is installed follows what it is for: "run", what building and running the application and the programs
    // of tools/ need, with nothing that only the tests and checks use (window managers, xdotool, xauth, ip, clang);
    // "test", as when nothing is said, that and what the tests need. Anything else is refused, before anything is
    // looked at, with a line that names it, and the status 2. On a machine where nothing counts as installed, apt
    // (the test's) is asked for what the script installs.
    void installTakesWhatItsUseNeeds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("asked"); // among the packages asked for
        QTest::addColumn<QStringList>("notAsked");
        QTest::addColumn<QString>("refusal"); // the script's line when it refuses, else empty
        const QStringList running{"build-essential", "cmake",  "ninja-build",      "python3",     "qt6-base-dev",
                                  "qt6-declarative-dev",       "libxcb1-dev",      "qml6-module-qtquick-controls",
                                  "xvfb",           "fonts-dejavu-core",           "fonts-urw-base35", "iputils-ping"};
        const QStringList testing{"xdotool", "openbox",  "fluxbox",  "icewm",     "xfwm4",
                                  "xfconf",  "dbus-daemon", "xauth", "iproute2", "clang",
                                  "libclang-rt-14-dev", "llvm-14"};
        QTest::newRow("run") << QStringList{"run"} << running << testing << "";
        QTest::newRow("test") << QStringList{"test"} << running + testing << QStringList() << "";
        QTest::newRow("nothing said: test") << QStringList() << running + testing << QStringList() << "";
        QTest::newRow("another use") << QStringList{"all"} << QStringList() << QStringList()
                                     << "install-deps.sh: installs what \"run\" or \"test\" (the default) needs, not "
                                        "\"all\"";
        QTest::newRow("two uses") << QStringList{"run", "test"} << QStringList() << QStringList()
                                  << "install-deps.sh: installs what \"run\" or \"test\" (the default) needs, not "
                                     "\"run test\"";
    }
    void installTakesWhatItsUseNeeds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, notAsked);
        QFETCH(QString, refusal);
        QTemporaryDir folder(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(folder.isValid());
        const InstallRun run = runInstall(folder.path(), arguments, "0", "*", false);
        if (!refusal.isEmpty()) {
            QCOMPARE(run.output, refusal + "\n");
            QCOMPARE(run.status, 2);
            return;
        }
        QCOMPARE(run.status, 0);
        const QString install = "apt-get -o DPkg::Lock::Timeout=0 install -y -q --no-install-recommends ";
        const QStringList lines = run.output.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2 && lines.first() == "apt-get update -q" && lines.last().startsWith(install),
                 qPrintable(run.output));
        const QStringList packages = lines.last().mid(install.size()).split(' ');
        for (const QString& package : asked)
            QVERIFY2(packages.contains(package), qPrintable(package + " not asked for: " + run.output));
        for (const QString& package : notAsked)
            QVERIFY2(!packages.contains(package), qPrintable(package + " asked for: " + run.output));
    }
};

VLR_TEST_MAIN(TestScripts)
#include "tst_scripts.moc"
