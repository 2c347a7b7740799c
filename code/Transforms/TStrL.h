#pragma once

#include "TTextList.h"

// One of up to 8 texts given in the set ("strL"), sent as the text. The
// texts not given are empty, so an empty text finds the first of them.
// Replies handed in through replyData are taken like setReplyData's, so a
// strL control follows the device as the other list controls do.
class TStrL : public TTextList
{
    Q_OBJECT

public:
    static constexpr int MaxTexts = 8;

    TStrL();

    /// Texts := the set's leading non-empty fields; the others are empty.
    void init() override;
    QString getTransformType() override;
};
