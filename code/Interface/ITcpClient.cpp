#include "ITcpClient.h"

#include "ITcpClientThread.h"
#include "PProtocol.h"
#include "UHostProbe.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QPointer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTime>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr char Cr = 0x0D;
constexpr char ReplySeparator = ';';

// Asked of a processor whose link has gone quiet: any answer proves the link.
const char WatchdogProbe[] = "SUB\r";
const char WatchdogProbeReply[] = "SUB";
constexpr int WatchdogProbeTimeoutMs = 200;

// The socket error a peer's orderly close reports, and the connect time-out.
constexpr int RemoteHostClosed = QAbstractSocket::RemoteHostClosedError;
constexpr int SocketTimeout = QAbstractSocket::SocketTimeoutError;
constexpr int NoSocketError = -1;

// Waits used by open/close/retry; they block the main thread, so they stay short
// except the orderly disconnect, which lets queued bytes leave first.
constexpr int RetryConnectWaitMs = 30;

// A processor that loses power or its cable sends nothing more, not even a
// reset, and without these the socket would wait out the system's
// retransmission limit (about 15 minutes) before reporting anything. With
// them an idle link is probed after 10 s and given up after 3 unanswered
// probes 2 s apart, and data left unacknowledged for 10 s end the connection:
// the socket reports an error and the connection machine takes the link down.
constexpr int KeepAliveIdleS = 10;
constexpr int KeepAliveIntervalS = 2;
constexpr int KeepAliveProbes = 3;
constexpr unsigned UnacknowledgedLimitMs = 10000;

void keepAliveAtTheSocket(QTcpSocket* socket)
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(socket->socketDescriptor());
    if (fd < 0)
        return;
    const int idle = KeepAliveIdleS;
    const int interval = KeepAliveIntervalS;
    const int probes = KeepAliveProbes;
    const unsigned userTimeout = UnacknowledgedLimitMs;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0
        || ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0
        || ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) != 0
        || ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) != 0)
        qWarning() << "Keep-alive could not be set on the processor link:" << strerror(errno);
#endif
}

} // namespace

ITcpClient::ITcpClient()
{
    m_retryTimer.setInterval(RetryIntervalMs);
    m_hostStatusTimer.setSingleShot(true);
    m_hostStatusTimer.setInterval(HostStatusIntervalMs);
    m_heldReplyTimer.setSingleShot(true);
    m_heldReplyTimer.setInterval(HeldReplyQuietMs);
    // Connected once here rather than at every open(), so a reopened client
    // does not run its retry or watchdog twice per tick.
    connect(&m_retryTimer, &QTimer::timeout, this, &ITcpClient::retry);
    connect(&m_hostStatusTimer, &QTimer::timeout, this, &ITcpClient::onHostStatusTimerTimesout);
    connect(&m_heldReplyTimer, &QTimer::timeout, this, [this] {
        if (m_TcpSocket)
            flushHeldReply();
    });

    setHostProbe(new UHostProbe);

    auto* worker = new ITcpClientThread(this);
    connect(worker, &ITcpClientThread::sendMessage, this, &ITcpClient::onSendMessage);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    startWorker(worker);
}

ITcpClient::~ITcpClient()
{
    m_retryTimer.stop();
    m_hostStatusTimer.stop();
    m_heldReplyTimer.stop();
    // The socket goes first and silently: its last signals must not reach a
    // half-destroyed client or the worker's queues.
    if (m_TcpSocket) {
        m_TcpSocket->disconnect(this);
        m_TcpSocket->abort();
        delete m_TcpSocket;
        m_TcpSocket = nullptr;
    }
    // The worker and the queues go in IQueuedClient's destructor.
}

// --- IInterface -----------------------------------------------------------

bool ITcpClient::open()
{
    qDebug() << "ITcpClient::open, m_TcpSocket = " << m_TcpSocket;
    if (m_TcpSocket)
        close();

    m_TcpSocket = new QTcpSocket(this);
    qDebug() << "QTcpSocket object created.";
    connect(m_TcpSocket, &QTcpSocket::connected, this, &ITcpClient::onConnected);
    connect(m_TcpSocket, &QTcpSocket::disconnected, this, &ITcpClient::onDisconnected);
    connect(m_TcpSocket, &QTcpSocket::readyRead, this, &ITcpClient::dataReady);
    connect(m_TcpSocket, &QTcpSocket::errorOccurred, this, &ITcpClient::error);
    connect(m_TcpSocket, &QTcpSocket::stateChanged, this, &ITcpClient::stateChanged);
    return connectToServer();
}

