#pragma once

#include <QList>
#include <QString>

// One of the four output channels of an amplifier: the sources routed to it, its monitoring switches and its
// live state and alarms.
struct OutputObject
{
    bool signalPresence = false;
    bool clip = false;
    bool limit = false;
    bool thermalLimiting = false;
    bool protection = false;
    bool protectionUnrecoverable = false;
    /// Total user gain reduction at or above 1.0.
    bool gainReductionFlag = false;
    /// Output level as the amplifier reports it, and mapped onto 0..1.
    float rms = 0.0f;
    float level = 0.0f;
    /// Indexes into KvexDetailedModel::sources of the sources feeding this output (not muted in its
    /// input-matrix column), in source order.
    QList<int> routedSources;
    bool pilotToneGeneratorEnabled = false;
    bool pilotToneEnabled = false;
    bool loadMonitorEnabled = false;
    bool nominalImpedanceEnabled = false;
    bool pilotToneVoltageAlarm = false;
    bool loadMonitorAlarm = false;
    bool nominalImpedanceAlarm = false;
    /// Measured values, one decimal ("12.3"); empty until telemetry gives them.
    QString detectedPilotToneImpedance;
    QString detectedNominalImpedance;
    QString detectedPilotToneVoltage;
};
