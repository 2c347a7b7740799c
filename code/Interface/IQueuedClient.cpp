/*
 * Keeps the device address and port for the queued clients, announces link changes and decides how
 * long a message waits for its reply.
 */
#include "IQueuedClient.h"

#include <QDebug>

namespace {

int& replyTimeoutOverride()
{
    static int ms = 0;
    return ms;
}

} // namespace

void IQueuedClientBase::trace()
{
    qDebug() << this << getInterfaceName() << getAddressString() << m_port << m_protocol << m_online;
}

QString IQueuedClientBase::getAddressString()
{
    return m_address.toString();
}

void IQueuedClientBase::setAddress(const QHostAddress& address)
{
    m_address = address;
}

void IQueuedClientBase::setPort(uint port)
{
    m_port = port;
}

void IQueuedClientBase::announceInterfaceChanged(bool online)
{
    // Flag and count are set before the signal, so a directly connected slot already reads the new
    // state.
    m_online = online;
    m_errorCount = 0;
    emit interfaceStateChanged(online);
}

void IQueuedClientBase::setReplyTimeoutOverride(int ms)
{
    replyTimeoutOverride() = ms;
}

int IQueuedClientBase::replyTimeoutFor(int timeoutMs)
{
    // With an override of 5000, a requested 200 becomes 5000; with 0 it stays 200.
    return replyTimeoutOverride() > 0 ? replyTimeoutOverride() : timeoutMs;
}
