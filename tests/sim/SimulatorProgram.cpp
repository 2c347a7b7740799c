/*
 * Runs a simulator's event loop until a signal or a time limit ends it, then prints why. The
 * signal handler passes the signal's number through a socket pair to a notifier in the event loop,
 * which sets the reason and quits there.
 */
#include "SimulatorProgram.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor: the event loop reads the signal's number from the other
// end of this pair and stops there.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

namespace SimulatorProgram {

int seconds(const QStringList& args, int index)
{
    // Text that is not a number converts to 0, so it also means no limit; 5000 is cut to 3600.
    const int given = args.size() > index ? args.at(index).toInt() : 0;
    return given > 0 ? qMin(given, 3600) : 0;
}

QString duration(int seconds)
{
    return seconds > 0 ? QStringLiteral("for %1 s").arg(seconds) : QStringLiteral("until stopped (Ctrl-C)");
}

int run(QCoreApplication& application, const QString& name, int seconds)
{
    QString reason;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, [&] {
            char number = 0;
            if (::read(signalPipe[1], &number, 1) == 1)
                reason = number == SIGINT ? QStringLiteral("interrupted (Ctrl-C)") : QStringLiteral("terminated");
            application.quit();
        });
        // Installed only once the notifier can read the other end. If the pair cannot be made, the
        // signals keep their previous handling.
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    if (seconds > 0) {
        QTimer::singleShot(seconds * 1000, &application, [&] {
            reason = QStringLiteral("its %1 s are over").arg(seconds);
            application.quit();
        });
    }
    const int code = application.exec();
    // The reason is still empty when neither a signal nor the time limit ended the loop.
    std::printf("%s stopped: %s\n", qPrintable(name), qPrintable(reason.isEmpty() ? QStringLiteral("quit") : reason));
    std::fflush(stdout);
    return code;
}

} // namespace SimulatorProgram
