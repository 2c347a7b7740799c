#pragma once

#include "IInterface.h"

#include <QByteArray>
#include <QHostAddress>
#include <QQueue>
#include <QSemaphore>
#include <QThread>

// What the TCP and the UDP client have in common: the device's address and
// port, and the signals that drive their message worker. IQueuedClient<Worker>
// below adds the worker with the queues the client shares with it.
class IQueuedClientBase : public IInterface
{
    Q_OBJECT

public:
    // --- IInterface: the device ------------------------------------------
    /// Logs the object, its interface name, address, port, protocol and online flag.
    void trace() override;
    /// The device address in text form.
    QString getAddressString() override;
    void setAddress(const QHostAddress& address) override;
    /// The device port; its low 16 bits are used.
    void setPort(uint port) override;

    /// Sets the online flag, clears the error count and emits interfaceStateChanged.
    void announceInterfaceChanged(bool online);

    // --- what each link does its own way -----------------------------------
    /// Writes bytes to the device now; reports the count written (a failure never equals the size).
    virtual void onSendMessage(const QByteArray& bytes, uint& bytesWritten) = 0;
    /// Counts one failed attempt of the message with these bytes.
    virtual void onMessageSendError(QByteArray bytes) = 0;

    // --- seam (tests hold the clock; production keeps each sender's own) --
    /// Every message queued from now on, on any link, waits this long for its reply, whatever its sender
    /// asked (0: each waits its own time-out again). Tests whose devices answer hold it far past anything
    /// they wait for: an answer a loaded machine reads late then never makes a link ask again.
    static void setReplyTimeoutOverride(int ms);
    /// The wait of a message whose sender asked for timeoutMs.
    static int replyTimeoutFor(int timeoutMs);

signals:
    void startMessageProcessing();
    void quitMessageProcessing();
    void replyReady();
    /// The link reached Online from Connecting (a first connection, not a
    /// reconnect). Only the TCP client has a connection to announce.
    void connectionActive();

protected:
    QHostAddress m_address;
    uint m_port = 0;
};

// A client with its message worker (a child) and the two queues and counting
// semaphores it owns and shares with the worker: the messages to send (of the
// worker's message type) and the replies received.
template <typename Worker>
class IQueuedClient : public IQueuedClientBase
{
public:
    using Item = typename Worker::MessageType;

    /// Stores the protocol and hands it to the worker.
    void setProtocol(PProtocol* protocol) override
    {
        IInterface::setProtocol(protocol);
        m_worker->setProtocol(protocol);
    }

    /// Messages waiting for the worker.
    int queuedMessageCount() const { return m_messages ? int(m_messages->size()) : 0; }
    /// Replies received and not yet read by the worker.
    int queuedReplyCount() const { return m_replies ? int(m_replies->size()) : 0; }

protected:
    IQueuedClient()
        : m_messages(new QQueue<Item>), m_messageCount(new QSemaphore(0)), m_replies(new QQueue<QByteArray>),
          m_replyCount(new QSemaphore(0))
    {
    }

    // Runs after the link's own destructor has dropped its socket, so no
    // socket signal can reach the worker's queues while they go.
    ~IQueuedClient() override
    {
        if (m_worker) {
            disconnect(m_worker, nullptr, this, nullptr);
            m_worker->onQuitMessageProcessing();
            if (m_worker->isRunning()) {
                m_worker->exit(0);
                m_worker->wait(3000);
            }
            delete m_worker;
            m_worker = nullptr;
        }
        delete m_messages;
        delete m_messageCount;
        delete m_replies;
        delete m_replyCount;
    }

    /// Hands the queues to worker (a child of this client), connects the
    /// signals that drive it and starts its thread with the inherited priority.
    void startWorker(Worker* worker)
    {
        m_worker = worker;
        m_worker->initializeThreadObjects(m_messages, m_messageCount, m_replies, m_replyCount);
        connect(this, &IQueuedClientBase::startMessageProcessing, m_worker, &Worker::onStartMessageProcessing);
        connect(this, &IQueuedClientBase::quitMessageProcessing, m_worker, &Worker::onQuitMessageProcessing);
        connect(this, &IQueuedClientBase::replyReady, m_worker, &Worker::onReplyReady);
        connect(m_worker, &Worker::messageError, this, &IQueuedClientBase::onMessageSendError);
        m_worker->start(QThread::InheritPriority);
    }

    /// A SendImmediate message is written at once and its count written returned;
    /// any other type is queued for the worker (0).
    int sendOrQueue(const QByteArray& bytes, WaitType type, const char* expectedReply, int timeoutMs)
    {
        if (type == SendImmediate) {
            uint written = 0;
            onSendMessage(bytes, written);
            return int(written);
        }

        Item item;
        item.type = type;
        item.data = bytes;
        item.expectedReply = QByteArray(expectedReply);
        item.timeoutMs = replyTimeoutFor(timeoutMs);
        m_messages->enqueue(item);
        m_messageCount->release();
        return 0;
    }

    Worker* m_worker = nullptr; // child
    QQueue<Item>* m_messages = nullptr;
    QSemaphore* m_messageCount = nullptr;
    QQueue<QByteArray>* m_replies = nullptr;
    QSemaphore* m_replyCount = nullptr;
};
