#pragma once

#include <QJsonObject>
#include <QString>

// The telemetry frames an amplifier of the JSON line streams over its WebSocket: socket.io event packets
// "42" followed by a JSON array ["<event>", {"payload": {"readings": {...}}}]. Both readers of the stream
// (the dashboard protocol and the live-meter repository) take the "readings" object the same way.
class KvexTelemetryFrame
{
public:
    /// The JSON text of an event packet (from its "["); empty for any other packet (pings, connects, acks).
    static QString jsonOf(const QString& message);
    /// Checks the frame's structure step by step, logging a warning at the first step that fails, and gives
    /// its "readings" object; false for a malformed frame. message is added to the JSON-parse warning.
    static bool readingsOf(const QString& json, QJsonObject* readings, const QString& message = QString());
    /// 60 ln(rms / 40) / ln(4000): rms 40 is 0 dB and rms 0.01 is -60 dB; -60 for no reading (0 or less).
    static double rmsToDbfs(double rms);
};
