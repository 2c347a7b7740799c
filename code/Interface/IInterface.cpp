/*
 * Inert defaults for a transport's operations, so a subclass overrides just what its link can do.
 * sendStatus and setProtocol do work on the stored members and stay useful when inherited.
 */
#include "IInterface.h"

#include <QDebug>

IInterface::IInterface() = default;

IInterface::~IInterface() = default;

bool IInterface::open()
{
    return false;
}

bool IInterface::close()
{
    return false;
}

void IInterface::attach()
{
}

void IInterface::release()
{
}

int IInterface::writeData(const char*, uint, WaitType, const char*, int)
{
    // A queued client also returns 0 for a message it has merely queued, so the count alone does
    // not tell refusal from waiting.
    return 0;
}

int IInterface::readData(char*, uint, char*, uint)
{
    return 0;
}

bool IInterface::waitOnWrite(int)
{
    return false;
}

void IInterface::sendStatus()
{
    emit interfaceStateChanged(m_online);
}

QString IInterface::getStatusLabel()
{
    return QStringLiteral("?");
}

void IInterface::trace()
{
    qDebug() << this << getInterfaceName();
}

QString IInterface::getInterfaceName()
{
    return QStringLiteral("Null Interface");
}

QString IInterface::getAddressString()
{
    return QString();
}

void IInterface::setAddress(const QHostAddress&)
{
}

void IInterface::setPort(uint)
{
}

int IInterface::getConnectionState()
{
    return 0;
}

void IInterface::setProtocol(PProtocol* protocol)
{
    // Stores the pointer only; a client with a worker extends this to hand the same protocol on.
    m_protocol = protocol;
}

bool IInterface::isSubscriptionStateKnown()
{
    return false;
}

void IInterface::clearSubscriptions()
{
}

bool IInterface::supportsSubscriptions()
{
    return false;
}

void IInterface::setSupportsSubscriptions(bool)
{
}

void IInterface::startStatusTimer()
{
}
