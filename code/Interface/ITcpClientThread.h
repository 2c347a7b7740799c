#pragma once

#include "MessageItem.h"

#include <QByteArray>
#include <QQueue>
#include <QThread>
#include <QTimer>

class ITcpClient;
class PProtocol;
class QSemaphore;

// The message worker of a TCP client. It takes one queued message at a time,
// has the client write it, waits for its reply (an ACK byte, or a text that
// begins with the expected reply), hands the reply lines to the protocol and
// writes a failed message again, three writes at most.
//
// The object derives from QThread and its thread is started, but that thread
// only runs an idle event loop: the worker, its timers and its slots live on
// the main thread, and the client's signals reach it as direct calls. That is
// why the queues and semaphores it shares with the client need no lock; the
// semaphores are used as counters only (never a blocking acquire). Never move
// this object or the client's socket to another thread.
class ITcpClientThread : public QThread
{
    Q_OBJECT

public:
    enum MessageState
    {
        MessageIdle = 0,     // look for a message to send
        WaitingForReply = 1, // a message was written and its reply is awaited
        SendPending = 2      // write the current message again
    };

    /// The worker of client (its parent); client may be null for a worker driven on its own.
    explicit ITcpClientThread(ITcpClient* client);
    ~ITcpClientThread() override;

    /// The client's two queues and their counting semaphores (owned by the client).
    void initializeThreadObjects(QQueue<MessageItem>* messages, QSemaphore* messageCount,
                                 QQueue<QByteArray>* replies, QSemaphore* replyCount);

    bool isMessageProcessingActive() const { return m_active; }
    /// The protocol that receives reply lines (not owned).
    void setProtocol(PProtocol* protocol) { m_protocol = protocol; }
    /// In subscription mode replies are not matched to messages: every reply
    /// line goes to the protocol, whose routing table sorts it out.
    void setSupportsSubscriptions(bool on) { m_subscriptionMode = on; }
    bool isSubscriptionMode() const { return m_subscriptionMode; }
    MessageState getMessageState() const { return m_state; }

    /// Default wait for a reply when a message names none.
    static constexpr int DefaultReplyTimeoutMs = 200;
    /// The dispatch tick.
    static constexpr int DispatchIntervalMs = 10;

signals:
    /// One failed attempt of the message with these bytes (the client counts it).
    void messageError(QByteArray bytes);
    /// Asks the client to write bytes; the client reports the count written.
    void sendMessage(const QByteArray& bytes, uint& bytesWritten);

public slots:
    void onStartMessageProcessing();
    void onQuitMessageProcessing();
    void onReplyReady();
    void onDispatch();

protected:
    void run() override;

private:
    // What one reply says about the message that waits for it.
    enum Verdict
    {
        Undecided, // not an answer to this message (a late ACK, an unsolicited line)
        Passed,
        Failed
    };

    bool checkForMessage();
    void sendCurrentMessage();
    bool checkForReply();
    Verdict checkACK();
    Verdict checkQueryResponse();
    void receiveErrorDetected();
    void resetMessageProcessing();
    void flushStaleReplies();
    void deliverUnsolicited(const QByteArray& reply);
    void deliverLines(const QByteArray& text, bool skipEmpty);

    PProtocol* m_protocol = nullptr; // not owned
    QQueue<MessageItem>* m_pMessagesToSendQueue = nullptr;
    QSemaphore* m_messageCount = nullptr;
    QQueue<QByteArray>* m_pReceivedMessagesQueue = nullptr;
    QSemaphore* m_replyCount = nullptr;
    bool m_active = false;
    MessageItem m_current;
    int m_attempts = 0;
    MessageState m_state = MessageIdle;
    // Only whether it runs is tested: it is the current message's reply deadline.
    QTimer m_replyTimer;
    QTimer m_dispatchTimer;
    bool m_subscriptionMode = false;
};
