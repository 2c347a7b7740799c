/*
 * Forks a child that enters its own mount namespace, runs the callback there and sends the
 * returned lines back through a pipe, joined by newlines. The parent reads until end of file or a
 * deadline, then reaps the child and splits the text again. A refused setup step travels the same
 * way, as an ordinary "skip: " line, so failure is kept for the pipe, the fork and the child's own
 * end.
 */
#include "MountNamespace.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

ChildReport inOwnMountNamespace(const std::function<QStringList()>& body)
{
    ChildReport report;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        report.failure = QString("pipe: ") + std::strerror(errno);
        return report;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QStringList lines;
        // The user and group, each mapped to itself.
        const QByteArray uidMap = QByteArray::number(::geteuid()) + ' ' + QByteArray::number(::geteuid()) + " 1";
        // Both maps are built before unshare, since in a user namespace not yet mapped these calls
        // give the overflow id. Group 1000 gives "1000 1000 1": the id inside, the id outside, a
        // range of one.
        const QByteArray gidMap = QByteArray::number(::getegid()) + ' ' + QByteArray::number(::getegid()) + " 1";
        // The kernel takes an id map in a single write only, so a short write counts as failure
        // and is not continued.
        const auto writeTo = [](const char* path, const QByteArray& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (fd >= 0)
                ::close(fd);
            return written;
        };
        if (::unshare(CLONE_NEWNS) != 0) {
            // Kept because the second unshare overwrites errno, and the message reports both.
            const int plain = errno;
            // An ordinary user is someone else's root in a user namespace of its own, seen as itself.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                lines << QString("skip: unshare(CLONE_NEWNS) failed: %1; unshare(CLONE_NEWUSER | CLONE_NEWNS) "
                                 "failed: %2")
                             .arg(std::strerror(plain), std::strerror(errno));
            } else if (!writeTo("/proc/self/setgroups", "deny") || !writeTo("/proc/self/uid_map", uidMap)
                       || !writeTo("/proc/self/gid_map", gidMap)) {
                lines << QString("skip: mapping the user in its own namespace failed: ") + std::strerror(errno);
            }
        }
        // Nothing mounted here reaches the namespace the child came from.
        if (lines.isEmpty() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            lines << QString("skip: mount(\"/\", MS_REC | MS_PRIVATE) failed: ") + std::strerror(errno);
        // After a skip line body must not run: its mounts could reach the parent's namespace.
        if (lines.isEmpty())
            lines = body();
        const QByteArray text = lines.join('\n').toUtf8();
        qsizetype written = 0;
        // A pipe may take only part of a long text, so each round goes on from the first unsent
        // byte.
        while (written < text.size()) {
            const ssize_t size = ::write(channel[1], text.constData() + written, size_t(text.size() - written));
            if (size <= 0)
                break;
            written += size;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        report.failure = QString("fork: ") + std::strerror(errno);
        ::close(channel[0]);
        return report;
    }
    QByteArray text;
    bool ended = false;
    QDeadlineTimer deadline(20000);
    while (!ended && !deadline.hasExpired()) {
        pollfd ready{channel[0], POLLIN, 0};
        // Short waits let the loop look at the deadline again while the child is silent.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t size = ::read(channel[0], buffer, sizeof buffer);
        if (size > 0)
            text.append(buffer, size);
        else
            ended = size == 0 || errno != EINTR;
    }
    ::close(channel[0]);
    int status = 0;
    pid_t waited = 0;
    // At most 500 tries of 10 ms, so about five seconds on top of the reading time.
    for (int tries = 0; tries < 500 && waited == 0; ++tries) {
        waited = ::waitpid(child, &status, WNOHANG);
        if (waited == 0)
            ::usleep(10000);
    }
    if (waited == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        report.failure = "the child was killed after waiting for it";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // This is the raw wait status: exit code 1 shows as 256.
        report.failure = QString("the child ended with status %1").arg(status);
    } else if (text.isEmpty()) {
        report.failure = "the child reported nothing";
    }
    // Filled in even when failure is set; an empty text gives one empty line, not an empty list.
    report.lines = QString::fromUtf8(text).split('\n');
    return report;
}

