#pragma once

#include "TTextValue.h"

// Plain text with a request type: one query of the amplifier-line or
// loudspeaker protocols, or of the device-status dashboard. The protocol that
// queues it sets the request type and the reply prefix it expects, and the
// error text when a reply reports a failure.
class TText : public TTextValue
{
    Q_OBJECT

public:
    TText() = default;

    QString getTransformType() override;

    virtual void setRequestType(int type);
    virtual int getRequestType();
    virtual void setReplyPrefix(const QString& prefix);
    virtual QString getReplyPrefix();
    virtual void setErrorText(const QString& text);
    virtual QString getErrorText();

private:
    int m_requestType = 0;
    QString m_replyPrefix;
    QString m_errorText;
};
