#include "TransferListener.h"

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
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
