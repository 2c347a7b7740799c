// The supervision behind scripts/on-virtual-screen.sh, which becomes this program:
//   vlr_virtual_screen PROGRAM [ARGUMENTS...]
// runs PROGRAM on a virtual screen (Xvfb) of its own and ends with its exit status. Its folder (vlr-screen-XXXXXX in
// $TMPDIR, else /tmp, mode 700) holds the screen's cookie (mode 600, for any display number, so that Xvfb may take
// the first free number itself) and the screen's log; the screen goes after the program, then the folder.
//
// Every signal it answers is blocked from its first line on and read from a signalfd, in the one poll() that also
// waits for what comes next (the screen's number, the screen's or the program's end), so that each signal is
// taken as it comes and nothing is looked at in slices. Those that its caller left ignored (SIGHUP under nohup,
// SIGINT and SIGQUIT of a command started with & by a script) it leaves ignored, for the program too:
// - SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM sent to it before the program has started end it,
//   without starting the program, by that signal (once the folder is gone), as a shell expects of a job that a signal
//   ended; of several that wait together the kernel gives the lowest number first. Once the program's process is made,
//   each one it takes is passed on to the program, once. Two of one kind that wait together are one (standard
//   signals are not counted). A hang-up that a shell passes on to its job while the job holds the terminal (the
//   session's leader, or any shell once the terminal has hung up) is not passed on: the kernel gives the job's group
//   its own when the session's leader goes, and one closed terminal is one request to end. When this program leads
//   the session itself (ssh -t, xterm -e), the kernel's hang-up comes to it alone, and is passed on, as is one that
//   another process sends it (a terminal window sends its own as it closes, and the kernel's may merge into it).
// - Once the program has ended, signals change nothing: what the program left running (children it forked or
//   daemonised, which come to this program as their subreaper) gets SIGTERM, then SIGKILL when it has not ended within
//   ten seconds; then the screen goes the same way, then the folder. It ends as the program ended: with its exit
//   status, or by the signal that ended it (without a core file of its own).
// - The program runs in a process group of its own. When this program is a shell's job (its process group's leader:
//   run-app.sh, or the script typed at a prompt), the program's group is made the terminal's foreground group when
//   this program's group is: the terminal's Ctrl-C, Ctrl-\ and Ctrl-Z reach the program alone, and it may read and
//   write the terminal. When the terminal stops it (Ctrl-Z, or a read or a write with tostop from the background),
//   this program stops its own process group with the same signal, as a shell expects of a job; whenever it is
//   continued it hands the terminal to the program (when its group holds it) and continues the program's group. A
//   program that reads or writes from the background while this program's group holds the terminal (fg after bg) is
//   given the terminal, and a Ctrl-Z that reaches this program then is passed on to the program's group.
// - Started in its caller's process group (a test that ctest runs, a command of a script), this program is one step
//   of its caller's job and leaves the terminal and its keys to that job: handed to the program, they would leave
//   ctest in the background, deaf to Ctrl-C and stopped by its own output with tostop. The keys' signals reach this
//   program with the rest of the job and are passed on to the program once; a Ctrl-Z stops the program, then this
//   program alone. The program starts with SIGTTIN and SIGTTOU ignored: it never waits for a terminal that nobody
//   gives it (a read fails, a write goes through).
// - The program gets the screen's DISPLAY and XAUTHORITY, and a session bus address in the folder where no bus
//   listens: no session bus outside the run (a desktop's, or one that libdbus would launch for the screen) is its.
// - A program whose file carries the note "holds its signals" (the application does: kHoldsSignalsNote) is started
//   with SIGINT, SIGTERM and SIGHUP blocked, which it unblocks once it catches them: one that comes as it starts
//   (while the dynamic loader still loads it) waits for its handler rather than ending it. Only the file started is
//   looked at: through env, a wrapper script, valgrind or gdb the program starts without them blocked.
// Statuses of its own: 1 when it cannot make its folder or its screen does not start, 2 for a call without a
// program, 126 or 127 (with the reason) for a program that cannot be run or is not there.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <ftw.h>
#include <link.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The command users call; every message is said in its name.
constexpr const char* kName = "on-virtual-screen.sh";
// Passed on to the program once it runs; before, the first one ends this program.
constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
// What a program that holds its signals catches itself: started with these blocked.
constexpr int kHeldByTheProgram[] = {SIGINT, SIGTERM, SIGHUP};
// The ELF note a program carries when it holds its signals: owner "VLR", type 1, no description.
constexpr char kNoteOwner[] = "VLR";
constexpr unsigned kHoldsSignalsNote = 1;
// How long the screen has to give its number; how long the screen, and what the program left running, have to end
// after SIGTERM.
constexpr int kScreenStartMs = 30000;
constexpr int kEndMs = 10000;

int pidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSignal(int pidfd, int signal) { return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

long long nowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

void say(const std::string& line)
{
    const std::string text = std::string(kName) + ": " + line + "\n";
    writeAll(STDERR_FILENO, text.data(), text.size());
}

// Whether the executable file at path carries the note that it holds its signals itself.
bool holdsItsSignals(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    ElfW(Ehdr) header {};
    if (::pread(fd, &header, sizeof header, 0) == ssize_t(sizeof header)
        && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
        && header.e_ident[EI_CLASS] == (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32)
        && header.e_phentsize == sizeof(ElfW(Phdr))) {
        for (unsigned i = 0; i < header.e_phnum && !found; ++i) {
            ElfW(Phdr) segment {};
            if (::pread(fd, &segment, sizeof segment, off_t(header.e_phoff + i * sizeof segment))
                    != ssize_t(sizeof segment)
                || segment.p_type != PT_NOTE || segment.p_filesz > 65536)
                continue;
            std::vector<char> notes(segment.p_filesz);
            if (::pread(fd, notes.data(), notes.size(), off_t(segment.p_offset)) != ssize_t(notes.size()))
                continue;
            // The description, and the next note, begin at the segment's alignment (counted from the segment's
            // start): in a segment aligned to 8 the 12-byte header and a 4-byte name take 16 bytes, not 20.
            const size_t align = segment.p_align == 8 ? 8 : 4;
            const auto padded = [align](size_t size) { return (size + align - 1) / align * align; };
            for (size_t at = 0; at + sizeof(ElfW(Nhdr)) <= notes.size();) {
                ElfW(Nhdr) note {};
                std::memcpy(&note, notes.data() + at, sizeof note);
                const size_t name = at + sizeof note;
                if (note.n_namesz == sizeof kNoteOwner && name + sizeof kNoteOwner <= notes.size()
                    && std::memcmp(notes.data() + name, kNoteOwner, sizeof kNoteOwner) == 0
                    && note.n_type == kHoldsSignalsNote)
                    found = true;
                at = padded(padded(name + note.n_namesz) + note.n_descsz);
            }
        }
    }
    ::close(fd);
    return found;
}

// The file execvp() would run for command: as given when it names a path, else the first executable of PATH.
std::string resolved(const std::string& command)
{
    if (command.find('/') != std::string::npos)
        return command;
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "/usr/local/bin:/bin:/usr/bin";
    for (size_t start = 0; start <= entries.size();) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        const std::string folder = end > start ? entries.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + command;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// The process numbers of this program's children, as the kernel lists them (zombies too).
std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    const std::string path = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    char buffer[4096];
    for (ssize_t read = 0; fd >= 0 && (read = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(read));
    if (fd >= 0)
        ::close(fd);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(' ', at);
        const std::string number = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!number.empty())
            found.push_back(pid_t(std::atol(number.c_str())));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

class Supervisor
{
public:
    int run(int argc, char* argv[]);
    // The signal the program ended by, or the one that ended the start: this program ends by it too; 0 for none.
    int endingSignal() const { return m_endingSignal; }

private:
    // Each returns the status this program ends with, or -1 to go on.
    int makeFolder();
    int writeCookie();
    int startScreen();
    int waitForTheScreen();
    int startProgram(char* argv[]);
    int waitForTheProgram();

    // The first signal of kPassedOn waiting in the signalfd, 0 when none; others it holds are taken on the way.
    int takeSignal();
    // Notes signal as the one this program ends by (once it has cleaned up); the status a shell reports for it.
    int endedBy(int signal);
    bool passedOn(int signal) const;
    // Whether the program's group is the terminal's foreground group (as it was when the terminal hung up).
    bool programHoldsTerminal();
    // Whether the hang-up sent to this program (by the session's leader, an interactive shell that passes its own on
    // to its jobs, or by another shell once the terminal has hung up) reaches the job from the kernel too: when this
    // program does not lead the session and the job (the program's group, or this program's, which passes it on)
    // holds the terminal, the kernel gives that group its own hang-up once the session's leader goes. One closed
    // terminal is then one hang-up for the program.
    bool hangUpComesFromTheKernel(const signalfd_siginfo& info);
    // When the program has been stopped by its terminal: this program stops as its job, then lets it go on.
    void relayStop(int stopSignal);
    // Once this program goes on (continued, or never stopped): the terminal to the program when this program's group
    // holds it, and the program's group continued.
    void goOn();
    // Gives the terminal to group when it is this program's group's or the program's now.
    void giveTerminal(pid_t to, pid_t from);
    // Takes the status of the children that have ended, but the screen's and the program's, whose pidfds do.
    void reapOthers();
    // Ends what the program left running: SIGTERM, SIGKILL to what is left after kEndMs.
    void endLeftovers();
    // Ends the screen, removes the folder; status back.
    int leave(int status);
    std::string screenLog() const;

    sigset_t m_original {};
    sigset_t m_answered {};
    int m_signals = -1;
    std::string m_folder;
    int m_displayRead = -1;
    pid_t m_screen = -1;
    int m_screenFd = -1;
    std::string m_display;
    int m_terminal = -1;
    // Whether this program is its caller's job (its process group's leader): only then may the program hold the
    // terminal.
    bool m_job = false;
    pid_t m_program = -1;
    int m_programFd = -1;
    // Whether the program's group was made the terminal's foreground group and has not been given it back; whether
    // the program's group or this program's held it when it was last looked at.
    bool m_programHoldsTerminal = false;
    bool m_jobHoldsTerminal = false;
    int m_endingSignal = 0;
};

int Supervisor::run(int argc, char* argv[])
{
    // Before anything else: no signal may end this program between two steps, nor go unanswered. One that the caller
    // left ignored stays so: nobody meant it to reach the program.
    sigemptyset(&m_answered);
    for (int signal : kPassedOn) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_IGN)
            sigaddset(&m_answered, signal);
    }
    sigaddset(&m_answered, SIGCHLD);
    sigset_t blocked = m_answered;
    // SIGTTOU: giving the terminal back from the background; SIGPIPE: a closed standard error only loses the line.
    sigaddset(&blocked, SIGTTOU);
    sigaddset(&blocked, SIGPIPE);
    ::sigprocmask(SIG_BLOCK, &blocked, &m_original);
    m_signals = ::signalfd(-1, &m_answered, SFD_CLOEXEC | SFD_NONBLOCK);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", kName);
        return 2;
    }
    if (m_signals < 0) {
        say(std::string("no signalfd: ") + std::strerror(errno));
        return 1;
    }
    // What the program forks or daemonises comes here when its parent goes, so that it ends with the run.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (auto step : {&Supervisor::makeFolder, &Supervisor::writeCookie, &Supervisor::startScreen,
                      &Supervisor::waitForTheScreen}) {
        const int status = (this->*step)();
        if (status >= 0)
            return leave(status);
    }
    const int status = startProgram(argv + 1);
    return leave(status >= 0 ? status : waitForTheProgram());
}

