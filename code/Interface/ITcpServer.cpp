/*
 * Takes in the byte stream of one TCP peer and passes it to the protocol in the pieces in which it
 * arrives. open() starts the listener, newConnection() adopts the first pending socket, closes the
 * listener and starts the idle timer, and readyRead() restarts that timer with each piece. The end
 * is announced by signal: connectionClose when the peer disconnects, transferFailed after a socket
 * error or too long a silence. These handlers only report; the socket stays in m_socket, which the
 * slots test before they act, until close() runs, at the latest from the destructor.
 */
#include "ITcpServer.h"

#include "PProtocol.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Shared by all servers of the process. Each timer start reads it again, so a new value also
// reaches an existing server at its next restart of the timer.
int s_idleTimeoutMs = ITcpServer::DefaultIdleTimeoutMs;

// Addresses of IPv4 peers reached through a dual-stack listener are shown in their IPv4 form.
QHostAddress plainAddress(const QHostAddress& address)
{
    // The flag is needed because a failed conversion yields 0, which is also the number of a real
    // IPv4 address. An address without an IPv4 form comes back unchanged.
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}
} // namespace

void ITcpServer::setIdleTimeout(int ms) { s_idleTimeoutMs = ms > 0 ? ms : DefaultIdleTimeoutMs; }

int ITcpServer::idleTimeout() { return s_idleTimeoutMs; }

ITcpServer::ITcpServer()
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(s_idleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &ITcpServer::onIdle);
}

ITcpServer::~ITcpServer() { close(); }

// --- IInterface -------------------------------------------------------------

bool ITcpServer::open()
{
    qDebug() << "ITcpServer::open()";
    // newConnection() closes the listener but keeps the object, so a second open() reuses it and
    // the signals are connected only once.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, SIGNAL(newConnection()), this, SLOT(newConnection()));
        connect(m_server, SIGNAL(acceptError(QAbstractSocket::SocketError)), this,
                SLOT(serverror(QAbstractSocket::SocketError)));
    }
    return openServer();
}

bool ITcpServer::openServer()
{
    if (!m_server) {
        qWarning() << "Attempting to open a QTcpServer that is null.";
        return false;
    }
    // Opening again on the same port succeeds without touching the listener. To move to another
    // port, call close() first: listen() refuses while the server is already listening.
    if (m_server->isListening() && m_server->serverPort() == m_port) {
        qDebug().noquote() << "ITCPServer is already listening on port " + QString::number(m_port);
        return true;
    }
    if (m_server->listen(m_listenAddress, quint16(m_port))) {
        qDebug().noquote() << "ITCPServer has started listening on port " + QString::number(m_server->serverPort());
        return true;
    }
    qWarning().noquote() << "Error " + QString::number(m_server->serverError()) + ": Starting listener on port: "
                                + QString::number(m_port) + " - " + m_server->errorString();
    return false;
}