bool ITcpClient::close()
{
    if (m_worker->isMessageProcessingActive())
        emit quitMessageProcessing();
    if (!m_TcpSocket)
        return false;

    QPointer<QTcpSocket> socket(m_TcpSocket);
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        qDebug() << "Sock disconnect";
        socket->disconnectFromHost();
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(m_disconnectWait);
        // A peer that stopped reading keeps the socket closing for ever. Abort it
        // while its signals still reach the machine, so the link is taken down
        // (Online -> Idle, processing stopped, drop announced) like any other end;
        // otherwise the next open() would find the machine still Online.
        if (socket && socket == m_TcpSocket && socket->state() != QAbstractSocket::UnconnectedState) {
            qDebug() << "Sock abort";
            socket->abort();
        }
    }
    // Announcing the drop may have made a listener close this client already.
    if (!socket || m_TcpSocket != socket)
        return true;

    qDebug() << "Sock close";
    // Only now are the socket's signals cut, so the state change above was
    // still announced. This may run inside one of the socket's own signals,
    // hence deleteLater. The retry timer keeps ticking; without a socket it does nothing.
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    m_TcpSocket = nullptr;
    dropHeldReply();
    // No socket event follows now that its signals are cut, yet a link taken offline while it was
    // reconnecting must not go on saying so: the machine learns here that no socket exists, and runs until
    // it rests (Reconnecting goes to Idle), so the status label follows at once.
    m_lastSocketState = QAbstractSocket::UnconnectedState;
    for (int before = -1; before != m_connectionState;) {
        before = m_connectionState;
        dispatchConnectionState();
    }
    return true;
}

void ITcpClient::attach()
{
    if (!m_TcpSocket)
        open();
}

void ITcpClient::release()
{
    close();
}

int ITcpClient::writeData(const char* data, uint length, WaitType type, const char* expectedReply, int timeoutMs)
{
    const QByteArray bytes = data ? QByteArray(data, int(length)) : QByteArray();

    // While an amplifier-line chassis holds the link, processor meter
    // requests ("GL {slot}") are held back; only that command form is meant.
    if (meterRequestsBlocked && bytes.startsWith("GL ")) {
        qDebug() << "Meter request held back:" << bytes;
        return 0;
    }
    if (!m_TcpSocket)
        return 0;

    return sendOrQueue(bytes, type, expectedReply, timeoutMs);
}

int ITcpClient::readData(char*, uint, char*, uint)
{
    return 0; // replies travel through the worker, never through this call
}

