#include "IUDPClient.h"

#include "IUDPClientThread.h"
#include "PProtocol.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QSemaphore>
#include <QTime>
#include <QUdpSocket>

namespace {

constexpr char Cr = 0x0D;
constexpr char ReplyTerminator = ';';
// onMessageSendError counts up to here and starts again; nothing reads the count.
constexpr int ErrorCountWrap = 12;

// An IPv4-mapped IPv6 sender (::ffff:a.b.c.d) is the same host as a.b.c.d.
QHostAddress plainAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

IUDPClient::IUDPClient()
{
    // The worker calls onSendMessage itself: no signal carries the bytes.
    startWorker(new IUDPClientThread(this));
}

IUDPClient::~IUDPClient()
{
    // The socket goes first and silently: its last signals must not reach a
    // half-destroyed client or the worker's queues.
    if (m_pUDPSocket) {
        m_pUDPSocket->disconnect(this);
        delete m_pUDPSocket;
        m_pUDPSocket = nullptr;
    }
    // The worker and the queues go in IQueuedClient's destructor.
}

bool IUDPClient::open()
{
    qDebug() << "UDPClient::   opening new socket";
    if (m_pUDPSocket)
        close();

    m_pUDPSocket = new QUdpSocket(this);
    connect(m_pUDPSocket, &QUdpSocket::readyRead, this, &IUDPClient::dataReady);
    connect(m_pUDPSocket, &QUdpSocket::errorOccurred, this, &IUDPClient::error);
    connect(m_pUDPSocket, &QUdpSocket::stateChanged, this, &IUDPClient::stateChanged);
    const bool bound = m_pUDPSocket->bind(QHostAddress::AnyIPv4, 0);
    qDebug() << "UDPClient::   Socket is bound to address:" << m_pUDPSocket->localAddress();
    qDebug() << "UDPClient::   Socket is bound to port:" << m_pUDPSocket->localPort();
    return bound;
}

bool IUDPClient::close()
{
    qDebug() << "IUDPClient::close, m_pUDPSocket = " << m_pUDPSocket;
    if (m_worker->isMessageProcessingActive())
        emit quitMessageProcessing();
    if (!m_pUDPSocket)
        return false;
    QUdpSocket* socket = std::exchange(m_pUDPSocket, nullptr);
    socket->disconnect(this);
    socket->close();
    // close() may run inside one of the socket's own signals.
    socket->deleteLater();
    emit closed();
    return true;
}

void IUDPClient::attach()
{
    if (!m_pUDPSocket)
        open();
}

void IUDPClient::release()
{
    close();
}

int IUDPClient::writeData(const char* data, uint length, WaitType type, const char* expectedReply, int timeoutMs)
{
    if (!m_worker->isMessageProcessingActive())
        emit startMessageProcessing();

    const QByteArray bytes = data ? QByteArray(data, int(length)) : QByteArray();
    if (!m_pUDPSocket)
        return 0;

    return sendOrQueue(bytes, type, expectedReply, timeoutMs);
}

QString IUDPClient::getStatusLabel()
{
    return tr(" - Unknown State");
}

QString IUDPClient::getInterfaceName()
{
    return QStringLiteral("UDPClient Interface");
}

quint16 IUDPClient::localPort() const
{
    return m_pUDPSocket ? m_pUDPSocket->localPort() : 0;
}

bool IUDPClient::isAwaitingReply() const
{
    return m_worker && m_worker->getMessageState() != IUDPClientThread::MessageIdle;
}

void IUDPClient::onSendMessage(const QByteArray& bytes, uint& bytesWritten)
{
    bytesWritten = 0;
    if (!m_pUDPSocket)
        return;
    const qint64 sent = m_pUDPSocket->writeDatagram(bytes, m_address, quint16(m_port & 0xFFFF));
    // -1 on failure: never equal to a message's size, so the worker counts a failed attempt.
    bytesWritten = sent >= 0 ? uint(sent) : uint(-1);
}

bool IUDPClient::isFromDevice(const QHostAddress& sender) const
{
    return !m_address.isNull() && plainAddress(sender) == plainAddress(m_address);
}

void IUDPClient::dataReady()
{
    if (!m_pUDPSocket || !m_protocol)
        return;
    // The socket may be dropped by a listener of replyReady; keep reading only while it is ours.
    QUdpSocket* socket = m_pUDPSocket;
    while (m_pUDPSocket == socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!isFromDevice(datagram.senderAddress())) {
            qWarning() << "UDPClient::   Datagram from" << datagram.senderAddress().toString() << "port"
                       << datagram.senderPort() << "is not from the device" << m_address.toString()
                       << "; dropped";
            continue;
        }
        QByteArray reply = datagram.data();
        if (reply.endsWith(Cr))
            reply.chop(1);
        if (reply.endsWith(ReplyTerminator))
            reply.chop(1);
        if (reply.isEmpty()) {
            qDebug() << "UDPClient::   Response had zero size: " << datagram.data() << "IPAddress: "
                     << m_address.toString() << ":" << m_port << " at TIME: "
                     << QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
            continue;
        }
        m_replies->enqueue(reply);
        m_replyCount->release();
        emit replyReady();
    }
}

void IUDPClient::error(QAbstractSocket::SocketError)
{
}

void IUDPClient::stateChanged(QAbstractSocket::SocketState socketState)
{
    if (socketState == QAbstractSocket::UnconnectedState || socketState == QAbstractSocket::ClosingState)
        emit quitMessageProcessing();
}

void IUDPClient::onMessageSendError(QByteArray)
{
    if (++m_errorCount > ErrorCountWrap)
        m_errorCount = 0;
}
