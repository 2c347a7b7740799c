#include "ExitOnSignal.h"

#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler's end of the socket pair is [0], the event loop's [1]; -1 while nothing catches the signals.
int s_pair[2] = {-1, -1};
// Those of the signals this process catches: one ignored when it started (SIGHUP under nohup) stays ignored.
sigset_t s_caught;

void setDisposition(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        if (sigismember(&s_caught, signal) == 1)
            ::sigaction(signal, &action, nullptr);
    }
}

void maskSignals(int how)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals)
        sigaddset(&set, signal);
    ::pthread_sigmask(how, &set, nullptr);
}

// Only async-signal-safe calls: the number goes to the event loop, and the next signal, of any of the three, ends
// the process at once (a user whose Ctrl-C seems to do nothing presses it again).
void handleSignal(int signal)
{
    const int savedErrno = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pair[0], &number, 1);
    setDisposition(SIG_DFL);
    errno = savedErrno;
}
#endif

} // namespace

void ExitOnSignal::holdSignals()
{
#ifdef Q_OS_UNIX
    maskSignals(SIG_BLOCK);
#endif
}

ExitOnSignal::ExitOnSignal(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    // Close-on-exec: a program started from here (the help's viewer) must not hold the pair.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pair) != 0) {
        qWarning() << "Signals end the program at once: no socket pair for them:" << std::strerror(errno);
        s_pair[0] = s_pair[1] = -1;
        maskSignals(SIG_UNBLOCK);
        return;
    }
    m_notifier = new QSocketNotifier(s_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitOnSignal::readSignal);
    sigemptyset(&s_caught);
    for (int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&s_caught, signal);
    }
    setDisposition(handleSignal);
    // A signal held since main() began comes now, to the handler. The other threads keep them blocked, so that the
    // signals always reach this one.
    maskSignals(SIG_UNBLOCK);
#endif
}

ExitOnSignal::~ExitOnSignal()
{
#ifdef Q_OS_UNIX
    if (s_pair[0] < 0)
        return;
    // The defaults first: a handler running after the close would write into whatever file took the number.
    setDisposition(SIG_DFL);
    delete m_notifier;
    ::close(s_pair[0]);
    ::close(s_pair[1]);
    s_pair[0] = s_pair[1] = -1;
#endif
}

void ExitOnSignal::readSignal()
{
#ifdef Q_OS_UNIX
    char number = 0;
    if (::read(s_pair[1], &number, 1) != 1)
        return;
    // Once is enough: the program is ending.
    m_notifier->setEnabled(false);
    qInfo() << "Signal" << int(number) << "received: the program ends as by Exit";
    emit received(int(number));
#endif
}
