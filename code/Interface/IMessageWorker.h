#pragma once

#include <QByteArray>
#include <QQueue>
#include <QThread>
#include <QTimer>

class PProtocol;
class QSemaphore;

// What the message workers of the TCP and the UDP client have in common: one
// queued message in flight at a time, a state machine driven by a 10 ms
// dispatch tick and by the client's replyReady, a reply deadline, and the
// queues and counting semaphores the client owns. How a message goes out and
// how a reply is judged is each link's own (sendCurrentMessage, checkForReply);
// IMessageWorker<Item> below adds the queue of the link's message type.
//
// The object derives from QThread and its thread is started, but that thread
// only runs an idle event loop: the worker, its timers and its slots live on
// the main thread, and the client's signals reach it as direct calls. That is
// why the queues and semaphores it shares with the client need no lock; the
// semaphores are used as counters only (never a blocking acquire). Never move
// a worker or its client's socket to another thread.
class IMessageWorkerBase : public QThread
{
    Q_OBJECT

public:
    enum MessageState
    {
        MessageIdle = 0,     // look for a message to send
        WaitingForReply = 1, // a message was written and its reply is awaited
        SendPending = 2      // write the current message again
    };

    ~IMessageWorkerBase() override;

    bool isMessageProcessingActive() const { return m_active; }
    /// The protocol that receives reply lines (not owned).
    void setProtocol(PProtocol* protocol) { m_protocol = protocol; }
    MessageState getMessageState() const { return m_state; }
    /// In subscription mode replies are not matched to messages, so they are
    /// also taken while no message waits for one. Only the TCP link has it.
    virtual bool isSubscriptionMode() const { return false; }

    /// Default wait for a reply when a message names none.
    static constexpr int DefaultReplyTimeoutMs = 200;
    /// The dispatch tick.
    static constexpr int DispatchIntervalMs = 10;

signals:
    /// One failed attempt of the message with these bytes (the client counts it).
    void messageError(QByteArray bytes);

public slots:
    /// Empties both queues, then dispatches at once and on every tick.
    void onStartMessageProcessing();
    /// Stops the ticks and empties both queues.
    void onQuitMessageProcessing();
    /// A reply was queued: judged at once when a message waits for one, else on a later tick.
    /// Whether the reply deadline keeps running meanwhile is the link's (isEveryReplyDecisive).
    void onReplyReady();
    void onDispatch();

protected:
    /// The worker of client (its parent); client may be null for a worker driven on its own.
    explicit IMessageWorkerBase(QObject* client);

    void run() override;

    // --- what each link does its own way ----------------------------------
    /// Writes the current message (again) and sets the state that follows.
    virtual void sendCurrentMessage() = 0;
    /// Judges the queued replies; true when at least one was taken.
    virtual bool checkForReply() = 0;
    /// Whether every reply passes or fails the message that waits for it. Then an announced reply ends
    /// the wait: the reply deadline stops, and when nothing is queued to judge the attempt fails at once
    /// rather than at the deadline. Where a reply may answer nothing (TCP: a late acknowledgement, an
    /// unsolicited line) the deadline keeps running.
    virtual bool isEveryReplyDecisive() const { return false; }

    // --- the typed message queue (IMessageWorker<Item>) --------------------
    virtual bool hasMessageQueue() const = 0;
    /// Makes the first queued message the current one; false when the queue is empty.
    virtual bool takeNextMessage() = 0;
    virtual void clearMessageQueue() = 0;
    virtual QByteArray currentMessageData() const = 0;

    /// The client's semaphore of the message queue and its reply queue with its semaphore.
    void setSharedQueues(QSemaphore* messageCount, QQueue<QByteArray>* replies, QSemaphore* replyCount);
    /// Takes the next queued message and writes it; false when none was queued.
    bool checkForMessage();
    /// Empties both queues and brings both semaphores to 0; the state becomes MessageIdle.
    /// The current message and its attempt count are left as they are.
    void resetMessageProcessing();
    /// Empties the reply queue and brings its semaphore to 0.
    void dropReplies();
    /// One failed attempt of the current message: the replies queued now are
    /// dropped and messageError is emitted. True when the message has had all
    /// its maxSends (the state is then MessageIdle); otherwise it is written
    /// again on the next tick (SendPending).
    bool countFailedAttempt(int maxSends);

    PProtocol* m_protocol = nullptr; // not owned
    QSemaphore* m_messageCount = nullptr;
    QQueue<QByteArray>* m_pReceivedMessagesQueue = nullptr;
    QSemaphore* m_replyCount = nullptr;
    bool m_active = false;
    int m_attempts = 0;
    MessageState m_state = MessageIdle;
    // Only whether it runs is tested: it is the current message's reply deadline.
    QTimer m_replyTimer;
    QTimer m_dispatchTimer;
};

// A message worker whose queue holds Item (MessageItem for TCP,
// UDPMessageItem for UDP): the queue and the current message.
template <typename Item>
class IMessageWorker : public IMessageWorkerBase
{
public:
    using MessageType = Item;

    /// The client's two queues and their counting semaphores (owned by the client).
    void initializeThreadObjects(QQueue<Item>* messages, QSemaphore* messageCount, QQueue<QByteArray>* replies,
                                 QSemaphore* replyCount)
    {
        m_pMessagesToSendQueue = messages;
        setSharedQueues(messageCount, replies, replyCount);
    }

protected:
    using IMessageWorkerBase::IMessageWorkerBase;

    bool hasMessageQueue() const override { return m_pMessagesToSendQueue != nullptr; }

    bool takeNextMessage() override
    {
        if (m_pMessagesToSendQueue->isEmpty())
            return false;
        m_current = m_pMessagesToSendQueue->dequeue();
        return true;
    }

    void clearMessageQueue() override
    {
        if (m_pMessagesToSendQueue)
            m_pMessagesToSendQueue->clear();
    }

    QByteArray currentMessageData() const override { return m_current.data; }

    QQueue<Item>* m_pMessagesToSendQueue = nullptr;
    Item m_current;
};
