#include "FuzzSupport.h"

#include "IKvexEndpoint.h"
#include "UDialogs.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QVariant>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// No input may reach the network: a target that makes an internet socket has found a path from a file or a
// reply to a device, which must go through the inert transports instead. Reading a design contacts its devices
// when a transport is live, so this is checked for every input, not trusted.
extern "C" int socket(int domain, int type, int protocol)
{
    if (domain == AF_INET || domain == AF_INET6) {
        std::fprintf(stderr, "FUZZ: an internet socket was created while reading an input\n");
        std::abort();
    }
    return static_cast<int>(syscall(SYS_socket, domain, type, protocol));
}

namespace VlrFuzz {

namespace {
QTemporaryDir* g_home = nullptr;

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "FUZZ: fatal: %s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace

void initialize(int* argc, char*** argv)
{
    g_home = new QTemporaryDir(QDir::tempPath() + "/vlrfuzz-XXXXXX");
    const QByteArray home = g_home->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    QDir().mkpath(g_home->path() + "/.runtime");
    QFile::setPermissions(g_home->path() + "/.runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("VLR_FUZZ_VERBOSE"))
        qInstallMessageHandler(quiet);
    new QGuiApplication(*argc, *argv);
    UDialogs::setHandler([](const UDialogs::Request&) { return QVariant(); });
    // Reading a design starts its amplifiers' stream and polls: the fuzzers' amplifiers are inert.
    IKvexEndpoint::setInert(true);
}

void finishInput()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString homeFolder()
{
    return g_home ? g_home->path() : QString();
}

QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = homeFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

Split splitInput(const uint8_t* data, size_t size, int count)
{
    Split split;
    size_t at = 0;
    while (at < size && split.lengths.size() < count)
        split.lengths.append(1 + data[at++] % 64);
    split.payload = QByteArray(reinterpret_cast<const char*>(data + at), static_cast<int>(size - at));
    return split;
}

} // namespace VlrFuzz
