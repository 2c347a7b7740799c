/*
 * Drives a QWebSocket through its signals and brings a lost stream back with a growing delay.
 * open, restart and the expired timer all go through openStoredUrl, which connects to the address
 * kept in m_url. The slots wired in the constructor carry results back: text frames go on to the
 * callbacks, and a lost or failed connection ends in scheduleReopen, which starts the timer that
 * leads to openStoredUrl again. m_reopening tells a loss to recover from apart from one the client
 * causes, so it must be off before the client itself ends a connection. Socket and timer both need
 * a running Qt event loop.
 */
#include "IWebSocketClient.h"

#include "IKvexEndpoint.h"

#include <QDebug>

IWebSocketClient::IWebSocketClient(QObject* parent)
    : QObject(parent)
    , m_socket(QString(), QWebSocketProtocol::VersionLatest)
{
    connect(&m_socket, &QWebSocket::connected, this, &IWebSocketClient::onConnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &IWebSocketClient::onMesssageReceived);
    connect(&m_socket, &QWebSocket::stateChanged, this, &IWebSocketClient::onStateChanged);
    connect(&m_socket, &QWebSocket::aboutToClose, this, &IWebSocketClient::onAboutToClose);
    connect(&m_socket, &QWebSocket::disconnected, this, &IWebSocketClient::onDisconnected);
    connect(&m_socket, &QWebSocket::pong, this, &IWebSocketClient::onPong);
    // One expiry stands for one attempt; the next wait starts only when that attempt is lost too.
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &IWebSocketClient::onReopenTimeout);
}

IWebSocketClient::~IWebSocketClient()
{
    // No listener is told about a disconnect caused by our own destruction.
    m_socket.disconnect(this);
    // Unlike close, abort drops the connection at once and waits for no closing handshake.
    m_socket.abort();
}

void IWebSocketClient::open(const QString& host)
{
    // Stored even when invalid, so a restart after a refused address opens nothing either.
    m_url = IKvexEndpoint::webSocketUrl(host);
    if (!m_url.isValid())
        qWarning() << "Not opening the amplifier stream: not a plain host address:" << host;
    openStoredUrl();
}

void IWebSocketClient::close()
{
    // Cleared before the socket is closed: the state changes that follow reach scheduleReopen,
    // which would otherwise take this close for a drop and start a wait.
    m_reopening = false;
    m_reopenTimer.stop();
    m_running = false;
    m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void IWebSocketClient::restart()
{
    close();
    // Does not wait for the peer to answer the close: a socket still closing is aborted there.
    openStoredUrl();
}

void IWebSocketClient::openStoredUrl()
{
    m_reopenTimer.stop();
    m_reopening = false;
    if (!m_url.isValid()) {
        // Nothing to connect to (no open yet, or a refused address): stay not running.
        m_running = false;
        return;
    }
    // A socket that has not finished closing would ignore the new open. Dropping it is ours, not a drop to
    // heal from, so the reopening starts only after it.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    // Set only now because the abort above can run onStateChanged, which clears m_running, and set
    // before the open so that a failure of this attempt finds reopening allowed.
    m_reopening = true;
    m_running = true;
    m_socket.open(m_url);
}

// Doubles the first wait once per earlier reopen: 0 gives 2000, 1 gives 4000, 2 gives 8000, and 3
// reaches 16000, which is cut to 10000. The loop ends once the limit is reached, so a large count
// cannot overflow the int.
int IWebSocketClient::reopenDelayMs(int earlierReopens)
{
    int delay = FirstReopenDelayMs;
    for (int i = 0; i < earlierReopens && delay < LongestReopenDelayMs; ++i)
        delay *= 2;
    return qMin(delay, LongestReopenDelayMs);
}

void IWebSocketClient::scheduleReopen()
{
    // A drop and the unconnected state both report one failure: one reopen, one step of the back-off.
    if (!m_reopening || m_reopenTimer.isActive())
        return;
    // The count is passed on before it grows, so the first loss after a connection waits 2000 ms.
    // open and restart leave it as it is.
    const int delay = reopenDelayMs(m_reopensSinceConnected++);
    qDebug().noquote() << "WebSocket to" << m_url.toString() << "lost; opening it again in" << delay << "ms";
    m_reopenTimer.start(delay);
}

void IWebSocketClient::onReopenTimeout()
{
    // Close and every open stop the wait, so the socket is still unconnected here.
    openStoredUrl();
}

void IWebSocketClient::onConnected()
{
    m_running = true;
    // Only a completed connection resets the back-off; an attempt that merely starts does not.
    m_reopensSinceConnected = 0;
    qDebug() << "WebSocket connected to " << m_url.toString();
}

void IWebSocketClient::onMesssageReceived(const QString& message)
{
    // Calling an empty std::function throws, so a listener that was not set is skipped.
    if (m_firstSuccess)
        m_firstSuccess(message);
    if (m_secondSuccess)
        m_secondSuccess(message);
}

void IWebSocketClient::onStateChanged(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        qDebug() << "WS State change: Unconnected";
        m_running = false;
        // Catches an open that failed before it ever connected, as well as a drop.
        scheduleReopen();
        break;
    case QAbstractSocket::HostLookupState:
        qDebug() << "WS State change: Host Lookup";
        break;
    case QAbstractSocket::ConnectingState:
        qDebug() << "WS State change: Connecting";
        break;
    case QAbstractSocket::ConnectedState:
        qDebug() << "WS State change: Connected";
        break;
    case QAbstractSocket::BoundState:
        qDebug() << "WS State change: Bound";
        break;
    case QAbstractSocket::ListeningState:
        qDebug() << "WS State change: Listening";
        break;
    case QAbstractSocket::ClosingState:
        qDebug() << "WS State change: Closing";
        // Not running any more, but the reopen waits for the unconnected state.
        m_running = false;
        break;
    default:
        qDebug() << "WS State change: Undefined";
        break;
    }
}

