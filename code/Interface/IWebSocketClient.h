#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketProtocol>

#include <functional>

// Keeps one WebSocket to an amplifier of the JSON line and hands every text frame to two listeners, the
// dashboard protocol first and the live-meter repository second. The amplifier speaks socket.io on this
// path, but the listeners only need its event frames, so the socket is opened as a plain WebSocket and this
// client never sends anything.
//
// From open (or restart) until close, a stream that drops or fails to open is opened again by itself: an
// amplifier that reboots, or starts after the design was opened, must not leave the meters frozen. The waits
// back off so that an amplifier that is gone is not hammered; only one open is ever under way.
class IWebSocketClient : public QObject
{
    Q_OBJECT

public:
    using TextCallback = std::function<void(const QString&)>;

    explicit IWebSocketClient(QObject* parent = nullptr);
    ~IWebSocketClient() override;

    // --- connection ----------------------------------------------------------------------------
    /// Opens "ws://<host>/socket.io"; a host that is not a plain address opens nothing.
    void open(const QString& host);
    /// Closes with the normal close code; not running from now on, and not reopened by itself.
    void close();
    /// Closes, then opens the address of the last open again (at once, in place of a reopen that waits).
    void restart();
    /// True from open or restart until close or a disconnect.
    bool getIsRunning() const { return m_running; }
    QUrl getUrl() const { return m_url; }

    // --- reopening by itself -------------------------------------------------------------------
    /// The wait before the first reopen after a drop or a failed open.
    static constexpr int FirstReopenDelayMs = 2000;
    /// Each further failed open doubles the wait, up to this; an open that succeeds starts again at the first.
    static constexpr int LongestReopenDelayMs = 10000;
    /// The wait before a reopen when this many reopens since the last successful open came before it.
    static int reopenDelayMs(int earlierReopens);
    /// Whether a reopen is waiting for its time.
    bool isReopenPending() const { return m_reopenTimer.isActive(); }
    /// The wait the pending reopen was given (0 when none is pending).
    int pendingReopenDelayMs() const { return m_reopenTimer.isActive() ? m_reopenTimer.interval() : 0; }

    // --- listeners -----------------------------------------------------------------------------
    void setFirstSuccessCallBack(TextCallback callback) { m_firstSuccess = std::move(callback); }
    void setFirstErrorCallBack(TextCallback callback) { m_firstError = std::move(callback); }
    void setSecondSuccessCallBack(TextCallback callback) { m_secondSuccess = std::move(callback); }
    void setSecondErrorCallBack(TextCallback callback) { m_secondError = std::move(callback); }

    /// The text of a close code ("Normal closure", "Going away", ...; "Unknown error" for others).
    static QString closeCodeText(int code);

signals:
    /// The socket disconnected; emitted after the running flag is cleared.
    void websocketDisconnected();

public slots:
    void onConnected();
    void onMesssageReceived(const QString& message);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onErrorReceived(QWebSocketProtocol::CloseCode errorCode);
    void onAboutToClose();
    void onDisconnected();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onPong(qlonglong elapsedTime, const QByteArray& payload);
    void onPingTimerTick();

private:
    void openStoredUrl();
    /// After a drop or a failed open: opens again once the back-off has passed.
    void scheduleReopen();
    void onReopenTimeout();

    QWebSocket m_socket;
    QUrl m_url;
    bool m_running = false;
    bool m_closing = false;
    TextCallback m_firstSuccess;
    TextCallback m_firstError;
    TextCallback m_secondSuccess;
    TextCallback m_secondError;
    QTimer m_pingTimer; // kept for keep-alive pings; never started
    QTimer m_reopenTimer;
    bool m_reopening = false; // from open or restart until close
    int m_reopensSinceConnected = 0;
};
