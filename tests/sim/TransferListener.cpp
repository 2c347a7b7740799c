#include "TransferListener.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstring>
#include <deque>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TransferListener::TransferListener(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TransferListener::accept);
}

TransferListener::~TransferListener() = default;

bool TransferListener::listen(quint16 port) { return m_server->listen(QHostAddress::LocalHost, port); }

quint16 TransferListener::port() const { return m_server->serverPort(); }

void TransferListener::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_received += socket->readAll();
            if (m_onArrival)
                m_onArrival(m_received);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_received += socket->readAll();
            ++m_closed;
            socket->deleteLater();
        });
    }
}

namespace {

// Makes port this program's among the test programs of the machine: a socket in the abstract namespace named after
// the port, which one program at a time can hold and the kernel lets go when the program ends. Test programs that
// run side by side (chroots included: they share the network) pick their ports from one range, and the one that
// picked a port first may listen on it only seconds later; without the mark another could pick it meanwhile, and
// the later listen of one of them fails. False when another program holds the mark.
bool reserveForThisProgram(quint16 port)
{
    // A row of a test uses the ports it picked last; the oldest marks go as new ones come.
    static std::deque<int> held;
    constexpr std::size_t kHeld = 256;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = "veltrane-test-port-" + QByteArray::number(port);
    std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return false;
    }
    held.push_back(fd);
    if (held.size() > kHeld) {
        ::close(held.front());
        held.pop_front();
    }
    return true;
}

} // namespace

quint16 unusedLoopbackPort()
{
    // Taken below the range the system gives out for the local end of outgoing connections: a port from that
    // range, once released, can become the local end of any connection of this or another program (tests run
    // side by side), and the later listen on it fails.
    int firstEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const int first = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt();
        if (first > 2048)
            firstEphemeral = first;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(firstEphemeral / 2, firstEphemeral));
        if (!reserveForThisProgram(port))
            continue;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
