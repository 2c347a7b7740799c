#pragma once

#include "TTransform.h"

// A byte or small integer ("bin8", "idx8"); also the preset number of the
// processor's parameter-set commands. Text reads as a 16-bit signed number,
// hexadecimal after a lower-case "0x".
class TBin8 : public TTransform
{
    Q_OBJECT

public:
    TBin8() = default;

    void setData(int& value) override;
    void setData(unsigned char& value) override;
    /// Empty text keeps the value.
    void setData(const QString& text) override;
    /// Empty text is no reply: nothing changes and nothing is announced.
    void setReplyData(QString& text) override;
    void replyData(QString& text) override;
    void getData(int& value) override;
    void getData(unsigned char& value) override;
    /// "N" for a background-music source set to none (value 0), else decimal.
    void getData(QString& text) override;
    void getReplyData(int& value) override;
    void getReplyData(unsigned char& value) override;
    void getReplyData(QString& text) override;
    int getLength() override;
    QString getTransformType() override;

    using TTransform::getData;
    using TTransform::getReplyData;
    using TTransform::setData;

    /// The text as a 16-bit signed number; 0 when it does not read or is out of range.
    static int readNumber(const QString& text);

private:
    int m_data = 0;
    int m_reply = 0;
};
