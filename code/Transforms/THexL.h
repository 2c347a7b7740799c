#pragma once

#include "TTransform.h"

#include <array>

// One of up to 16 byte values given in hexadecimal in the set ("hexL"); the
// value goes out as the character with that code. The device's replies are
// not read back: no reply format is known for it.
class THexL : public TTransform
{
    Q_OBJECT

public:
    static constexpr int MaxValues = 16;

    THexL();

    /// Reads the set's leading non-empty fields as hexadecimal bytes; unread values are 255.
    void init() override;
    void setData(unsigned char& value) override;
    /// 255 when the index lies beyond the table.
    void getData(unsigned char& value) override;
    /// One character whose code is the value; "?" beyond the table.
    void getData(QString& text) override;
    void getReplyData(unsigned char& value) override;
    void getReplyData(QString& text) override;
    /// One byte on the wire.
    int getLength() override;
    QString getTransformType() override;

    using TTransform::getData;
    using TTransform::getReplyData;
    using TTransform::setData;

private:
    unsigned char valueAt(int index) const;
    QString textAt(int index) const;

    unsigned char m_dataIndex = 0;
    unsigned char m_replyIndex = 0;
    std::array<unsigned char, MaxValues> m_values;
};
