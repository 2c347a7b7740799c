#pragma once

#include <QList>

// The output gains and mutes and the input mutes of one amplifier, indexed by the channel number in the
// parameter path. Lists grow when a reply names a channel beyond their end and never shrink.
struct KvexRestModel
{
    enum InputState { NotRead = -1, NotMuted = 0, Muted = 1 };

    QList<double> outputGains;
    QList<int> outputSliderPositions;
    QList<bool> outputMutes;
    QList<InputState> inputMutes;
};
