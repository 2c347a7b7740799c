/*
 * Converts numbers to and from the decimal text held by the base class, and formats a separate
 * link text for display. Text that does not parse reads as 0.
 */
#include "TStrV.h"

#include "CAttributes.h"

void TStrV::init()
{
    CAttributes* attributes = getAttributes();
    if (!attributes)
        return;
    m_precision = attributes->getFormatPrecision();
    // The unit flag acts when the link text is read, the precision when it is set; an existing
    // link text is therefore not reformatted here.
    m_percent = attributes->getUnits() == QLatin1String("pct");
}

void TStrV::setData(int& value) { m_data = QString::number(value); }

void TStrV::setData(float& value) { m_data = QString::number(static_cast<double>(value), 'f', 1); }

void TStrV::setData(unsigned char& value) { m_data = QString::number(value); }

void TStrV::getData(int& value) { value = m_data.toInt(); }

void TStrV::getData(float& value) { value = m_data.toFloat(); }

// "300" gives 44; "-1" is no unsigned number and gives 0.
void TStrV::getData(unsigned char& value) { value = static_cast<unsigned char>(m_data.toUInt() & 0xFF); }

void TStrV::getReplyData(int& value) { value = m_reply.toInt(); }

void TStrV::getReplyData(float& value) { value = m_reply.toFloat(); }

void TStrV::getReplyData(unsigned char& value) { value = static_cast<unsigned char>(m_reply.toUInt() & 0xFF); }

void TStrV::setLinkData(float value)
{
    // A negative precision counts as no decimals.
    m_linkText = QString::number(static_cast<double>(value), 'f', qMax(0, m_precision));
}

QString TStrV::getLinkData() { return m_percent ? m_linkText + QLatin1Char('%') : m_linkText; }

QString TStrV::getTransformType() { return QStringLiteral("StrV"); }
