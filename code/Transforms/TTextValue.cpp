/*
 * Holds the outgoing text and the reply text unconverted; subclasses reinterpret them.
 */
#include "TTextValue.h"

void TTextValue::setData(const QString& text) { m_data = text; }

void TTextValue::getData(QString& text) { text = m_data; }

void TTextValue::setReplyData(QString& text)
{
    // Stored before the signal, because directly connected slots read it during the emit.
    m_reply = text;
    emit replyValueReady();
}

void TTextValue::replyData(QString& text) { setReplyData(text); }

void TTextValue::getReplyData(QString& text) { text = m_reply; }

int TTextValue::getLength() { return m_data.length(); }