bool Supervisor::passedOn(int signal) const
{
    return signal != SIGCHLD && signal != SIGCONT && signal != SIGTSTP && sigismember(&m_answered, signal) == 1;
}

int Supervisor::takeSignal()
{
    signalfd_siginfo info {};
    while (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
        if (passedOn(int(info.ssi_signo)))
            return int(info.ssi_signo);
    }
    return 0;
}

int Supervisor::endedBy(int signal)
{
    m_endingSignal = signal;
    return 128 + signal;
}

int Supervisor::makeFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string name = std::string(temporary && *temporary ? temporary : "/tmp") + "/vlr-screen-XXXXXX";
    // Absolute: the program, which may change its folder, finds its cookie by this path.
    if (name.front() != '/') {
        std::string folder(4096, '\0');
        if (!::getcwd(folder.data(), folder.size())) {
            say("cannot make a folder in " + std::string(temporary) + ": " + std::strerror(errno));
            return 1;
        }
        name = folder.c_str() + ("/" + name);
    }
    if (!::mkdtemp(name.data())) {
        say("cannot make a folder: " + name + ": " + std::strerror(errno));
        return 1;
    }
    m_folder = name;
    return -1;
}

// The cookie file in Xauthority's format: family (FamilyWild, for any address and number), then the address, the
// display number, the name and the data, each a big-endian 16-bit length and its bytes.
int Supervisor::writeCookie()
{
    unsigned char secret[16];
    for (size_t got = 0; got < sizeof secret;) {
        const ssize_t read = ::getrandom(secret + got, sizeof secret - got, 0);
        if (read < 0 && errno != EINTR) {
            say(std::string("no random bytes for the cookie: ") + std::strerror(errno));
            return 1;
        }
        got += read > 0 ? size_t(read) : 0;
    }
    std::string record;
    const auto field = [&record](const void* data, size_t size) {
        record += char(size >> 8);
        record += char(size & 0xff);
        record.append(static_cast<const char*>(data), size);
    };
    record += "\xff\xff";
    field("", 0);
    field("", 0);
    field("MIT-MAGIC-COOKIE-1", 18);
    field(secret, sizeof secret);
    const std::string path = m_folder + "/cookie";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && writeAll(fd, record.data(), record.size());
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        say("cannot write the cookie " + path + ": " + std::strerror(error));
        return 1;
    }
    return -1;
}

