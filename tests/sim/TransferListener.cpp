#include "TransferListener.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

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
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
