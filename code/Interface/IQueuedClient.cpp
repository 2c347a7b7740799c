#include "IQueuedClient.h"

#include <QDebug>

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
    m_online = online;
    m_errorCount = 0;
    emit interfaceStateChanged(online);
}
