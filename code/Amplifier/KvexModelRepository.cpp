/*
 * Turns the text frames of a WebSocket client into normalized meter levels. Once a client is
 * attached, each frame passes from its callback through onWebsocketMessage to _parseJson, which
 * fills m_model and emits audioModelUpdate after both the inputs and the outputs have been read.
 * Each reading is kept twice, as a raw figure and as a level from 0 to 1 for drawing. A disconnect
 * empties m_model before it is announced. The client belongs to someone else and may vanish, so
 * the control methods test m_client first.
 */
#include "KvexModelRepository.h"

#include "IWebSocketClient.h"
#include "KvexTelemetryFrame.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

KvexModelRepository::KvexModelRepository(QObject* parent)
    : QObject(parent)
{
}

void KvexModelRepository::connectWithWebsocketInstance(IWebSocketClient* client)
{
    // Drop the signal connections to the earlier client first. Otherwise its disconnect would
    // still empty the record, and attaching the same client twice would run the slot twice for
    // each drop.
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    m_client = client;
    if (!client)
        return;
    // The client keeps the callback and can outlive this repository, so the lambda holds a guarded
    // pointer and ignores frames once the repository is gone.
    QPointer<KvexModelRepository> self(this);
    client->setSecondSuccessCallBack([self](const QString& message) {
        if (self)
            self->onWebsocketMessage(message);
    });
    client->setSecondErrorCallBack([](const QString&) {});
    connect(client, &IWebSocketClient::websocketDisconnected, this, &KvexModelRepository::onWebsocketDisconnect);
}

void KvexModelRepository::start()
{
    if (m_client && !m_client->getIsRunning())
        m_client->restart();
}

void KvexModelRepository::stop()
{
    if (m_client)
        m_client->close();
}

bool KvexModelRepository::isRunning() const
{
    return m_client && m_client->getIsRunning();
}

void KvexModelRepository::restartWebSocketClient()
{
    // Unlike start(), this restarts the client even when it is already running.
    if (m_client)
        m_client->restart();
}

void KvexModelRepository::onWebsocketDisconnect()
{
    // Clear first, so that a receiver reading getModel() from the signal finds the empty record
    // and not the last levels.
    m_model.clear();
    emit websocketDisconnect();
}

void KvexModelRepository::onWebsocketMessage(const QString& message)
{
    const QString json = KvexTelemetryFrame::jsonOf(message);
    if (!json.isEmpty())
        _parseJson(json);
}

void KvexModelRepository::_parseJson(const QString& text)
{
    QJsonObject readings;
    if (!KvexTelemetryFrame::readingsOf(text, &readings))
        return;
    if (!readings.contains(QStringLiteral("meters")))
        return; // a "slows" frame: nothing for the meters
    if (!readings.value(QStringLiteral("meters")).isObject()) {
        qWarning().noquote() << "WebSocket readings member is not an array: " + text;
        return;
    }
    const QJsonObject meters = readings.value(QStringLiteral("meters")).toObject();
    if (!meters.contains(QStringLiteral("source_selection"))) {
        qWarning().noquote() << "WebSocket meters does not contain source_selection member: " + text;
        return;
    }
    if (!meters.value(QStringLiteral("source_selection")).isArray()) {
        qWarning().noquote() << "WebSocket source_selection member is not an array: " + text;
        return;
    }
    const QJsonArray sources = meters.value(QStringLiteral("source_selection")).toArray();
    const int n = int(sources.size());
    m_model.analogRms.resize(n);
    m_model.digitalRms.resize(n);
    m_model.analogLevel.resize(n);
    m_model.digitalLevel.resize(n);
    for (int i = 0; i < n; ++i) {
        // An entry that is not an object becomes an empty one, so both of its readings come out as
        // -1, and the indexes of the other sources don't shift.
        const QJsonObject entry = sources.at(i).toObject();
        const double analog = _extractAnalogInputRms(entry);
        const double digital = _extractDigitalInputRms(entry);
        m_model.analogRms[i] = analog;
        m_model.analogLevel[i] = _rmsToNormalizedValue(analog);
        m_model.digitalRms[i] = digital;
        m_model.digitalLevel[i] = _rmsToNormalizedValue(digital);
    }

    if (!meters.contains(QStringLiteral("output_process"))) {
        qWarning().noquote() << "WebSocket meters does not contain output_process member: " + text;
        return;
    }
    if (!meters.value(QStringLiteral("output_process")).isArray()) {
        qWarning().noquote() << "WebSocket output_process is not an array: " + text;
        return;
    }
    const QJsonArray outputs = meters.value(QStringLiteral("output_process")).toArray();
    const int m = int(outputs.size());
    m_model.outputRms.resize(m);
    m_model.outputLevel.resize(m);
    for (int j = 0; j < m; ++j) {
        const float reading = float(outputs.at(j).toObject().value(QStringLiteral("meter_v_post_rms")).toDouble(0.0));
        m_model.outputRms[j] = reading;
        m_model.outputLevel[j] = _rmsToNormalizedValue(reading);
    }
    emit audioModelUpdate(m_model);
}

double KvexModelRepository::_extractInputRms(const QJsonObject& entry, const QString& key)
{
    // A result of -1 means no reading. It covers a missing key, a value that is not a number, and
    // a product of 1e-10 or less; a reading of 0.4 gives 1.0.
    if (!entry.contains(key))
        return -1.0;
    const double product = entry.value(key).toDouble(0.0) * 2.5;
    return product > 1e-10 ? product : -1.0;
}

double KvexModelRepository::_extractDigitalInputRms(const QJsonObject& entry)
{
    return _extractInputRms(entry, QStringLiteral("meter_peak_0"));
}

double KvexModelRepository::_extractAnalogInputRms(const QJsonObject& entry)
{
    double reading = _extractInputRms(entry, QStringLiteral("meter_peak_1"));
    // The later keys are tried in order only while there is no usable reading, so the first
    // positive one wins and the values are never added or compared.
    if (reading <= 0.0)
        reading = _extractInputRms(entry, QStringLiteral("meter_peak_2"));
    if (reading <= 0.0)
        reading = _extractInputRms(entry, QStringLiteral("meter_peak_3"));
    return reading;
}

double KvexModelRepository::_rmsToDbfs(double rms)
{
    return KvexTelemetryFrame::rmsToDbfs(rms);
}

double KvexModelRepository::_normalizeDbfs(double dbfs)
{
    // The meters show nothing below -50 dB; the small offset lifts a just-audible signal off the floor.
    const double n = (std::min(std::max(dbfs, -50.0), 0.0) + 50.0) / 50.0 + 0.05;
    // At -50 dB or below n is 0.05, which this test turns into a true zero. -25 dB gives 0.55, and
    // from -2.5 dB upwards the offset reaches the cap of 1.
    if (n <= 0.055)
        return 0.0;
    return n > 1.0 ? 1.0 : n;
}

double KvexModelRepository::_rmsToNormalizedValue(double rms)
{
    return _normalizeDbfs(_rmsToDbfs(rms));
}
