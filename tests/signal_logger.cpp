// A program for the script tests that reports what reaches it: signal_logger FOLDER writes its process number to
// FOLDER/program.pid, "started" to FOLDER/program.log and to its output, then one line to the log for each SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 or SIGALRM it takes ("INT", "TERM"...), and ends with the status its
// input's first line gives (99 when its input ends first). The signals are held from its first line and read with
// its input in one poll(), so that none that comes while it starts or between two reads goes by unlogged. It writes
// to FOLDER/program.held which of them were blocked when it started ("INT TERM HUP"...; empty for none).
// Built with HOLDS_SIGNALS_NOTE_ALIGN (4 or 8) it carries the note of a program that holds its signals, as the
// application does, in a note section of that alignment, after a note of another owner.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#ifdef HOLDS_SIGNALS_NOTE_ALIGN
#define VLR_STRING(x) #x
#define VLR_ALIGN(x) VLR_STRING(x)
asm(".pushsection .note.vlr.test-logger, \"a\", %note\n"
    ".balign " VLR_ALIGN(HOLDS_SIGNALS_NOTE_ALIGN) "\n"
    ".long 4, 8, 7\n"
    ".asciz \"XYZ\"\n"
    ".balign " VLR_ALIGN(HOLDS_SIGNALS_NOTE_ALIGN) "\n"
    ".quad 0\n"
    ".balign " VLR_ALIGN(HOLDS_SIGNALS_NOTE_ALIGN) "\n"
    ".long 4, 0, 1\n"
    ".asciz \"VLR\"\n"
    ".balign " VLR_ALIGN(HOLDS_SIGNALS_NOTE_ALIGN) "\n"
    ".popsection\n");
#endif

namespace {

struct Logged
{
    int signal;
    const char* name;
};
constexpr Logged kLogged[] = {{SIGINT, "INT"},   {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"},
                              {SIGUSR1, "USR1"}, {SIGUSR2, "USR2"}, {SIGALRM, "ALRM"}};

void append(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

int main(int argc, char* argv[])
{
    sigset_t logged;
    sigemptyset(&logged);
    for (const Logged& each : kLogged)
        sigaddset(&logged, each.signal);
    sigset_t atStart;
    ::sigprocmask(SIG_BLOCK, &logged, &atStart);
    const int signals = ::signalfd(-1, &logged, SFD_CLOEXEC);
    if (argc != 2 || signals < 0)
        return 98;
    const std::string folder = argv[1];
    std::string held;
    for (const Logged& each : kLogged) {
        if (sigismember(&atStart, each.signal) == 1)
            held += (held.empty() ? "" : " ") + std::string(each.name);
    }
    append(folder + "/program.held", held);
    append(folder + "/program.pid", std::to_string(::getpid()));
    append(folder + "/program.log", "started");
    std::printf("started\n");
    std::fflush(stdout);
    std::string input;
    for (;;) {
        pollfd waited[] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(waited, 2, -1) < 0)
            continue;
        if (waited[0].revents != 0) {
            signalfd_siginfo info {};
            if (::read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
                for (const Logged& each : kLogged) {
                    if (int(info.ssi_signo) == each.signal)
                        append(folder + "/program.log", each.name);
                }
            }
        }
        if (waited[1].revents != 0) {
            char bytes[64];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (count <= 0)
                return 99;
            input.append(bytes, size_t(count));
            if (input.find('\n') != std::string::npos)
                return std::atoi(input.c_str());
        }
    }
}
