#pragma once

#include "TTextList.h"

// One of a list of choices ("chrL"), sent and received as the choice's text
// (a mute button's set "F,O,T" sends "O" for its second state).
class TChrL : public TTextList
{
    Q_OBJECT

public:
    /// A byte addresses at most this many items.
    static constexpr int MaxItems = 256;

    TChrL() = default;

    /// Items := the record's set split at every comma, empty parts kept.
    void init() override;
    QString getTransformType() override;

protected:
    /// Empty text never matches, not even an empty item.
    unsigned char findEntry(const QString& text) const override;
};
