#pragma once

#include "TTransform.h"

// Common ground of the transforms that keep the value to send and the last
// reply as text ("text", "strV", "grpV").
class TTextValue : public TTransform
{
    Q_OBJECT

public:
    TTextValue() = default;

    void setData(const QString& text) override;
    void getData(QString& text) override;
    /// Stores the reply text and announces it, also when it is empty.
    void setReplyData(QString& text) override;
    void replyData(QString& text) override;
    void getReplyData(QString& text) override;
    /// Length of the text to send.
    int getLength() override;

    using TTransform::getData;
    using TTransform::getReplyData;
    using TTransform::setData;

protected:
    QString m_data;
    QString m_reply;
};
