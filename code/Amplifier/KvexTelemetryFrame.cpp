/*
 * Strips the packet prefix from a WebSocket message, digs the readings object out of the JSON
 * behind it, and converts RMS values to decibels. The text jsonOf returns is what readingsOf
 * parses, and nothing is kept between calls.
 */
#include "KvexTelemetryFrame.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

QString KvexTelemetryFrame::jsonOf(const QString& message)
{
    // The bracket is part of the test, so a packet with an id or namespace between "42" and the
    // array is turned away too.
    if (!message.startsWith(QLatin1String("42[")))
        return QString();
    return message.mid(2);
}

// The output object is assigned only after the last check passes, so a false return leaves the
// caller's object as it was.
bool KvexTelemetryFrame::readingsOf(const QString& json, QJsonObject* readings, const QString& message)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (document.isNull() || !document.isArray()) {
        if (message.isEmpty())
            qWarning().noquote() << "Invalid JSON Received from WebSocket: " + json;
        else
            qWarning().noquote() << "Invalid JSON Received from WebSocket: " + json << message;
        return false;
    }
    const QJsonArray array = document.array();
    // The event name at index 0 is not looked at, and elements after index 1 are ignored.
    if (array.size() < 2 || !array.at(1).isObject()) {
        qWarning().noquote() << "Unexpected JSON structure obtained from WebSocket: " + json;
        return false;
    }
    const QJsonObject event = array.at(1).toObject();
    if (!event.contains(QStringLiteral("payload"))) {
        qWarning().noquote() << "WebSocket JSON does not have payload member: " + json;
        return false;
    }
    if (!event.value(QStringLiteral("payload")).isObject()) {
        qWarning().noquote() << "WebSocket payload member is not an object: " + json;
        return false;
    }
    const QJsonObject payload = event.value(QStringLiteral("payload")).toObject();
    if (!payload.contains(QStringLiteral("readings"))) {
        qWarning().noquote() << "WebSocket payload does not contain readings member: " + json;
        return false;
    }
    if (!payload.value(QStringLiteral("readings")).isObject()) {
        qWarning().noquote() << "WebSocket readings member is not an object." << json;
        return false;
    }
    *readings = payload.value(QStringLiteral("readings")).toObject();
    return true;
}

double KvexTelemetryFrame::rmsToDbfs(double rms)
{
    // Written as a negation so that NaN, which fails every comparison, also gives -60.
    if (!(rms > 0.0))
        return -60.0;
    // Not clamped: rms 4 gives about -16.7, values above 40 come out positive, and values below
    // 0.01 fall under -60.
    return 60.0 * std::log(rms / 40.0) / std::log(4000.0);
}
