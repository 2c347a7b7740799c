#include "TGrpV.h"

#include "HNode.h"

#include <QDebug>
#include <cmath>

QString TGrpV::codeText(qint64 code)
{
    // The processor knows nothing below its floor or above +12 dB; the floor
    // is always written "FF", whichever widget type the level came from.
    if (code <= FloorCode)
        return QLatin1String(FloorText);
    if (code > TopCode)
        code = TopCode;
    return QString::number(code, 16);
}

int TGrpV::readCode(const QString& text)
{
    if (text.compare(QLatin1String(FloorText), Qt::CaseInsensitive) == 0)
        return FloorCode;
    return text.toInt(nullptr, 16);
}

unsigned char TGrpV::byteLevelOf(int code)
{
    const unsigned char lowByte = static_cast<unsigned char>(code & 0xFF);
    return static_cast<unsigned char>(static_cast<unsigned char>(lowByte - ZeroDbCode) / 2);
}

bool TGrpV::carriesRawValues() const
{
    HNode* node = getNode();
    return !node || node->getTypeNum() == QLatin1String(SelectorTypeNum);
}

void TGrpV::setData(int& value)
{
    // A selector group's drop list sends the chosen entry's number as it is.
    if (carriesRawValues())
        m_data = QString::number(value);
    else
        m_data = codeText(2 * static_cast<qint64>(value) + ZeroDbCode);
}

void TGrpV::setData(float& value)
{
    if (std::isnan(value)) {
        qWarning() << "GrpV ignores a level that is not a number";
        return;
    }
    // Far outside the device's range every level gives the same code; bound it
    // first so the integer conversions below stay defined.
    const float v = qBound(-1000.0f, value, 1000.0f);
    // Whole and half decibels are exact: the truncated level is moved one
    // half-dB step toward the rounded one.
    int code = 2 * static_cast<int>(std::trunc(v)) + ZeroDbCode;
    const int target = static_cast<int>(std::fmaf(2.0f, std::roundf(v), static_cast<float>(ZeroDbCode)));
    if (code > target)
        --code;
    else if (code < target)
        ++code;
    m_data = codeText(code);
}

void TGrpV::setData(unsigned char& value) { m_data = codeText(2 * static_cast<qint64>(value) + ZeroDbCode); }

void TGrpV::setData(const QString& text) { m_data = codeText(2 * static_cast<qint64>(text.toInt()) + ZeroDbCode); }

void TGrpV::getData(int& value) { value = (readCode(m_data) - ZeroDbCode) / 2; }

void TGrpV::getData(float& value) { value = levelOf(readCode(m_data)); }

void TGrpV::getData(unsigned char& value) { value = byteLevelOf(readCode(m_data)); }

void TGrpV::getReplyData(int& value)
{
    if (carriesRawValues())
        value = m_reply.toInt(nullptr, 16);
    else
        value = (readCode(m_reply) - ZeroDbCode) / 2;
}

void TGrpV::getReplyData(float& value) { value = levelOf(readCode(m_reply)); }

void TGrpV::getReplyData(unsigned char& value) { value = byteLevelOf(readCode(m_reply)); }

QString TGrpV::getTransformType() { return QStringLiteral("GrpV"); }
