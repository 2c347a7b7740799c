#pragma once

#include "IQueuedClient.h"
#include "ITcpClientThread.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QTimer>

class QTcpSocket;
class UHostProbe;

// The transport of a processor chassis: one TCP connection to the device's
// control port. It reconnects on its own when the link drops, announces the
// link through interfaceStateChanged, queues the protocol's messages for its
// worker (ITcpClientThread) and cuts incoming data into replies for it. The
// address, port, worker and queues are kept as in every queued client
// (IQueuedClient); what is below is the TCP link's own.
//
// Everything runs on the main thread (see ITcpClientThread). The connection
// machine learns what happens from the socket's own signals: each event is
// recorded, then the handler of the current state runs once.
class ITcpClient : public IQueuedClient<ITcpClientThread>
{
    Q_OBJECT

public:
    enum ConnectionState
    {
        Idle = 0,
        Connecting = 1,
        Online = 2,
        Reconnecting = 3,
        Resetting = 4
    };

    ITcpClient();
    ~ITcpClient() override;

    // --- IInterface -------------------------------------------------------
    /// Connects (a fresh socket each time); true when connected within the connect wait.
    /// Otherwise the client keeps retrying and announces the link when it comes up.
    bool open() override;
    /// Stops message processing, disconnects and drops the socket.
    bool close() override;
    void attach() override;
    void release() override;
    /// Queues a message for the worker (returns 0) or, for SendImmediate, writes it now
    /// (returns the bytes written). Without a socket the message is lost.
    int writeData(const char* data, uint length, WaitType type, const char* expectedReply, int timeoutMs) override;
    int readData(char* buffer, uint size, char* expected, uint expectedSize) override;
    bool waitOnWrite(int ms) override;
    QString getStatusLabel() override;
    QString getInterfaceName() override;
    int getConnectionState() override;
    bool isSubscriptionStateKnown() override;
    void clearSubscriptions() override;
    /// True once the processor has accepted the subscription probe (and that is still known).
    bool supportsSubscriptions() override;
    void setSupportsSubscriptions(bool supported) override;
    void startStatusTimer() override;

    // --- connection machine ----------------------------------------------
    /// The connection state is Online.
    bool isOnline() const { return m_connectionState == Online; }
    void startRetryTimer();
    void stopRetryTimer();
    bool isSocketObjectExists() const { return m_TcpSocket != nullptr; }
    void setupTimers();

    // --- seams (tests shorten the clocks; production keeps the defaults) --
    /// Time between reconnection attempts (1500 ms).
    void setRetryInterval(int ms) { m_retryTimer.setInterval(ms); }
    /// Time without incoming data after a write before the host is probed (30 s).
    void setHostStatusInterval(int ms) { m_hostStatusTimer.setInterval(ms); }
    /// Quiet time after which a held reply tail is passed on without its terminator (50 ms).
    void setHeldReplyQuietTime(int ms) { m_heldReplyTimer.setInterval(ms); }
    /// Longest wait of close() for queued bytes to leave before the socket is aborted (30 s).
    void setDisconnectWait(int ms) { m_disconnectWait = ms; }
    /// Replaces the host probe of the watchdog; the client takes ownership.
    void setHostProbe(UHostProbe* probe);
    UHostProbe* getHostProbe() const { return m_hostProbe; }
    /// Takes bytes as if one read of the socket had returned them: they join the held reply tail and every
    /// complete reply goes to the worker's queue. The socket's own reads come in here; tests and the fuzz
    /// target call it directly to drive the reassembly without a socket. Ignored without a protocol.
    void receiveBytes(const QByteArray& data);
    /// The quiet-time flush, run now: a held reply tail is passed on without its terminator.
    void flushHeldReply();
    /// Whether a quiet link is probed with "SUB" (on by default). A client that carries anything but the
    /// processor protocol turns it off: the probe would land inside its byte stream.
    void setHostStatusWatchdogEnabled(bool enabled);

    static constexpr int RetryIntervalMs = 1500;
    static constexpr int HostStatusIntervalMs = 30000;
    static constexpr int DisconnectWaitMs = 30000;
    /// Failed attempts on a link that is up before it is reset at the next socket event.
    static constexpr int ResetErrorCount = 13;
    /// Longest unterminated reply tail held while waiting for the rest of it.
    static constexpr int MaxHeldReplyBytes = 64 * 1024;
    /// Quiet time after which a held reply tail is passed on without its terminator.
    static constexpr int HeldReplyQuietMs = 50;

public slots:
    void onConnected();
    void onDisconnected();
    void retry();
    void dataReady();
    void error(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void onMessageSendError(QByteArray bytes) override;
    void onSendMessage(const QByteArray& bytes, uint& bytesWritten) override;
    void onHostStatusTimerTimesout();
    void onReadyReadStandardOutput(const QString& output);

private:
    bool connectToServer();
    void dispatchConnectionState();
    void leaveOnline();
    void takeReceivedData(bool flushAll);
    void queueReplies(QByteArray data);
    void dropHeldReply();

    QTcpSocket* m_TcpSocket = nullptr; // child; made by open, dropped by close
    int m_disconnectWait = DisconnectWaitMs;
    int m_lastSocketError = -1;
    int m_lastSocketState = QAbstractSocket::UnconnectedState;
    ConnectionState m_connectionState = Idle;
    QTimer m_retryTimer;
    QTimer m_hostStatusTimer;
    bool m_subscriptionsSupported = false;
    bool m_subscriptionStateKnown = false;
    UHostProbe* m_hostProbe = nullptr; // child
    bool m_watchdogEnabled = true;

    // TCP may cut a reply anywhere: the unterminated tail of a read waits
    // here for the rest, bounded in size and time.
    QByteArray m_heldReply;
    QTimer m_heldReplyTimer;
};