bool ITcpClient::waitOnWrite(int ms)
{
    qDebug() << "Waiting for write - " << ms << " ms";
    if (!m_TcpSocket)
        return false;
    QPointer<QTcpSocket> socket(m_TcpSocket);
    const QDeadlineTimer deadline(ms);
    while (socket && socket->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    return socket && socket->bytesToWrite() == 0;
}

QString ITcpClient::getStatusLabel()
{
    switch (m_connectionState) {
    case Idle:
        return tr(" - Offline - Idle");
    case Connecting:
        return tr(" - Offline - Connecting");
    case Online:
        return tr(" - Online - Running");
    case Reconnecting:
        return tr(" - Offline - Reconnecting");
    case Resetting:
        return tr(" - Offline - Resetting");
    }
    return tr(" - Unknown State");
}

QString ITcpClient::getInterfaceName()
{
    return QStringLiteral("TcpClient Interface");
}

int ITcpClient::getConnectionState()
{
    return m_connectionState;
}

bool ITcpClient::isSubscriptionStateKnown()
{
    return m_subscriptionStateKnown;
}

void ITcpClient::clearSubscriptions()
{
    if (!m_protocol)
        return;
    m_subscriptionStateKnown = false;
    if (m_lastSocketState != QAbstractSocket::UnconnectedState)
        m_protocol->clearSubscriptions();
    else
        m_protocol->onOnlineStateChanged(false);
}

bool ITcpClient::supportsSubscriptions()
{
    return m_subscriptionStateKnown && m_subscriptionsSupported;
}

void ITcpClient::setSupportsSubscriptions(bool supported)
{
    m_subscriptionsSupported = supported;
    m_subscriptionStateKnown = true;
    m_worker->setSupportsSubscriptions(supported);
}

void ITcpClient::startStatusTimer()
{
    if (!m_hostStatusTimer.isActive())
        m_hostStatusTimer.start();
}

// --- connection machine ---------------------------------------------------

void ITcpClient::startRetryTimer()
{
    m_retryTimer.start();
}

void ITcpClient::stopRetryTimer()
{
    m_retryTimer.stop();
}

void ITcpClient::setupTimers()
{
    // Nothing calls this; the timers are members and already belong to the client.
    m_retryTimer.stop();
    m_retryTimer.setObjectName(QStringLiteral("interface"));
}

void ITcpClient::setHostProbe(UHostProbe* probe)
{
    if (!probe || probe == m_hostProbe)
        return;
    delete m_hostProbe;
    m_hostProbe = probe;
    m_hostProbe->setParent(this);
    connect(m_hostProbe, &UHostProbe::outputReady, this, &ITcpClient::onReadyReadStandardOutput);
    // Nothing is known without ping's own words: no probe is written, the watch goes on.
    connect(m_hostProbe, &UHostProbe::noAnswer, this, [this] { m_hostStatusTimer.start(); });
}

bool ITcpClient::connectToServer()
{
    if (!m_TcpSocket)
        return false;
    qDebug().noquote() << "Sock connect (2?) - " + getAddressString() + ":" + QString::number(m_port);
    QPointer<QTcpSocket> socket(m_TcpSocket);
    socket->connectToHost(m_address, quint16(m_port), QIODevice::ReadWrite);
    qDebug().noquote() << "Sock wait connect (2?) - " + QString::number(m_connectWait) + " ms";
    // The socket's signals run the connection machine while this waits, and a
    // listener may even close the client; only a surviving socket counts.
    const bool connected = socket && socket->waitForConnected(m_connectWait);
    if (connected && socket == m_TcpSocket) {
        m_hostStatusTimer.start();
        return true;
    }
    return false;
}

void ITcpClient::stateChanged(QAbstractSocket::SocketState socketState)
{
    m_lastSocketState = socketState;
    m_lastSocketError = NoSocketError;
    dispatchConnectionState();
    if (socketState == QAbstractSocket::UnconnectedState) {
        // Whatever was held of a reply belonged to the connection that ended.
        dropHeldReply();
        if (m_TcpSocket)
            startRetryTimer();
    }
}

void ITcpClient::onConnected()
{
    qDebug() << "Client connected.";
    if (m_TcpSocket)
        keepAliveAtTheSocket(m_TcpSocket);
    m_lastSocketState = QAbstractSocket::ConnectedState;
    dispatchConnectionState();
}

void ITcpClient::onDisconnected()
{
    qDebug() << "Client disconnected.";
    m_lastSocketState = QAbstractSocket::UnconnectedState;
    dispatchConnectionState();
}

void ITcpClient::error(QAbstractSocket::SocketError socketError)
{
    qWarning() << "Socket error" << socketError << QTime::currentTime().toString(QStringLiteral("mm:ss.z"));
    m_lastSocketError = socketError;
    dispatchConnectionState();
}

void ITcpClient::leaveOnline()
{
    emit quitMessageProcessing();
    // A link that went down no longer knows what the processor accepts; its
    // worker matches replies again until a new probe answer says otherwise.
    m_worker->setSupportsSubscriptions(false);
}

void ITcpClient::dispatchConnectionState()
{
    // Each row sets the next state before acting, and stops processing before
    // announcing: a listener of the announcement may close or reopen this
    // client, which brings the socket's next event (and this handler) back at
    // once. What such a listener did must not be undone afterwards.
    const int socketState = m_lastSocketState;
    switch (m_connectionState) {
    case Idle:
        if (socketState == QAbstractSocket::HostLookupState || socketState == QAbstractSocket::ConnectingState)
            m_connectionState = Connecting;
        break;

    case Connecting:
        if (socketState == QAbstractSocket::ConnectedState) {
            m_connectionState = Online;
            announceInterfaceChanged(true);
            if (m_connectionState != Online)
                return;
            emit startMessageProcessing();
            emit connectionActive();
        } else if (socketState == QAbstractSocket::UnconnectedState) {
            m_connectionState = Reconnecting;
            startRetryTimer();
            announceInterfaceChanged(false);
        }
        break;

    case Online:
        if (m_errorCount >= ResetErrorCount) {
            m_errorCount = 0;
            m_connectionState = Resetting;
            leaveOnline();
        } else if (m_lastSocketError == RemoteHostClosed) {
            m_connectionState = Reconnecting;
            startRetryTimer();
            leaveOnline();
            announceInterfaceChanged(false);
        } else if (socketState == QAbstractSocket::UnconnectedState) {
            m_connectionState = Idle;
            leaveOnline();
            announceInterfaceChanged(false);
        }
        break;

    case Reconnecting:
        if (socketState == QAbstractSocket::ConnectedState) {
            m_connectionState = Online;
            m_hostStatusTimer.start();
            stopRetryTimer();
            announceInterfaceChanged(true);
            if (m_connectionState != Online)
                return;
            emit startMessageProcessing();
        } else if (!m_TcpSocket) {
            m_connectionState = Idle;
        }
        break;

    case Resetting:
        if (m_lastSocketError == NoSocketError || m_lastSocketError == SocketTimeout) {
            m_connectionState = Reconnecting;
            m_lastSocketError = NoSocketError;
            if (m_TcpSocket && m_TcpSocket->state() != QAbstractSocket::UnconnectedState) {
                qDebug() << "Sock disconnect (2)";
                m_TcpSocket->disconnectFromHost();
            } else {
                qDebug() << "Sock state == QAbstractSocket::UnconnectedState";
            }
            startRetryTimer();
            announceInterfaceChanged(false);
        }
        break;
    }
}

void ITcpClient::retry()
{
    if (!m_TcpSocket || m_online)
        return;
    qDebug().noquote() << "Sock connect - " + getAddressString() + ":" + QString::number(m_port);
    QPointer<QTcpSocket> socket(m_TcpSocket);
    // A socket still busy with the previous attempt is left to finish it.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->connectToHost(m_address, quint16(m_port), QIODevice::ReadWrite);
    qDebug() << "Sock wait for connect - 30 ms";
    if (socket && socket == m_TcpSocket && socket->waitForConnected(RetryConnectWaitMs))
        stopRetryTimer();
}

// --- data -------------------------------------------------------------------

void ITcpClient::onSendMessage(const QByteArray& bytes, uint& bytesWritten)
{
    bytesWritten = 0;
    if (!m_TcpSocket || m_TcpSocket->state() == QAbstractSocket::UnconnectedState)
        return;
    const qint64 written = m_TcpSocket->write(bytes);
    bytesWritten = written > 0 ? uint(written) : 0;
    m_TcpSocket->flush(); // hand the bytes to the network now rather than at the next event-loop pass
    if (!m_hostStatusTimer.isActive())
        m_hostStatusTimer.start();
}

void ITcpClient::dataReady()
{
    if (!m_TcpSocket || !m_protocol)
        return; // the data stay in the socket
    receiveBytes(m_TcpSocket->readAll());
}

void ITcpClient::receiveBytes(const QByteArray& data)
{
    if (data.isEmpty() || !m_protocol)
        return;
    m_heldReply.append(data);
    takeReceivedData(false);
}

void ITcpClient::flushHeldReply()
{
    if (m_protocol && !m_heldReply.isEmpty())
        takeReceivedData(true);
}

void ITcpClient::takeReceivedData(bool flushAll)
{
    // A read is handed on up to its last terminator. A read that ends in CR
    // or ";" (or in a bare acknowledgement byte) is handed on whole, as it
    // came; only a tail cut off by TCP waits for the rest of its reply.
    qsizetype end = m_heldReply.size();
    if (!flushAll) {
        const char last = m_heldReply.back();
        if (last != Cr && last != ReplySeparator && last != Ack && last != Nak)
            end = qMax(m_heldReply.lastIndexOf(Cr), m_heldReply.lastIndexOf(ReplySeparator)) + 1;
    }
    const QByteArray complete = m_heldReply.left(end);
    m_heldReply.remove(0, end);

    if (m_heldReply.isEmpty()) {
        m_heldReplyTimer.stop();
    } else if (m_heldReply.size() > MaxHeldReplyBytes) {
        qWarning() << "Reply without terminator longer than" << MaxHeldReplyBytes << "bytes discarded";
        dropHeldReply();
    } else {
        m_heldReplyTimer.start(); // quiet time counts from the last read
    }

    if (!complete.isEmpty())
        queueReplies(complete);
}

void ITcpClient::queueReplies(QByteArray data)
{
    if (data.endsWith(Cr))
        data.chop(1);
    if (data.endsWith(ReplySeparator))
        data.chop(1);
    if (data.isEmpty())
        return;
    const QList<QByteArray> replies = data.split(ReplySeparator);
    for (const QByteArray& reply : replies) {
        m_replies->enqueue(reply);
        m_replyCount->release();
    }
    emit replyReady();
    m_hostStatusTimer.stop();
}

void ITcpClient::dropHeldReply()
{
    m_heldReply.clear();
    m_heldReplyTimer.stop();
}

void ITcpClient::onMessageSendError(QByteArray)
{
    ++m_errorCount;
}

// --- host-status watchdog ---------------------------------------------------

void ITcpClient::setHostStatusWatchdogEnabled(bool enabled)
{
    m_watchdogEnabled = enabled;
    if (!enabled)
        m_hostStatusTimer.stop();
}

void ITcpClient::onHostStatusTimerTimesout()
{
    if (!m_watchdogEnabled)
        return;
    if (!m_hostProbe->isRunning())
        m_hostProbe->start(getAddressString());
}

void ITcpClient::onReadyReadStandardOutput(const QString& output)
{
    // The link has been quiet for the watchdog's whole period. When ping
    // says the host does not answer either, a probe written now makes a dead
    // connection show itself as a socket error.
    if (!m_watchdogEnabled)
        return;
    if (UHostProbe::looksUnreachable(output))
        writeData(WatchdogProbe, 4, SendImmediate, WatchdogProbeReply, WatchdogProbeTimeoutMs);
    m_hostStatusTimer.start();
}