// Xvfb in a session of its own (no terminal's signal reaches it), its output in the folder's log, the display
// number it takes written to a pipe once it accepts clients.
int Supervisor::startScreen()
{
    if (const int signal = takeSignal())
        return endedBy(signal);
    int display[2];
    const std::string log = m_folder + "/screen.log";
    const std::string cookie = m_folder + "/cookie";
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0 || ::pipe2(display, O_CLOEXEC) != 0) {
        say("cannot start Xvfb: " + std::string(std::strerror(errno)));
        if (logFd >= 0)
            ::close(logFd);
        return 1;
    }
    const char* arguments[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-auth", cookie.c_str(), nullptr};
    m_screen = ::fork();
    if (m_screen == 0) {
        ::setsid();
        // Out of the way of 0 to 3 first, so that no dup2() below overwrites another.
        const int out = ::fcntl(logFd, F_DUPFD_CLOEXEC, 10);
        const int number = ::fcntl(display[1], F_DUPFD_CLOEXEC, 10);
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || number < 0 || nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(out, 1) < 0
            || ::dup2(out, 2) < 0 || ::dup2(number, 3) < 0)
            ::_exit(127);
        ::close_range(4, ~0U, 0);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp("Xvfb", const_cast<char* const*>(arguments));
        const std::string failed = std::string("Xvfb: ") + std::strerror(errno) + "\n";
        writeAll(2, failed.data(), failed.size());
        ::_exit(127);
    }
    const int error = errno;
    ::close(logFd);
    ::close(display[1]);
    m_displayRead = display[0];
    if (m_screen < 0) {
        say(std::string("cannot start Xvfb: ") + std::strerror(error));
        return 1;
    }
    m_screenFd = pidfdOpen(m_screen);
    if (m_screenFd < 0) {
        say(std::string("cannot watch Xvfb: ") + std::strerror(errno));
        return 1;
    }
    return -1;
}

