#pragma once

#include "IMessageWorker.h"
#include "MessageItem.h"

#include <QByteArray>

class ITcpClient;

// The message worker of a TCP client. It takes one queued message at a time,
// has the client write it, waits for its reply (an ACK byte, or a text that
// begins with the expected reply), hands the reply lines to the protocol and
// writes a failed message again, three writes at most.
//
// The life cycle (start, stop, the dispatch tick, the queues) is the one of
// every message worker (IMessageWorkerBase); this class adds how a message is
// written and how its reply is judged.
class ITcpClientThread : public IMessageWorker<MessageItem>
{
    Q_OBJECT

public:
    /// The worker of client (its parent); client may be null for a worker driven on its own.
    explicit ITcpClientThread(ITcpClient* client);

    /// In subscription mode replies are not matched to messages: every reply
    /// line goes to the protocol, whose routing table sorts it out.
    void setSupportsSubscriptions(bool on) { m_subscriptionMode = on; }
    bool isSubscriptionMode() const override { return m_subscriptionMode; }

    /// Writes of one message at most: the first and two more.
    static constexpr int MaxWrites = 3;

signals:
    /// Asks the client to write bytes; the client reports the count written.
    void sendMessage(const QByteArray& bytes, uint& bytesWritten);

private:
    // What one reply says about the message that waits for it.
    enum Verdict
    {
        Undecided, // not an answer to this message (a late ACK, an unsolicited line)
        Passed,
        Failed
    };

    void sendCurrentMessage() override;
    bool checkForReply() override;
    Verdict checkACK();
    Verdict checkQueryResponse();
    void receiveErrorDetected();
    void flushStaleReplies();
    void deliverUnsolicited(const QByteArray& reply);
    void deliverLines(const QByteArray& text, bool skipEmpty);

    bool m_subscriptionMode = false;
};
