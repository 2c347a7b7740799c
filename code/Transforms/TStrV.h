#pragma once

#include "TTextValue.h"

// A plain number sent as decimal text ("strV"). A linked display (the text
// field beside a fader) shows a value with the record's decimals and a "%"
// for percent units.
class TStrV : public TTextValue
{
    Q_OBJECT

public:
    TStrV() = default;

    /// Precision := the record's format precision; percent := units are "pct".
    void init() override;
    void setData(int& value) override;
    /// Fixed-point with one decimal: 2.0 is sent as "2.0".
    void setData(float& value) override;
    void setData(unsigned char& value) override;
    void getData(int& value) override;
    void getData(float& value) override;
    /// Low byte of the text read as a decimal unsigned number.
    void getData(unsigned char& value) override;
    void getReplyData(int& value) override;
    void getReplyData(float& value) override;
    void getReplyData(unsigned char& value) override;
    /// The value in fixed-point notation with the record's decimals.
    void setLinkData(float value) override;
    /// The link text, followed by "%" for percent units.
    QString getLinkData() override;
    QString getTransformType() override;

    using TTextValue::getData;
    using TTextValue::getReplyData;
    using TTextValue::setData;

private:
    QString m_linkText;
    int m_precision = 0;
    bool m_percent = false;
};
