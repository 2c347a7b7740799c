#pragma once

#include "TStrV.h"

// Group levels of the processor ("grpV"). A level L in dB travels as the
// hexadecimal code 2 * L + 120, limited to the device's range: 0 is -60 dB,
// 144 (0x90) is +12 dB, and the floor code "FF" stands for anything below
// -60 dB (off). Selector groups (type number "3") carry their raw entry
// number instead of a level. The linked display and what init() reads are
// those of a plain number; every conversion is its own.
class TGrpV : public TStrV
{
    Q_OBJECT

public:
    static constexpr int FloorCode = -1;    // below -60 dB, written "FF"
    static constexpr int TopCode = 144;     // +12 dB
    static constexpr int ZeroDbCode = 120;  // 0 dB
    static constexpr const char* FloorText = "FF";
    static constexpr const char* SelectorTypeNum = "3";

    TGrpV() = default;

    /// Decimal as given on a selector group or without a node; a level code otherwise.
    void setData(int& value) override;
    /// Level to the nearest half dB toward the truncated value, as a code.
    void setData(float& value) override;
    void setData(unsigned char& value) override;
    /// Decimal level text, sent as a code.
    void setData(const QString& text) override;
    /// Level in whole dB, truncated toward zero.
    void getData(int& value) override;
    /// Level in dB.
    void getData(float& value) override;
    /// (code - 120) modulo 256, halved.
    void getData(unsigned char& value) override;
    /// Level in whole dB on a level group; the raw number on a selector group or without a node.
    void getReplyData(int& value) override;
    void getReplyData(float& value) override;
    void getReplyData(unsigned char& value) override;
    QString getTransformType() override;

    using TStrV::getData;
    using TStrV::getReplyData;
    using TStrV::setData;

    /// The code limited to the device's range, in lower-case hexadecimal; the floor as "FF".
    static QString codeText(qint64 code);
    /// Hexadecimal code text; "FF" in any case is the floor code.
    static int readCode(const QString& text);

private:
    /// True on a selector group, and without a node.
    bool carriesRawValues() const;
    static float levelOf(int code) { return static_cast<float>(code - ZeroDbCode) / 2.0f; }
    static unsigned char byteLevelOf(int code);
};
