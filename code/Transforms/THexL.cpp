/*
 * Turns a one-byte index into a byte from a table that init() fills from the record's set. The
 * value and reply getters share valueAt and textAt, so both treat an index beyond the table alike.
 */
#include "THexL.h"

#include "CAttributes.h"
#include "TTextList.h"

THexL::THexL() { m_values.fill(255); }

void THexL::init()
{
    CAttributes* attributes = getAttributes();
    if (!attributes)
        return;
    // A shared transform is initialised again from another control's record:
    // start from a clean table rather than keep values of the previous set.
    m_values.fill(255);
    const QStringList fields = TTextList::leadingFields(attributes->getSet(), MaxValues, getTransformType());
    // A field that is not hexadecimal becomes 0, not 255, and a larger number keeps its low byte:
    // "141" gives 0x41.
    for (int n = 0; n < fields.size(); ++n)
        m_values[n] = static_cast<unsigned char>(fields.at(n).toUInt(nullptr, 16) & 0xFF);
}

void THexL::setData(unsigned char& value) { m_dataIndex = value; }

unsigned char THexL::valueAt(int index) const { return index < MaxValues ? m_values[index] : 255; }

QString THexL::textAt(int index) const
{
    // The byte is taken as a character code, so 0x41 gives "A".
    return index < MaxValues ? QString(QChar(m_values[index])) : QStringLiteral("?");
}

void THexL::getData(unsigned char& value) { value = valueAt(m_dataIndex); }

void THexL::getData(QString& text) { text = textAt(m_dataIndex); }

void THexL::getReplyData(unsigned char& value) { value = valueAt(m_replyIndex); }

void THexL::getReplyData(QString& text) { text = textAt(m_replyIndex); }

int THexL::getLength() { return 1; }

QString THexL::getTransformType() { return QStringLiteral("HexL"); }
