/*
 * Sends one message at a time through the client and decides from the datagrams that come back, or
 * from their absence, whether it is done, repeated or given up. sendCurrentMessage() starts the
 * wait, checkForReply() drains the announced datagrams, and checkQueryResponse() compares each
 * with m_current and passes its lines to the protocol. Every kind of failure ends in
 * receiveErrorDetected(). Once the send queue is empty after a finished message, the worker
 * switches itself off, and the client's next writeData() starts it again.
 */
#include "IUDPClientThread.h"

#include "IUDPClient.h"
#include "PProtocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSemaphore>
#include <QTime>

namespace {

constexpr char Cr = 0x0D;

// The markers put before a reply's tag. The protocol looks for the same
// translated texts; with no translation entry each is its key.
QString nackMarker() { return QCoreApplication::translate("IUDPClientThread", "IDS_NACK_RECEIVED"); }
QString unknownMarker() { return QCoreApplication::translate("IUDPClientThread", "IDS_UNKNOWN_RECEIVED"); }
QString networkErrorMarker() { return QCoreApplication::translate("IUDPClientThread", "IDS_NETWORK_ERROR"); }

// Trimmed, then one trailing CR removed and trimmed again.
QByteArray trimReply(const QByteArray& text)
{
    // trimmed() also counts CR and LF as white space, so a terminator at the end gives no empty
    // last line when the text is split at CR, and line counts stay comparable.
    QByteArray t = text.trimmed();
    if (t.endsWith(Cr)) {
        t.chop(1);
        t = t.trimmed();
    }
    return t;
}

} // namespace

IUDPClientThread::IUDPClientThread(IUDPClient* client) : IMessageWorker(client), m_client(client)
{
}

void IUDPClientThread::sendCurrentMessage()
{
    if (m_current.data.isEmpty() || !m_client)
        return;
    uint written = 0;
    m_client->onSendMessage(m_current.data, written);
    // A datagram that did not go out whole counts as a failed attempt at once, without waiting for
    // the reply timer.
    if (written != uint(m_current.data.size())) {
        receiveErrorDetected();
        return;
    }
    m_state = WaitingForReply;
    m_replyTimer.start(m_current.timeoutMs);
}

bool IUDPClientThread::checkForReply()
{
    if (m_state != WaitingForReply)
        return false;

    bool taken = false;
    bool result = false;
    while (m_replyCount && m_replyCount->tryAcquire()) {
        taken = true;
        // Only the last datagram's verdict counts.
        result = (m_current.type == WaitForResponse || m_current.type == WaitForMultiResponse) && checkQueryResponse();
        if (!m_active)
            return true; // a delivered line made the protocol close this link
    }

    if (taken) {
        if (result) {
            m_state = MessageIdle;
            checkAndStopMessageProcessing();
        } else {
            receiveErrorDetected();
        }
    } else if (!m_replyTimer.isActive()) {
        receiveErrorDetected();
    }
    return taken;
}

bool IUDPClientThread::checkQueryResponse()
{
    const QByteArray reply =
        trimReply(m_pReceivedMessagesQueue->isEmpty() ? QByteArray() : m_pReceivedMessagesQueue->dequeue());
    const QByteArray expected = trimReply(m_current.expectedReply);

    const QList<QByteArray> lines = reply.split(Cr);
    const QList<QByteArray> expectedLines = expected.split(Cr);
    // In a batch, line i answers prefix i. With the prefixes "A" and "B", the reply lines "ACK A
    // 1" and "NACK B" are delivered as "A 1" with tag "A" and as "B" with the refusal marker
    // before "B". If the counts differ, an expected text of several lines matches no single line,
    // and the attempt fails.
    const bool batchMatching = m_current.type == WaitForMultiResponse && lines.size() == expectedLines.size();

    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i).trimmed();
        bool refused = false;
        // Has to be tested before the plain NACK, which would match it too and turn a request to
        // wait into a final refusal.
        if (line.startsWith("NACK BUSY"))
            return false; // the device will answer later: the whole message is sent again
        if (line.startsWith("ACK")) {
            line.remove(0, 3);
        } else if (line.startsWith("NACK")) {
            line.remove(0, 4);
            refused = true;
        }
        line = line.trimmed();

        QString tag;
        if (batchMatching) {
            QByteArray prefix = expectedLines.at(i);
            prefix.replace(Cr, QByteArray());
            prefix = prefix.trimmed();
            const QString prefixText = QString::fromUtf8(prefix);
            // A wrong line in a batch is delivered with the unknown marker and does not fail the
            // message; outside a batch, a mismatch does.
            if (!line.startsWith(prefix))
                tag = unknownMarker() + prefixText;
            else
                tag = refused ? nackMarker() + prefixText : prefixText;
        } else {
            if (!line.startsWith(expected))
                return false;
            const QString expectedText = QString::fromUtf8(expected);
            tag = refused ? nackMarker() + expectedText : expectedText;
        }

        // A bare ACK or NACK has become empty by now and has nothing to deliver.
        if (m_protocol && !line.isEmpty()) {
            m_protocol->readData(line, tag);
            if (!m_active)
                return true; // the protocol closed the link; the rest of the datagram is moot
        }
    }
    return true;
}

void IUDPClientThread::receiveErrorDetected()
{
    if (countFailedAttempt(MaxSends)) {
        // The protocol is told first: if it queues another message in response, the check below
        // finds the queue filled and the worker keeps running.
        processNetworkErrorAfterRetryLmitReached();
        checkAndStopMessageProcessing();
    }
}

void IUDPClientThread::processNetworkErrorAfterRetryLmitReached()
{
    if (!m_protocol)
        return;
    qDebug() << "UDPThread::  processNetworkErrorAfterRetryLmitReached: "
             << QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
    // The same text goes out whether the last attempt timed out, was not sent or got a wrong
    // reply; the tag names the query that failed.
    m_protocol->readData(QByteArray("Timeout occoured"),
                         networkErrorMarker() + QString::fromUtf8(m_current.expectedReply));
}

void IUDPClientThread::checkAndStopMessageProcessing()
{
    if (m_pMessagesToSendQueue && m_pMessagesToSendQueue->isEmpty()) {
        // writeData() looks at this flag to decide whether the worker must be started again, so it
        // has to be cleared together with stopping the timer.
        m_active = false;
        m_dispatchTimer.stop();
    }
}
