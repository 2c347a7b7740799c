#pragma once

#include "OutputObject.h"
#include "SignalSourceObject.h"

#include <QList>

// The status record of one amplifier of the JSON line, filled by the four status reads and completed by the
// live telemetry. A plain value: copies are independent and self-contained (the element records refer to
// each other by index).
struct KvexDetailedModel
{
    QList<SignalSourceObject> sources;
    QList<OutputObject> outputs;
    double dspLoadAvg = 0.0;
    /// Condition codes as the amplifier reports them (0 for none).
    int standby = 0;
    bool energySave = false;
    int mains = 0;
    int fan = 0;
    int genericHwFault = 0;
    int powerSupply = 0;
    /// Platform figures (whole numbers) and free space in MB.
    double cpuUsage = 0.0;
    double memoryUsage = 0.0;
    double memoryFreeMb = 0.0;
    double diskUsage = 0.0;
    double diskFreeMb = 0.0;
    /// Mean peak temperature (degrees Celsius) of the first and of the second amplifier block.
    int ampTemperature[2] = { 0, 0 };

    /// The sources feeding an output, in source order; empty for an output that does not exist.
    QList<const SignalSourceObject*> routedSourcesOf(int output) const
    {
        QList<const SignalSourceObject*> result;
        if (output < 0 || output >= outputs.size())
            return result;
        for (int index : outputs.at(output).routedSources) {
            if (index >= 0 && index < sources.size())
                result.append(&sources.at(index));
        }
        return result;
    }
};