bool ITcpServer::close()
{
    qDebug() << "TCP Server closed cleanly.";
    m_idleTimer.stop();
    if (m_socket) {
        // What the peer still sends after this point is of no use to anyone.
        m_socket->disconnect(this);
        // abort() can emit disconnected() right here; with the slots already cut off, a close made
        // from this side sends no connectionClose.
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
    if (m_server) {
        m_server->disconnect(this);
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    return true;
}

int ITcpServer::writeData(const char* data, uint length, WaitType, const char*, int)
{
    if (!m_socket || !data)
        return 0;
    // The count is what the socket took into its buffer, not what the peer has received; the -1 of
    // a failed write becomes 0.
    const qint64 written = m_socket->write(data, qint64(length));
    return written > 0 ? int(written) : 0;
}

int ITcpServer::readData(char*, uint, char*, uint) { return 0; }

void ITcpServer::trace() { qDebug() << this << getInterfaceName(); }

QString ITcpServer::getInterfaceName() { return QStringLiteral("TcpServer Interface"); }

void ITcpServer::setPort(uint port) { m_port = port; }

bool ITcpServer::isListening() const { return m_server && m_server->isListening(); }

quint16 ITcpServer::serverPort() const { return isListening() ? m_server->serverPort() : 0; }

void ITcpServer::debugMessage(const QString& text) { qDebug().noquote() << text; }

// --- the peer ---------------------------------------------------------------

void ITcpServer::newConnection()
{
    if (!m_server)
        return;
    QTcpSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // Only one peer is ever served: others that queued up at the same moment are turned away, and the
    // listener closes so that no further one can connect.
    while (QTcpSocket* other = m_server->nextPendingConnection()) {
        qWarning().noquote() << "Receive mode refused a second peer: " + plainAddress(other->peerAddress()).toString();
        other->abort();
        other->deleteLater();
    }
    m_server->close();
    // Reached when the server was opened again while a peer is still held: the earlier peer keeps
    // its place and the new one is dropped.
    if (m_socket) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The socket arrives as a child of the listener. Without a parent it no longer depends on
    // m_server's lifetime, and close() has to delete it.
    socket->setParent(nullptr);
    m_socket = socket;
    m_peerAddress = plainAddress(socket->peerAddress());
    qDebug().noquote() << "Receive mode accepted a peer: " + m_peerAddress.toString();
    // These connects are matched by text at run time: a renamed slot or changed parameter still
    // compiles, but the signal is then no longer delivered.
    connect(socket, SIGNAL(readyRead()), this, SLOT(readyRead()));
    connect(socket, SIGNAL(readChannelFinished()), this, SLOT(readChannelFinished()));
    connect(socket, SIGNAL(connected()), this, SLOT(connected()));
    connect(socket, SIGNAL(disconnected()), this, SLOT(disconnected()));
    connect(socket, SIGNAL(stateChanged(QAbstractSocket::SocketState)), this,
            SLOT(stateChanged(QAbstractSocket::SocketState)));
    connect(socket, SIGNAL(errorOccurred(QAbstractSocket::SocketError)), this,
            SLOT(error(QAbstractSocket::SocketError)));
    m_idleTimer.start(s_idleTimeoutMs);
    // Bytes may have arrived with the connection itself.
    if (socket->bytesAvailable() > 0)
        readyRead();
}

void ITcpServer::readyRead()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    // An empty read is no sign of life from the peer, so it must not restart the idle timer.
    if (bytes.isEmpty())
        return;
    m_idleTimer.start(s_idleTimeoutMs);
    // The pieces follow the network, not the sender's writes: one record may be split over two
    // calls, or two may share one, so the protocol has to join them itself.
    if (m_protocol)
        m_protocol->readData(bytes, QString());
}

// connectionClose goes out last, so that its listeners find the final bytes already handed to the
// protocol.
void ITcpServer::disconnected()
{
    if (!m_socket)
        return;
    m_idleTimer.stop();
    // The last bytes may still wait in the socket when the close is announced.
    readyRead();
    emit connectionClose();
}

void ITcpServer::error(QAbstractSocket::SocketError socketError)
{
    // A peer's close is the ordinary end of a transfer; anything else breaks it.
    if (!m_socket || socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    qDebug().noquote() << "Receive Mode TCP Error: " + m_socket->errorString();
    m_idleTimer.stop();
    emit transferFailed(m_socket->errorString());
}

void ITcpServer::onIdle()
{
    if (!m_socket)
        return;
    // Dividing by 1000.0 keeps fractions: 30000 ms reads as 30 seconds, 1500 ms as 1.5.
    const QString reason = tr("Nothing arrived for %1 seconds.").arg(s_idleTimeoutMs / 1000.0);
    qWarning().noquote() << "Receive mode: " + reason;
    emit transferFailed(reason);
}

// serverror, stateChanged, connected and readChannelFinished are named in the connects above and
// must exist for those to succeed; what they announce does not alter the transfer.
void ITcpServer::serverror(QAbstractSocket::SocketError) {}
void ITcpServer::stateChanged(QAbstractSocket::SocketState) {}
void ITcpServer::connected() {}
void ITcpServer::readChannelFinished() {}
void ITcpServer::aboutToClose() {}