QString IWebSocketClient::closeCodeText(int code)
{
    switch (code) {
    case 1000: return QStringLiteral("Normal closure");
    case 1001: return QStringLiteral("Going away");
    case 1002: return QStringLiteral("Protocol error");
    case 1003: return QStringLiteral("Datatype not supported");
    case 1004: return QStringLiteral("Reserved (1004)");
    case 1005: return QStringLiteral("Missing status code");
    case 1006: return QStringLiteral("Abnormal disconnection");
    case 1007: return QStringLiteral("Wrong datatype");
    case 1008: return QStringLiteral("Policy violated");
    case 1009: return QStringLiteral("Too much data");
    case 1010: return QStringLiteral("Missing extension");
    case 1011: return QStringLiteral("Bad operation");
    case 1015: return QStringLiteral("TLS handshake failed");
    default: return QStringLiteral("Unknown error");
    }
}

void IWebSocketClient::onErrorReceived(QWebSocketProtocol::CloseCode errorCode)
{
    m_running = false;
    const QString text = closeCodeText(int(errorCode));
    qWarning() << "WebSocket Error: " << text;
    qWarning() << "WebSocket Client Error: " << m_socket.errorString();
    const QString message = tr("IDS_NETWORK_ERROR") + text + QLatin1Char(' ') + QString::number(int(errorCode))
                            + QLatin1Char(' ') + m_socket.errorString();
    if (m_firstError)
        m_firstError(message);
    if (m_secondError)
        m_secondError(message);
}

void IWebSocketClient::onAboutToClose()
{
}

void IWebSocketClient::onDisconnected()
{
    m_running = false;
    // Scheduled before the listeners hear of it, so that a listener's own restart replaces the wait.
    scheduleReopen();
    // A listener that calls close from here stops the wait just started, so nothing is reopened.
    emit websocketDisconnected();
}

void IWebSocketClient::onErrorOccurred(QAbstractSocket::SocketError error)
{
    qDebug() << "WS: onErrorOccurred";
    qDebug() << "WS: Error: " << error;
    qDebug() << "WS: Error String: " << m_socket.errorString();
}

void IWebSocketClient::onPong(qlonglong, const QByteArray&)
{
}

void IWebSocketClient::onPingTimerTick()
{
}
