#include "IMessageWorker.h"

#include <QSemaphore>

IMessageWorkerBase::IMessageWorkerBase(QObject* client) : QThread(client)
{
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(DefaultReplyTimeoutMs);
    m_dispatchTimer.setSingleShot(true);
    m_dispatchTimer.setInterval(DispatchIntervalMs);
    connect(&m_dispatchTimer, &QTimer::timeout, this, &IMessageWorkerBase::onDispatch);
}

IMessageWorkerBase::~IMessageWorkerBase()
{
    if (isRunning()) {
        exit(0);
        wait(3000);
    }
}

void IMessageWorkerBase::setSharedQueues(QSemaphore* messageCount, QQueue<QByteArray>* replies,
                                         QSemaphore* replyCount)
{
    m_messageCount = messageCount;
    m_pReceivedMessagesQueue = replies;
    m_replyCount = replyCount;
}

void IMessageWorkerBase::run()
{
    exec();
}

void IMessageWorkerBase::onStartMessageProcessing()
{
    resetMessageProcessing();
    m_active = true;
    onDispatch();
}

void IMessageWorkerBase::onQuitMessageProcessing()
{
    m_active = false;
    m_dispatchTimer.stop();
    m_replyTimer.stop();
    resetMessageProcessing();
}

void IMessageWorkerBase::onReplyReady()
{
    if (m_state != WaitingForReply)
        return; // the next tick finds the replies
    // Unless every reply decides the message, the reply deadline keeps running:
    // a reply that does not answer the message (a late acknowledgement, an
    // unsolicited line) must not end the wait.
    m_dispatchTimer.stop();
    if (isEveryReplyDecisive())
        m_replyTimer.stop();
    onDispatch();
}

void IMessageWorkerBase::onDispatch()
{
    if (!m_active || !hasMessageQueue())
        return;

    // The mode is asked after each step: a reply line may switch it.
    switch (m_state) {
    case MessageIdle:
        if (!checkForMessage() && isSubscriptionMode())
            checkForReply();
        break;
    case WaitingForReply:
        // In subscription mode a message that still waits within its time-out
        // keeps the line; only a finished or failed one makes room for the next.
        if (!checkForReply() && isSubscriptionMode() && m_state != WaitingForReply)
            checkForMessage();
        break;
    case SendPending:
        sendCurrentMessage();
        break;
    }

    if (m_active)
        m_dispatchTimer.start(DispatchIntervalMs);
}

bool IMessageWorkerBase::checkForMessage()
{
    if (!m_messageCount || !m_messageCount->tryAcquire())
        return false;
    if (!takeNextMessage())
        return false; // cannot happen while queue and count move together
    m_attempts = 0;
    sendCurrentMessage();
    return true;
}

void IMessageWorkerBase::resetMessageProcessing()
{
    clearMessageQueue();
    if (m_messageCount)
        m_messageCount->tryAcquire(m_messageCount->available());
    dropReplies();
    m_state = MessageIdle;
}

void IMessageWorkerBase::dropReplies()
{
    if (m_pReceivedMessagesQueue)
        m_pReceivedMessagesQueue->clear();
    if (m_replyCount)
        m_replyCount->tryAcquire(m_replyCount->available());
}

bool IMessageWorkerBase::countFailedAttempt(int maxSends)
{
    dropReplies();
    m_replyTimer.stop();
    emit messageError(currentMessageData());

    if (m_attempts++ >= maxSends - 1) {
        m_state = MessageIdle;
        return true;
    }
    m_state = SendPending;
    return false;
}
