/*
 * Answers the protocol operations with defaults that do nothing and report false, and keeps the
 * transport and model pointers that derived protocols use. Both pointers start null and are tested
 * before they are followed, so the address, status and polling calls work before setInterface or
 * setModel.
 */
#include "PProtocol.h"

#include "IInterface.h"
#include "MModel.h"

#include <QDebug>

PProtocol::PProtocol() = default;

PProtocol::~PProtocol() = default;

bool PProtocol::send(TTransform*)
{
    return false;
}

bool PProtocol::receive(TTransform*)
{
    return false;
}

bool PProtocol::send(QList<TTransform*>)
{
    return false;
}

bool PProtocol::send(const QString&)
{
    return false;
}

bool PProtocol::receive(const QString&)
{
    return false;
}

bool PProtocol::readData(const QByteArray&, QString)
{
    return false;
}

void PProtocol::checkForSubscriptionResponseTimeout(QString)
{
}

QString PProtocol::getProtocolName()
{
    return QStringLiteral("----");
}

void PProtocol::setInterface(IInterface* transport)
{
    m_interface = transport;
}

void PProtocol::setModel(MModel* model)
{
    m_model = model;
}

void PProtocol::clearSubscriptions()
{
}

bool PProtocol::isSubscriptionSupported()
{
    return false;
}

void PProtocol::getMeterStatus(TTransform*)
{
}

QString PProtocol::getInterfaceAddress()
{
    return m_interface ? m_interface->getAddressString() : QString();
}

void PProtocol::disablePolling()
{
    if (m_model)
        m_model->setPollingEnable(false);
}

bool PProtocol::getInterfaceStatus()
{
    return m_interface && m_interface->getStatus();
}

void PProtocol::trace()
{
    qDebug() << this << getProtocolName() << m_interface;
}

// Does not emit onlineStateChanged; an override that wants the signal sent has to emit it itself.
bool PProtocol::onOnlineStateChanged(bool)
{
    return false;
}
