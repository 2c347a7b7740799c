/*
 * Stores a choice as its byte position in m_entries, which subclasses fill, and turns the position
 * back into text on reading. Value and reply have separate positions but share the list, so
 * refilling it changes the text that both stand for.
 */
#include "TTextList.h"

#include <QDebug>

namespace {
QString entryAt(const QStringList& list, int index)
{
    // The callers pass unsigned bytes, so a lower bound check is not needed.
    return index < list.size() ? list.at(index) : QStringLiteral("?");
}
} // namespace

void TTextList::setData(unsigned char& value) { m_dataIndex = value; }

void TTextList::setData(const QString& text) { m_dataIndex = findEntry(text); }

void TTextList::setReplyData(QString& text)
{
    // A reply that matches no entry is stored as position 0 and still announced.
    m_replyIndex = findEntry(text);
    emit replyValueReady();
}

void TTextList::replyData(QString& text) { setReplyData(text); }

void TTextList::getData(unsigned char& value) { value = m_dataIndex; }

void TTextList::getData(QString& text) { text = entryAt(m_entries, m_dataIndex); }

void TTextList::getReplyData(unsigned char& value) { value = m_replyIndex; }

void TTextList::getReplyData(QString& text) { text = entryAt(m_entries, m_replyIndex); }

int TTextList::getLength() { return 1; }

unsigned char TTextList::findEntry(const QString& text) const
{
    // Lists are bounded to what a byte addresses when they are read.
    const int i = m_entries.indexOf(text);
    // Position 0 means either the first entry or no match; callers cannot tell them apart.
    return i < 0 ? 0 : static_cast<unsigned char>(i);
}

QStringList TTextList::leadingFields(const QString& set, int limit, const QString& who)
{
    QStringList fields;
    const QStringList all = set.split(QLatin1Char(','));
    for (const QString& field : all) {
        if (field.isEmpty())
            break;
        // Tested before appending, so a set that fits exactly gives no warning: with limit 2,
        // "A,B" passes quietly and "A,B,C" warns and keeps two.
        if (fields.size() == limit) {
            // The table has a fixed size; the rest of the set cannot be addressed.
            qWarning() << who << "keeps only" << limit << "entries of the set" << set;
            break;
        }
        fields.append(field);
    }
    return fields;
}
