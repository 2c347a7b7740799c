// The amplifier's live telemetry (WebSocket frames) and its merge into the status record.
#include "KvexTelemetryFrame.h"
#include "PKVEXProtocol.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

QString PKVEXProtocol::extractJsonFromWebsocketMessage(const QString& message)
{
    return KvexTelemetryFrame::jsonOf(message);
}

// Stores the newest frame of each kind and leaves m_model alone; the two process methods below do
// the merging. A message without JSON, or one that readingsOf rejects, returns before any member
// is touched.
void PKVEXProtocol::onReceiveWebsocketDataSuccess(const QString& message)
{
    const QString json = extractJsonFromWebsocketMessage(message);
    if (json.isEmpty())
        return;
    QJsonObject readings;
    if (!KvexTelemetryFrame::readingsOf(json, &readings, message))
        return;
    // Cleared for any accepted frame, even one that holds neither meters nor slows.
    m_noTelemetry = false;
    // One kind is taken from a frame: if both keys were present, meters would win and the slows
    // part would be dropped.
    if (readings.contains(QStringLiteral("meters"))) {
        m_latestMeters = readings.value(QStringLiteral("meters")).toObject();
        m_metersReceived = true;
    } else if (readings.contains(QStringLiteral("slows"))) {
        m_latestSlows = readings.value(QStringLiteral("slows")).toObject();
        m_slowsReceived = true;
    }
}

// The stored frames and their flags are cleared before the signal, so a directly connected slot no
// longer finds readings from the lost link.
void PKVEXProtocol::onWebsocketDisconnect()
{
    m_metersReceived = false;
    m_slowsReceived = false;
    m_latestMeters = QJsonObject();
    m_latestSlows = QJsonObject();
    emit websocketDisconnect();
}

// Matches array entries to sources and outputs by position. Extra entries are ignored, and a
// shorter array leaves the remaining records as they were. The source and output parts are skipped
// unless the record holds exactly four of each, as parseApiResponse builds them.
void PKVEXProtocol::processWebsocketMessageForMeters(const QJsonObject& meters)
{
    const QJsonArray selection = meters.value(QStringLiteral("source_selection")).toArray();
    if (m_model.sources.size() == 4) {
        for (int i = 0; i < selection.size() && i < m_model.sources.size(); ++i) {
            const QJsonObject entry = selection.at(i).toObject();
            SignalSourceObject& source = m_model.sources[i];
            // A missing selected_backup reads as 0 and so selects the first priority; an index
            // outside the priority list changes nothing.
            const int selected = entry.value(QStringLiteral("selected_backup")).toInt(0);
            if (selected >= 0 && selected < source.priorities.size()) {
                source.priorities[selected].selected = true;
                source.selectedPriority = selected;
            }
            source.rms = float(entry.value(QStringLiteral("meter_peak_0")).toDouble(0.0));
            source.level = float(_rmsToNormalizedValue(source.rms));
            source.signalClipping = entry.value(QStringLiteral("signal_clipping_active")).toBool(false);
            source.signalPresence = entry.value(QStringLiteral("signal_presence_active")).toBool(false);
        }
    }
    m_model.dspLoadAvg =
        meters.value(QStringLiteral("dsp_tskmgr")).toObject().value(QStringLiteral("dsp_load_avg")).toDouble(0.0);

    const QJsonArray outputs = meters.value(QStringLiteral("output_process")).toArray();
    if (m_model.outputs.size() == 4) {
        for (int j = 0; j < outputs.size() && j < m_model.outputs.size(); ++j) {
            const QJsonObject entry = outputs.at(j).toObject();
            OutputObject& output = m_model.outputs[j];
            const double headroom = entry.value(QStringLiteral("meter_headroom")).toDouble(0.0);
            const double reduction = entry.value(QStringLiteral("user_gain_reduction_total")).toDouble(0.0);
            const bool clipping = entry.value(QStringLiteral("signal_clipping")).toInt(0) != 0;
            output.signalPresence = entry.value(QStringLiteral("signal_presence")).toInt(0) != 0;
            output.gainReductionFlag = reduction >= 1.0;
            output.rms = float(entry.value(QStringLiteral("meter_v_post_rms")).toDouble(0.0));
            output.level = float(_rmsToNormalizedValue(output.rms));
            // The two flags use different thresholds, so they can differ. With headroom 1.0 and
            // reduction 0.995, clip is set because 1.0 <= 1.25 and 0.995 < 0.999, while limit
            // stays off because 0.995 is not below 0.99 and 1.0 is above 0.7. The entry's own
            // signal_clipping value sets clip regardless of both.
            output.clip = (headroom <= 1.25 && reduction < 0.999) || clipping;
            output.limit = reduction < 0.99 || headroom <= 0.7;
        }
    }
}

