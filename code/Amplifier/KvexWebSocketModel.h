#pragma once

#include <QList>

// The live input and output levels of one amplifier, as its last meters frame gave them. Inputs are indexed
// by the position of the source in the frame, outputs by the position of the output.
struct KvexWebSocketModel
{
    /// Analog and digital reading of each source; -1.0 when the source has none.
    QList<double> analogRms;
    QList<double> digitalRms;
    QList<double> outputRms;
    /// The readings as 0..1 levels.
    QList<double> analogLevel;
    QList<double> digitalLevel;
    QList<double> outputLevel;

    void clear()
    {
        analogRms.clear();
        digitalRms.clear();
        outputRms.clear();
        analogLevel.clear();
        digitalLevel.clear();
        outputLevel.clear();
    }
};