std::string Supervisor::screenLog() const
{
    std::string text;
    const int fd = ::open((m_folder + "/screen.log").c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t read = 0; fd >= 0 && (read = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(read));
    if (fd >= 0)
        ::close(fd);
    return text;
}

int Supervisor::waitForTheScreen()
{
    const long long deadline = nowMs() + kScreenStartMs;
    std::string line;
    for (;;) {
        pollfd waited[] = {{m_signals, POLLIN, 0}, {m_displayRead, POLLIN, 0}, {m_screenFd, POLLIN, 0}};
        const long long left = deadline - nowMs();
        const int ready = left > 0 ? ::poll(waited, 3, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (const int signal = takeSignal())
            return endedBy(signal);
        bool ended = ready <= 0;
        if (ready > 0 && waited[1].revents != 0) {
            char buffer[64];
            const ssize_t read = ::read(m_displayRead, buffer, sizeof buffer);
            if (read > 0)
                line.append(buffer, size_t(read));
            ended = read == 0 || line.size() > 32;
            const size_t end = line.find('\n');
            if (end != std::string::npos) {
                const std::string number = line.substr(0, end);
                if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
                    m_display = ":" + number;
                    ::close(m_displayRead);
                    m_displayRead = -1;
                    return -1;
                }
                ended = true;
            }
        }
        if (ready > 0 && waited[2].revents != 0)
            ended = true;
        if (ended) {
            say("Xvfb did not start:");
            const std::string log = screenLog();
            writeAll(STDERR_FILENO, log.data(), log.size());
            return 1;
        }
    }
}

int Supervisor::startProgram(char* argv[])
{
    // The program's environment: this one with the screen's DISPLAY and XAUTHORITY, and a session bus of the run's
    // own, which is none: libdbus would otherwise launch one for the screen (dbus-launch --autolaunch) that outlives
    // the run and writes below the home, and Qt's accessibility bridge would wait on it.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "XAUTHORITY" && name != "DBUS_SESSION_BUS_ADDRESS"
            && name != "AT_SPI_BUS_ADDRESS")
            variables.push_back(entry);
    }
    variables.push_back("DISPLAY=" + m_display);
    variables.push_back("XAUTHORITY=" + m_folder + "/cookie");
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_folder + "/no-bus");
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    sigset_t mask = m_original;
    if (holdsItsSignals(resolved(argv[0]))) {
        for (int signal : kHeldByTheProgram)
            sigaddset(&mask, signal);
    }
    // A shell makes each job a process group of its own, led by its first process: a program started in its caller's
    // group (ctest's test, a command of a script) is one step of the caller's job, whose terminal and keys are not
    // this program's to hand on.
    m_job = ::getpgrp() == ::getpid();
    m_terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool foreground = m_job && m_terminal >= 0 && ::tcgetpgrp(m_terminal) == ::getpgrp();
    const std::string notRun = std::string(kName) + ": " + argv[0] + ": ";
    // From here on the terminal's stops and continues are this program's to relay, unless its caller ignores them.
    sigset_t jobControl;
    sigemptyset(&jobControl);
    sigaddset(&jobControl, SIGCONT);
    struct sigaction stop {};
    if (::sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN)
        sigaddset(&jobControl, SIGTSTP);
    int execution[2];
    if (::pipe2(execution, O_CLOEXEC) != 0) {
        say(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
        return 1;
    }
    ::sigprocmask(SIG_BLOCK, &jobControl, nullptr);
    sigorset(&m_answered, &m_answered, &jobControl);
    ::signalfd(m_signals, &m_answered, SFD_CLOEXEC | SFD_NONBLOCK);
    // The last moment before the program's process is made: a signal until here ends the start.
    if (const int signal = takeSignal()) {
        ::close(execution[0]);
        ::close(execution[1]);
        return endedBy(signal);
    }
    m_program = ::fork();
    if (m_program == 0) {
        // As the parent does too, so that the group and the terminal are the program's before either goes on.
        ::setpgid(0, 0);
        if (foreground)
            ::tcsetpgrp(m_terminal, ::getpid());
        // The dispositions are this program's as it was started (it sets none), which exec keeps or resets. Beside
        // its caller's job the program never holds the terminal: a read fails rather than stop it for a terminal that
        // nobody will give it, and a write goes through, as its caller's own would.
        if (!m_job) {
            ::signal(SIGTTIN, SIG_IGN);
            ::signal(SIGTTOU, SIG_IGN);
        }
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
        ::execvpe(argv[0], argv, environment.data());
        const int error = errno;
        const std::string failed = notRun + std::strerror(error) + "\n";
        writeAll(STDERR_FILENO, failed.data(), failed.size());
        writeAll(execution[1], reinterpret_cast<const char*>(&error), sizeof error);
        ::_exit(error == ENOENT ? 127 : 126);
    }
    const int error = errno;
    ::close(execution[1]);
    if (m_program < 0) {
        ::close(execution[0]);
        say(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
        return 1;
    }
    ::setpgid(m_program, m_program);
    if (foreground) {
        ::tcsetpgrp(m_terminal, m_program);
        m_programHoldsTerminal = m_jobHoldsTerminal = true;
    }
    m_programFd = pidfdOpen(m_program);
    if (m_programFd < 0) {
        ::close(execution[0]);
        say(std::string("cannot watch the program: ") + std::strerror(errno));
        ::kill(m_program, SIGKILL);
        ::waitpid(m_program, nullptr, 0);
        return 1;
    }
    // The pipe closes at the exec; the line is said only for a program that runs.
    int failed = 0;
    ssize_t read = 0;
    while ((read = ::read(execution[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    ::close(execution[0]);
    if (read == 0)
        say(std::string(argv[0]) + " runs on the virtual screen " + m_display);
    return -1;
}

bool Supervisor::programHoldsTerminal()
{
    if (m_terminal >= 0) {
        const pid_t foreground = ::tcgetpgrp(m_terminal);
        // A hung-up terminal has no foreground group any more: it is as it was when the terminal hung up.
        if (foreground > 0) {
            m_programHoldsTerminal = foreground == m_program;
            m_jobHoldsTerminal = foreground == m_program || foreground == ::getpgrp();
        }
    }
    return m_programHoldsTerminal;
}

bool Supervisor::hangUpComesFromTheKernel(const signalfd_siginfo& info)
{
    if (info.ssi_code != SI_USER || m_terminal < 0 || ::getsid(0) == ::getpid())
        return false;
    programHoldsTerminal();
    if (!m_jobHoldsTerminal)
        return false;
    pollfd terminal = {m_terminal, POLLIN, 0};
    const bool hungUp = ::poll(&terminal, 1, 0) == 1 && (terminal.revents & POLLHUP) != 0;
    return pid_t(info.ssi_pid) == ::getsid(0) || hungUp;
}

int Supervisor::waitForTheProgram()
{
    for (;;) {
        pollfd waited[] = {{m_programFd, POLLIN, 0}, {m_signals, POLLIN, 0}};
        if (::poll(waited, 2, -1) < 0)
            continue; // EINTR: a stop and continue of this program
        if (waited[0].revents != 0) {
            siginfo_t ended {};
            while (::waitid(P_PIDFD, id_t(m_programFd), &ended, WEXITED) != 0 && errno == EINTR) {
            }
            return ended.si_code == CLD_EXITED ? ended.si_status : endedBy(ended.si_status);
        }
        signalfd_siginfo info {};
        while (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
            const int signal = int(info.ssi_signo);
            if (signal == SIGCHLD) {
                siginfo_t stopped {};
                if (::waitid(P_PIDFD, id_t(m_programFd), &stopped, WSTOPPED | WNOHANG) == 0
                    && stopped.si_code == CLD_STOPPED)
                    relayStop(stopped.si_status);
                reapOthers();
            } else if (signal == SIGCONT) {
                goOn();
            } else if (signal == SIGTSTP) {
                // The terminal's Ctrl-Z while this program's group holds it: the program's stop, relayed as ever.
                ::kill(-m_program, SIGTSTP);
            } else if (!(signal == SIGHUP && hangUpComesFromTheKernel(info))) {
                pidfdSignal(m_programFd, signal);
            }
        }
    }
}

void Supervisor::giveTerminal(pid_t to, pid_t from)
{
    if (m_terminal >= 0 && ::tcgetpgrp(m_terminal) == from)
        ::tcsetpgrp(m_terminal, to);
}

void Supervisor::goOn()
{
    if (m_job && m_terminal >= 0 && ::tcgetpgrp(m_terminal) == ::getpgrp())
        ::tcsetpgrp(m_terminal, m_program);
    programHoldsTerminal();
    ::kill(-m_program, SIGCONT);
}

void Supervisor::relayStop(int stopSignal)
{
    if (m_terminal < 0 || (stopSignal != SIGTSTP && stopSignal != SIGTTIN && stopSignal != SIGTTOU))
        return; // stopped by another process (SIGSTOP): it waits for that one's SIGCONT
    if (!m_job && stopSignal != SIGTSTP)
        return; // a program that took back SIGTTIN or SIGTTOU: no stop of its caller's job would give it the terminal
    // The shell gave the terminal to this program's group while the program ran in the background (fg after bg):
    // the program's read or write was meant for the terminal it now has.
    if (stopSignal != SIGTSTP && ::tcgetpgrp(m_terminal) == ::getpgrp()) {
        goOn();
        return;
    }
    if (programHoldsTerminal()) {
        giveTerminal(::getpgrp(), m_program);
        m_programHoldsTerminal = false;
    }
    // Stopped here until continued (fg, bg), or not at all in an orphaned process group, which the kernel does
    // not stop: the program then goes on at once, as a program alone there would. Beside its caller's job, this
    // program stops alone: the terminal's Ctrl-Z has stopped the rest of that job itself, and a stop sent to this
    // program alone is no stop of its caller. The mask and the disposition are put back as they were.
    struct sigaction byDefault {};
    struct sigaction previous {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(stopSignal, &byDefault, &previous);
    sigset_t only;
    sigset_t mask;
    sigemptyset(&only);
    sigaddset(&only, stopSignal);
    ::sigprocmask(SIG_UNBLOCK, &only, &mask);
    ::kill(m_job ? 0 : ::getpid(), stopSignal);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(stopSignal, &previous, nullptr);
    goOn();
}

void Supervisor::reapOthers()
{
    for (pid_t child : children()) {
        if (child != m_screen && child != m_program)
            ::waitpid(child, nullptr, WNOHANG);
    }
}

void Supervisor::endLeftovers()
{
    std::set<pid_t> told;
    const long long deadline = nowMs() + kEndMs;
    // Bounded: each round waits for one to end; a process that forks without end is killed with the rest.
    for (int round = 0; round < 100000; ++round) {
        std::vector<pid_t> left;
        for (pid_t child : children()) {
            if (child != m_screen && ::waitpid(child, nullptr, WNOHANG) == 0)
                left.push_back(child);
        }
        if (left.empty())
            return;
        const bool late = nowMs() >= deadline;
        for (pid_t child : left) {
            // A child's number stays its own until its status is taken here: no other process is signalled.
            if (late) {
                ::kill(child, SIGKILL);
            } else if (told.insert(child).second) {
                ::kill(child, SIGTERM);
                ::kill(child, SIGCONT);
            }
        }
        pollfd ended = {m_signals, POLLIN, 0};
        ::poll(&ended, 1, late ? 100 : int(std::max(1LL, deadline - nowMs())));
        signalfd_siginfo info {};
        while (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
        }
    }
}

int Supervisor::leave(int status)
{
    if (m_programHoldsTerminal)
        giveTerminal(::getpgrp(), m_program);
    endLeftovers();
    if (m_screenFd >= 0) {
        pollfd screen = {m_screenFd, POLLIN, 0};
        if (::poll(&screen, 1, 0) == 0) {
            pidfdSignal(m_screenFd, SIGTERM);
            const long long deadline = nowMs() + kEndMs;
            for (long long left = kEndMs; left > 0 && ::poll(&screen, 1, int(left)) <= 0;)
                left = deadline - nowMs();
            if (screen.revents == 0)
                pidfdSignal(m_screenFd, SIGKILL);
        }
        siginfo_t ended {};
        while (::waitid(P_PIDFD, id_t(m_screenFd), &ended, WEXITED) != 0 && errno == EINTR) {
        }
        m_screen = -1;
        // What the screen left.
        endLeftovers();
    }
    if (!m_folder.empty()) {
        ::nftw(
            m_folder.c_str(),
            [](const char* path, const struct stat*, int, FTW*) {
                ::remove(path);
                return 0;
            },
            8,
            FTW_DEPTH | FTW_PHYS);
    }
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    Supervisor supervisor;
    const int status = supervisor.run(argc, argv);
    // Ended as the program was, by its signal, as a shell expects (a loop stops at a Ctrl-C); without a core file.
    if (const int signal = supervisor.endingSignal()) {
        const rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
    }
    return status;
}