void PKVEXProtocol::processWebsocketMessageForSlows(const QJsonObject& slows)
{
    const QJsonObject state = slows.value(QStringLiteral("ext_state")).toObject();
    m_model.standby = state.value(QStringLiteral("standby")).toInt(0);
    m_model.mains = state.value(QStringLiteral("mains")).toInt(0);
    m_model.fan = state.value(QStringLiteral("fan")).toInt(0);
    m_model.genericHwFault = state.value(QStringLiteral("generic_hw_fault")).toInt(0);
    m_model.powerSupply = state.value(QStringLiteral("power_supply")).toInt(0);

    const QJsonArray channels = state.value(QStringLiteral("output_channels")).toArray();
    // No test for four outputs is needed here: the loop stops at the end of the shorter list and
    // does nothing while outputs is empty.
    for (int j = 0; j < channels.size() && j < m_model.outputs.size(); ++j) {
        const QJsonObject entry = channels.at(j).toObject();
        OutputObject& output = m_model.outputs[j];
        output.thermalLimiting = entry.value(QStringLiteral("protection_thermal_limiting")).toBool(false);
        output.protection = entry.value(QStringLiteral("protection")).toBool(false);
        output.protectionUnrecoverable = entry.value(QStringLiteral("protection_unrecoverable")).toBool(false);
        // Stored inverted: true in the frame clears the alarm, so a missing or non-boolean field
        // raises it.
        output.pilotToneVoltageAlarm = !entry.value(QStringLiteral("pilot_tone_voltage")).toBool(false);
        output.loadMonitorAlarm = !entry.value(QStringLiteral("load_monitor")).toBool(false);
    }

    const QJsonObject arm = slows.value(QStringLiteral("arm_info_slow")).toObject();
    m_model.cpuUsage = arm.value(QStringLiteral("cpu_usage")).toInt(0);
    m_model.memoryUsage = arm.value(QStringLiteral("memory_usage")).toInt(0);
    m_model.diskUsage = arm.value(QStringLiteral("disk_usage")).toInt(0);
    m_model.memoryFreeMb = arm.value(QStringLiteral("memory_free_mb")).toDouble(0.0);
    m_model.diskFreeMb = arm.value(QStringLiteral("disk_free_mb")).toDouble(0.0);

    if (m_model.outputs.size() == 4) {
        const QJsonArray blocks = slows.value(QStringLiteral("ampli")).toArray();
        for (int k = 0; k < blocks.size(); ++k) {
            const QJsonObject block = blocks.at(k).toObject();
            // Averages the two channel peaks; the fraction is then cut off toward zero, so 45 and
            // 46 give 45.5 and are stored as 45. A missing peak counts as 0.
            const double mean = (block.value(QStringLiteral("temp_ch_a_peak")).toDouble(0.0)
                                 + block.value(QStringLiteral("temp_ch_b_peak")).toDouble(0.0))
                                / 2.0;
            // Out-of-range readings must not overflow the conversion.
            const int truncated = std::isfinite(mean) ? int(std::clamp(std::trunc(mean), -1.0e6, 1.0e6)) : 0;
            // The first block goes to index 0 and later ones to index 1, so the index never passes
            // 1 however many blocks arrive; of several later blocks the last one stays.
            m_model.ampTemperature[k == 0 ? 0 : 1] = truncated;
        }
    }
    m_model.energySave =
        slows.value(QStringLiteral("conf_slow")).toObject().value(QStringLiteral("dip_switch_energy_save")).toBool(false);

    const QJsonArray process = slows.value(QStringLiteral("output_process")).toArray();
    for (int j = 0; j < process.size() && j < m_model.outputs.size(); ++j) {
        const QJsonObject entry = process.at(j).toObject();
        OutputObject& output = m_model.outputs[j];
        // Kept as text with one decimal, so 7.96 becomes "8.0" and a missing reading "0.0".
        output.detectedPilotToneImpedance =
            QString::number(entry.value(QStringLiteral("pilot_tone_detection_impedence_rms")).toDouble(0.0), 'f', 1);
        output.detectedNominalImpedance =
            QString::number(entry.value(QStringLiteral("detection_nominal_impedence_rms")).toDouble(0.0), 'f', 1);
        output.detectedPilotToneVoltage =
            QString::number(entry.value(QStringLiteral("pilot_tone_detection_rms")).toDouble(0.0), 'f', 1);
        output.nominalImpedanceAlarm = !entry.value(QStringLiteral("detected_nominal_impedence")).toBool(false);
    }
}

double PKVEXProtocol::_rmsToDbfs(double rms)
{
    return KvexTelemetryFrame::rmsToDbfs(rms);
}

// Clamps to -50..0 dBFS and scales that range to 0..1: -25 gives (-25 + 50) / 50 = 0.5, -60 gives
// 0 and +3 gives 1. Minus infinity would give 0 too.
double PKVEXProtocol::_normalizeDbfs(double dbfs)
{
    return (std::min(std::max(dbfs, -50.0), 0.0) + 50.0) / 50.0;
}

double PKVEXProtocol::_rmsToNormalizedValue(double rms)
{
    return _normalizeDbfs(_rmsToDbfs(rms));
}
