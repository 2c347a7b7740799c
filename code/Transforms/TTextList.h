#pragma once

#include "TTransform.h"

#include <QStringList>

// Common ground of the transforms whose value is one of a list of texts read
// from the record's comma-separated set ("chrL", "strL"): the value kept is
// the one-byte position of the text, and the text itself is what is sent and
// what the device replies.
class TTextList : public TTransform
{
    Q_OBJECT

public:
    TTextList() = default;

    void setData(unsigned char& value) override;
    /// Position of the text in the list (see findEntry).
    void setData(const QString& text) override;
    /// Stores the reply's position as setData does, and announces it.
    void setReplyData(QString& text) override;
    void replyData(QString& text) override;
    void getData(unsigned char& value) override;
    /// The entry at the position; "?" beyond the list.
    void getData(QString& text) override;
    void getReplyData(unsigned char& value) override;
    void getReplyData(QString& text) override;
    /// One byte on the wire.
    int getLength() override;

    using TTransform::getData;
    using TTransform::getReplyData;
    using TTransform::setData;

    /// The set's fields up to the first empty one, at most limit of them
    /// (a warning names the rest); who names the transform in that warning.
    static QStringList leadingFields(const QString& set, int limit, const QString& who);

protected:
    /// Position of the first entry equal to the text; 0 when none is.
    virtual unsigned char findEntry(const QString& text) const;

    QStringList m_entries;

private:
    unsigned char m_dataIndex = 0;
    unsigned char m_replyIndex = 0;
};
