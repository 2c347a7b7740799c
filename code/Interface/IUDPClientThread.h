#pragma once

#include "UDPMessageItem.h"

#include <QByteArray>
#include <QQueue>
#include <QThread>
#include <QTimer>

class IUDPClient;
class PProtocol;
class QSemaphore;

// The message worker of a UDP client. It takes one queued message at a time,
// has the client send it as one datagram, waits for the datagram that answers
// it, matches its lines against the expected reply prefixes, hands every line
// to the protocol with its tag, and sends a failed message again: four sends at
// most, after which the protocol gets "Timeout occoured" with the
// network-error marker.
//
// Like the TCP worker it derives from QThread only to run an idle event loop:
// the object, its timers and slots live on the main thread and the client
// calls it directly, so the queues and semaphores it shares with the client
// need no lock (the semaphores are counters, never a blocking acquire).
class IUDPClientThread : public QThread
{
    Q_OBJECT

public:
    enum MessageState
    {
        MessageIdle = 0,     // look for a message to send
        WaitingForReply = 1, // a datagram was sent and its answer is awaited
        SendPending = 2      // send the current message again
    };

    explicit IUDPClientThread(IUDPClient* client);
    ~IUDPClientThread() override;

    /// The client's two queues and their counting semaphores (owned by the client).
    void initializeThreadObjects(QQueue<UDPMessageItem>* messages, QSemaphore* messageCount,
                                 QQueue<QByteArray>* replies, QSemaphore* replyCount);
    bool isMessageProcessingActive() const { return m_active; }
    /// The protocol that receives reply lines (not owned).
    void setProtocol(PProtocol* protocol) { m_protocol = protocol; }
    MessageState getMessageState() const { return m_state; }
    /// Never used by the loudspeaker protocol: its replies are texts, not ACK bytes.
    bool checkACK() { return false; }

    /// Sends per message before the protocol is told of a network error.
    static constexpr int MaxSends = 4;
    static constexpr int DefaultReplyTimeoutMs = 200;
    static constexpr int DispatchIntervalMs = 10;

signals:
    /// One failed attempt of the message with these bytes.
    void messageError(QByteArray bytes);

public slots:
    void onStartMessageProcessing();
    void onQuitMessageProcessing();
    void onReplyReady();
    void onDispatch();

protected:
    void run() override;

private:
    bool checkForMessage();
    void sendCurrentMessage();
    bool checkForReply();
    bool checkQueryResponse();
    void receiveErrorDetected();
    void processNetworkErrorAfterRetryLmitReached();
    void checkAndStopMessageProcessing();
    void resetMessageProcessing();

    PProtocol* m_protocol = nullptr; // not owned
    QQueue<UDPMessageItem>* m_pMessagesToSendQueue = nullptr;
    QSemaphore* m_messageCount = nullptr;
    QQueue<QByteArray>* m_pReceivedMessagesQueue = nullptr;
    QSemaphore* m_replyCount = nullptr;
    bool m_active = false;
    UDPMessageItem m_current;
    int m_attempts = 0;
    MessageState m_state = MessageIdle;
    // Only whether it runs is read: it is the current attempt's deadline.
    QTimer m_replyTimer;
    QTimer m_dispatchTimer;
    IUDPClient* m_client = nullptr; // the parent
};
