#include "ITcpClientThread.h"

#include "ITcpClient.h"
#include "PProtocol.h"

#include <QDebug>
#include <QSemaphore>
#include <QTime>

namespace {

constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr char Cr = 0x0D;

bool isAckOrNak(char c)
{
    return c == Ack || c == Nak;
}

// Number of leading ACK/NAK bytes: the processor puts them before a reply's text.
int leadingAckNakCount(const QByteArray& reply)
{
    int n = 0;
    while (n < reply.size() && isAckOrNak(reply.at(n)))
        ++n;
    return n;
}

QString timeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
}

} // namespace

ITcpClientThread::ITcpClientThread(ITcpClient* client) : IMessageWorker(client)
{
}

void ITcpClientThread::sendCurrentMessage()
{
    if (m_current.data.isEmpty())
        return;

    // Whatever is queued now came before this write, so it cannot be this
    // message's answer: pass it on as unsolicited lines instead of letting
    // it decide the message.
    if (!m_subscriptionMode)
        flushStaleReplies();

    uint written = 0;
    emit sendMessage(m_current.data, written);
    if (written != uint(m_current.data.size())) {
        m_state = SendPending; // written again whole on the next tick; not a failed attempt
        return;
    }

    if (m_current.type != WaitForAck && m_current.type != WaitForResponse) {
        // NoWait; a queued SendImmediate or batch type is treated the same (no caller queues one).
        m_state = MessageIdle;
        return;
    }

    m_state = WaitingForReply;
    // Timed in subscription mode as well: a reply that takes longer than one
    // tick is normal on a network and must not count as a failure.
    m_replyTimer.start(m_current.timeoutMs > 0 ? m_current.timeoutMs : DefaultReplyTimeoutMs);
}

bool ITcpClientThread::checkForReply()
{
    if (m_state != WaitingForReply && !m_subscriptionMode)
        return false;

    bool taken = false;
    bool decided = false;
    bool passed = false;
    while (m_replyCount && m_replyCount->tryAcquire()) {
        taken = true;
        const Verdict verdict =
            (m_current.type == WaitForAck && !m_subscriptionMode) ? checkACK() : checkQueryResponse();
        if (verdict != Undecided) {
            decided = true;
            // Any reply of this pass that answers the message completes it.
            passed = passed || verdict == Passed;
        }
    }
    if (!m_active)
        return taken; // a reply line made the protocol stop this link

    if (decided) {
        if (passed) {
            m_replyTimer.stop();
            m_state = MessageIdle;
        } else {
            receiveErrorDetected();
        }
    } else if (m_state == WaitingForReply && !m_replyTimer.isActive()) {
        receiveErrorDetected();
        if (m_protocol)
            m_protocol->checkForSubscriptionResponseTimeout(QString::fromUtf8(m_current.expectedReply));
    }
    return taken;
}

ITcpClientThread::Verdict ITcpClientThread::checkACK()
{
    if (m_pReceivedMessagesQueue->isEmpty())
        return Undecided;
    const QByteArray reply = m_pReceivedMessagesQueue->dequeue();
    if (reply.isEmpty())
        return Undecided; // an empty piece between two ";" answers nothing

    const char first = reply.at(0);
    if (first == Ack) {
        // An acknowledgement may carry a value in the same read; route it by its key.
        deliverUnsolicited(reply);
        return Passed;
    }
    if (first == Nak) {
        qDebug().noquote() << timeStamp() << "RECEIVED NAK, not ACK";
        return Failed;
    }
    // Text without ACK or NAK is a value pushed or answered for another
    // message; the acknowledgement (or the time-out) still decides this one.
    qDebug().noquote() << timeStamp() << "RECEIVED FIRST BYTE = " + QString(QLatin1Char(first)) + ", EXPECTED ACK";
    deliverUnsolicited(reply);
    return Undecided;
}

ITcpClientThread::Verdict ITcpClientThread::checkQueryResponse()
{
    const QByteArray reply = m_pReceivedMessagesQueue->isEmpty() ? QByteArray() : m_pReceivedMessagesQueue->dequeue();
    const int lead = leadingAckNakCount(reply);
    const QByteArray rest = reply.mid(lead);

    if (!m_subscriptionMode && lead > 0 && rest.isEmpty() && !reply.contains(Nak))
        return Undecided; // a late set acknowledgement is not the answer to a query

    const bool result = m_subscriptionMode || rest.startsWith(m_current.expectedReply);
    if (!result || !m_protocol)
        return result ? Passed : Failed;
    if (!rest.isEmpty())
        deliverLines(rest, false);
    return Passed;
}

void ITcpClientThread::receiveErrorDetected()
{
    if (countFailedAttempt(MaxWrites))
        qWarning() << "No valid reply after three writes, message dropped:" << m_current.data;
}

void ITcpClientThread::flushStaleReplies()
{
    while (m_replyCount && m_replyCount->tryAcquire()) {
        if (m_pReceivedMessagesQueue->isEmpty())
            break;
        deliverUnsolicited(m_pReceivedMessagesQueue->dequeue());
    }
}

void ITcpClientThread::deliverUnsolicited(const QByteArray& reply)
{
    // A bare ACK or NAK carries nothing to route.
    const QByteArray rest = reply.mid(leadingAckNakCount(reply));
    if (!rest.isEmpty())
        deliverLines(rest, true);
}

void ITcpClientThread::deliverLines(const QByteArray& text, bool skipEmpty)
{
    if (!m_protocol)
        return;
    const QList<QByteArray> lines = text.split(Cr);
    for (const QByteArray& line : lines) {
        if (skipEmpty && line.isEmpty())
            continue;
        m_protocol->readData(line, QString());
    }
}
