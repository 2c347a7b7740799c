/*
 * Keeps the value to send and the last reply as two separate ints and converts them to and from
 * text and bytes. Text for either one is parsed by readNumber. A non-empty reply is stored before
 * replyValueReady goes out, so a directly connected slot already reads the new number.
 */
#include "TBin8.h"

#include "HNode.h"

int TBin8::readNumber(const QString& text)
{
    // Parameter-set replies arrive as "0x" and the hexadecimal preset number;
    // templates and widgets use decimal.
    const int base = text.startsWith(QLatin1String("0x")) ? 16 : 10;
    // "0x1F" gives 31; "40000" exceeds a short and gives 0, as unreadable text does.
    return text.toShort(nullptr, base);
}

void TBin8::setData(int& value) { m_data = value; }

void TBin8::setData(unsigned char& value) { m_data = value; }

void TBin8::setData(const QString& text)
{
    if (!text.isEmpty())
        m_data = readNumber(text);
}

void TBin8::setReplyData(QString& text)
{
    if (text.isEmpty())
        return;
    m_reply = readNumber(text);
    emit replyValueReady();
}

void TBin8::replyData(QString& text) { setReplyData(text); }

void TBin8::getData(int& value) { value = m_data; }

// Wraps rather than clamps: 300 gives 44 and -1 gives 255.
void TBin8::getData(unsigned char& value) { value = static_cast<unsigned char>(m_data & 0xFF); }

void TBin8::getData(QString& text)
{
    HNode* node = getNode();
    if (node && node->getIsBGMSourceNode() && m_data == 0)
        text = QStringLiteral("N");
    else
        text = QString::number(m_data);
}

void TBin8::getReplyData(int& value) { value = m_reply; }

void TBin8::getReplyData(unsigned char& value) { value = static_cast<unsigned char>(m_reply & 0xFF); }

void TBin8::getReplyData(QString& text) { text = QString::number(m_reply); }

int TBin8::getLength() { return 1; }

QString TBin8::getTransformType() { return QStringLiteral("Bin8"); }
