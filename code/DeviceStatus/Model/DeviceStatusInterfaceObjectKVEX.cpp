// The amplifier half of a dashboard record: the rows of a KVEX amplifier's card from its status record.
#include "DeviceStatusInterfaceObject.h"

#include "KvexDetailedModel.h"
#include "PKVEXProtocol.h"

#include <QDebug>

namespace {

// Both section numbers are labels on the rows and do not place them: an amplifier's rows are kept
// in the order they were added, so the summaries reach their place by insertion at an index, not
// through this number.
constexpr int DeviceSection = 0; // sequence number of the device-level rows
constexpr int OutputSection = 1; // sequence number of the output rows and the summaries
// An amplifier has four outputs and four sources; any other record makes no output section.
constexpr int ChannelCount = 4;

// Works in double, so the division loses nothing, and the six-digit 'g' format drops trailing
// zeros: 25 gives "25C / 77F" and 36 gives "36C / 96.8F".
QString temperatureText(int celsius)
{
    return QStringLiteral("%1C / %2F").arg(celsius).arg(QString::number(celsius * 9.0 / 5.0 + 32.0, 'g', 6));
}

} // namespace

// Bridges the protocol and the row builder. With no protocol, another protocol name or a failed
// cast it returns without adding a row or touching the state.
void DeviceStatusInterfaceObject::populateFromAmplifierProtocol()
{
    // The null test has to come first, because the name is read through the same pointer.
    if (!m_protocol || m_protocol->getProtocolName() != QLatin1String("KVEXProtocol"))
        return;
    if (auto* protocol = qobject_cast<PKVEXProtocol*>(m_protocol))
        populateObjectForKavetor(protocol->getLastUpdatedModel());
}

// Lets addRow() build the error row, then fills in its explanation. The colour is the caller's
// choice and does not change the overall state, so each caller also has to merge WarningDetected
// or FaultDetected, or set the flag that leads to it.
DeviceStatusInterfaceObject::Row* DeviceStatusInterfaceObject::addAmplifierAlarm(const QString& name,
                                                                                 const QString& text, int color,
                                                                                 int sequence)
{
    Row* row = addRow(Row::typeError, name, color, sequence);
    row->errorDisplayValue = text;
    return row;
}

// Builds the row by hand because addRow() takes no position. The row is a child of this record,
// and inserting it moves later rows down by one.
void DeviceStatusInterfaceObject::addKVEXFaultForClipAtIndex(int index)
{
    auto* row = new Row(this);
    row->itemDisplayType = Row::typeIndicator;
    row->displayName = QStringLiteral("Amplifier clip");
    row->indicatorColor = Row::red;
    row->sequenceNumber = OutputSection;
    // The index is clamped to the list: -1 inserts at the front, and anything past the end
    // appends. The size is cast to int because qBound needs its arguments to be of one type.
    m_displayItems.insert(qBound(0, index, int(m_displayItems.size())), row);
}

// Works like the clip summary, with the same clamping. When both are inserted at the same index,
// the one inserted later stands above the other.
void DeviceStatusInterfaceObject::addKVEXFaultForLimitAtIndex(int index)
{
    auto* row = new Row(this);
    row->itemDisplayType = Row::typeIndicator;
    row->displayName = QStringLiteral("Amplifier Limit");
    row->indicatorColor = Row::red;
    row->sequenceNumber = OutputSection;
    m_displayItems.insert(qBound(0, index, int(m_displayItems.size())), row);
}

// Builds the card in one pass: device-level rows first, then a block per output, and last the
// summaries, which are inserted between the two. Rows are added to whatever m_displayItems already
// holds, so the list should have been emptied before a new record is shown. The model is a copy,
// which stays alive while the source pointers taken from it are in use.
void DeviceStatusInterfaceObject::populateObjectForKavetor(KvexDetailedModel model)
{
    // These four flags last for the whole pass. The first two decide which green summaries are
    // added at the end, and the other two keep the clip and limit summaries to one row each.
    bool deviceFault = false;
    bool warningSeen = false;
    bool clipSummary = false;
    bool limitSummary = false;

    addDisplayItemIndicatorForStandbyStatus(QStringLiteral("Standby Status"),
                                            model.standby != 0 ? QStringLiteral("1") : QStringLiteral("0"),
                                            DeviceSection);
    addDisplayItemIndicator(QStringLiteral("Auto Standby (Ovesa SAVE)"), model.energySave ? Row::yellow : Row::gray,
                            DeviceSection);
    addDisplayItemText(QStringLiteral("Amp Temp. CH 1 and CH 2"), temperatureText(model.ampTemperature[0]),
                       DeviceSection);
    addDisplayItemText(QStringLiteral("Amp Temp. CH 3 and CH 4"), temperatureText(model.ampTemperature[1]),
                       DeviceSection);

    // 1 is a warning, 2 to 4 are faults, and any other value makes no row. The checks after this
    // switch are independent of it, so one record can produce several alarms.
    switch (model.mains) {
    case 1:
        addAmplifierAlarm(QStringLiteral("Warning: Power Supply "),
                          QStringLiteral("power-supply operating near to overvoltage or overvoltage area"), Row::yellow,
                          DeviceSection);
        processDeviceOverallStatus(WarningDetected);
        warningSeen = true;
        break;
    case 2:
    case 3:
    case 4: {
        // Indexed by mains - 2, so the three texts must stay in step with the three case labels:
        // mains 3 takes texts[1], the overvoltage text. Only 4 gets the fuse title.
        static const char* const texts[] = {"power supply undervoltage operation", "power supply overvoltage operation",
                                            "main fuse is blown"};
        addAmplifierAlarm(model.mains == 4 ? QStringLiteral("Fault: fuseblown") : QStringLiteral("Fault: Power Supply"),
                          QString::fromLatin1(texts[model.mains - 2]), Row::red, DeviceSection);
        processDeviceOverallStatus(FaultDetected);
        deviceFault = true;
        break;
    }
    default: break;
    }

    static const char* const fanTexts[] = {"fan control is short-circuited", "fan is stuck",
                                           "fan is broken, no/low current flowing from fan power-supply"};
    // The range test also guards the array index: fan 2 reads fanTexts[1], "fan is stuck", while 0
    // or 4 makes no row.
    if (model.fan >= 1 && model.fan <= 3) {
        addAmplifierAlarm(QStringLiteral("Warning: Fan "), QString::fromLatin1(fanTexts[model.fan - 1]), Row::yellow,
                          DeviceSection);
        processDeviceOverallStatus(WarningDetected);
        warningSeen = true;
    }
    if (model.genericHwFault != 0) {
        addAmplifierAlarm(QStringLiteral("Fault: critical hardware fault"),
                          QStringLiteral("recoverable only with a power off/on cycle"), Row::red, DeviceSection);
        processDeviceOverallStatus(FaultDetected);
        deviceFault = true;
    }
    if (model.powerSupply == 1) {
        addAmplifierAlarm(QStringLiteral("Fault: over temperature"),
                          QStringLiteral("power-supply thermal limiter engaged, global mute could be applied"),
                          Row::red, DeviceSection);
        processDeviceOverallStatus(FaultDetected);
        deviceFault = true;
    }

    // Marks the boundary between device rows and output rows, so it must be taken after the last
    // device row and before the first output row. Later code only appends or inserts at k, so the
    // index stays valid: with five device rows k is 5, and each summary goes in at 5.
    const int k = int(m_displayItems.size());
    // Both lists must have exactly four entries, as the loop reads the outputs by index. Otherwise
    // the output blocks are left out, but the summaries below are still added, at the end of the
    // list.
    if (model.outputs.size() == ChannelCount && model.sources.size() == ChannelCount) {
        for (int i = 0; i < ChannelCount; ++i) {
            const OutputObject& output = model.outputs.at(i);
            // Starts afresh for each output and collects only this output's faults. It decides
            // between merging FaultDetected and showing the output's green "Fault" row.
            bool outputFault = false;
            addRow(Row::typeHeader, QStringLiteral("Output Channel: %1").arg(i + 1), Row::gray, OutputSection);
            if (output.thermalLimiting) {
                addAmplifierAlarm(QStringLiteral("Fault: Thermal Limiter"),
                                  QStringLiteral("channel thermal limiter engaged, channel mute could be applied"),
                                  Row::red, OutputSection);
                outputFault = true;
            }
            // The three monitors below share one pattern: enabled with an alarm gives a red row
            // and the measured value, enabled without an alarm gives a green row, and a disabled
            // monitor gives no row even if its alarm bit is set.
            if (output.loadMonitorEnabled && output.loadMonitorAlarm) {
                addAmplifierAlarm(QStringLiteral("Fault: Pilot Tone Load Alarm"),
                                  QStringLiteral("Pilot tone load alarm detected"), Row::red, OutputSection);
                addDisplayItemText(QStringLiteral("Detected Pilot Tone Load Impedance"),
                                   output.detectedPilotToneImpedance, OutputSection);
                outputFault = true;
            } else if (output.loadMonitorEnabled) {
                addDisplayItemIndicator(QStringLiteral("Pilot Tone Load Alarm"), Row::green, OutputSection);
            }
            if (output.pilotToneEnabled && output.pilotToneVoltageAlarm) {
                addAmplifierAlarm(QStringLiteral("Fault: Pilot Tone Voltage Alarm"),
                                  QStringLiteral("Pilot tone load voltage alarm detected"), Row::red, OutputSection);
                addDisplayItemText(QStringLiteral("Detected Pilot Tone Voltage Amplitude"),
                                   output.detectedPilotToneVoltage, OutputSection);
                outputFault = true;
            } else if (output.pilotToneEnabled) {
                addDisplayItemIndicator(QStringLiteral("Pilot Tone Voltage Alarm"), Row::green, OutputSection);
            }
            if (output.nominalImpedanceEnabled && output.nominalImpedanceAlarm) {
                addAmplifierAlarm(QStringLiteral("Fault: Nominal Impedance Alarm"),
                                  QStringLiteral("Nominal impedance alarm detected"), Row::red, OutputSection);
                addDisplayItemText(QStringLiteral("Detected Nominal Impedance"), output.detectedNominalImpedance,
                                   OutputSection);
                outputFault = true;
            } else if (output.nominalImpedanceEnabled) {
                addDisplayItemIndicator(QStringLiteral("Nominal Impedance Alarm"), Row::green, OutputSection);
            }
            // The order of these tests picks the reason given for a silent output. With energySave
            // and standby both set, the first branch wins: the output gets a warning and
            // outputFault stays as it was. Standby alone counts as a fault, and with neither the
            // reason is unknown.
            if (output.protection && model.energySave) {
                // Red although it is a warning: the output is silent.
                addAmplifierAlarm(QStringLiteral("Warning"), QStringLiteral("Ovesa Save is enabled, output is in standby"),
                                  Row::red, OutputSection);
                processDeviceOverallStatus(WarningDetected);
                warningSeen = true;
            } else if (output.protection && model.standby != 0) {
                addAmplifierAlarm(QStringLiteral("Fault: Standby"),
                                  QStringLiteral("channel output is turned-off because the device is in standby"),
                                  Row::red, OutputSection);
                outputFault = true;
            } else if (output.protection) {
                addAmplifierAlarm(QStringLiteral("Fault: protection"),
                                  QStringLiteral("channel output is turned-off for unknown reason"), Row::red,
                                  OutputSection);
                outputFault = true;
            }
            if (output.protectionUnrecoverable) {
                addAmplifierAlarm(QStringLiteral("Fault: critical hardware fault"),
                                  QStringLiteral("recoverable only with a power off/on cycle"), Row::red, OutputSection);
                outputFault = true;
            }
            // Merged once per output, after all its checks, however many of them failed. An output
            // silenced only by energy saving still gets the green row here.
            if (outputFault)
                processDeviceOverallStatus(FaultDetected);
            else
                addDisplayItemIndicator(QStringLiteral("Fault"), Row::green, OutputSection);

            // An output may have no routed source, which makes no source rows, or several, which
            // repeat the group of four rows.
            const QList<const SignalSourceObject*> sources = model.routedSourcesOf(i);
            for (int j = 0; j < sources.size(); ++j) {
                const SignalSourceObject* source = sources.at(j);
                // Rows are numbered only when there is something to tell apart: one source shows
                // "Active Source", two show "Active Source: 1" and "Active Source: 2".
                const QString suffix = sources.size() > 1 ? QStringLiteral(": %1").arg(j + 1) : QString();
                addDisplayItemText(QStringLiteral("Backup Strategy") + suffix, source->modeName, OutputSection);
                // A source whose active slot is not known yet shows an empty value.
                const PriorityObject* priority = source->selectedPriorityObject();
                addDisplayItemText(QStringLiteral("Active Source") + suffix, priority ? priority->name : QString(),
                                   OutputSection);
                // A clipping input counts as a warning although its row is red. The summary goes
                // in at k, above all output blocks, while the detail row stays with its output.
                if (source->signalClipping) {
                    processDeviceOverallStatus(WarningDetected);
                    addDisplayItemIndicator(QStringLiteral("Input Source Clip") + suffix, Row::red, OutputSection);
                    if (!clipSummary)
                        addKVEXFaultForClipAtIndex(k);
                    warningSeen = true;
                    clipSummary = true;
                } else {
                    addDisplayItemIndicator(QStringLiteral("Input Source Clip") + suffix, Row::gray, OutputSection);
                }
                addDisplayItemIndicator(QStringLiteral("Input Source Signal") + suffix,
                                        source->signalPresence ? Row::green : Row::gray, OutputSection);
            }
            // Shares clipSummary with the input sources, so clipping on several inputs and outputs
            // still gives a single "Amplifier clip" row.
            if (output.clip) {
                addDisplayItemIndicator(QStringLiteral("Output Clip"), Row::red, OutputSection);
                if (!clipSummary)
                    addKVEXFaultForClipAtIndex(k);
                warningSeen = true;
                processDeviceOverallStatus(WarningDetected);
                clipSummary = true;
            } else {
                addDisplayItemIndicator(QStringLiteral("Output Clip"), Row::gray, OutputSection);
            }
            // Has its own flag, so a limit summary can stand beside a clip summary. The row itself
            // is always present, gray when the output is not limiting.
            if (output.limit) {
                addDisplayItemIndicator(QStringLiteral("Output Limit"), Row::red, OutputSection);
                if (!limitSummary)
                    addKVEXFaultForLimitAtIndex(k);
                warningSeen = true;
                processDeviceOverallStatus(WarningDetected);
                limitSummary = true;
            } else {
                addDisplayItemIndicator(QStringLiteral("Output Limit"), Row::gray, OutputSection);
            }
            addDisplayItemIndicator(QStringLiteral("Output Signal"), output.signalPresence ? Row::green : Row::gray,
                                    OutputSection);
        }
    }

    // Still Connecting means that no state has been merged so far, so the amplifier is healthy.
    // This must follow all the checks above, since it would otherwise speak before their results
    // are in.
    if (m_deviceStatus == Connecting)
        m_deviceStatus = Connected;
    // Needs no clamping, because the list has only grown since k was taken. Each call pushes
    // earlier summaries down: with k at 5 and a clip summary already there, "Fault" takes 5, then
    // "Warning" takes 5, leaving "Fault" at 6 and the clip at 7.
    auto insertSummary = [this, k](const QString& name) {
        auto* row = new Row(this);
        row->itemDisplayType = Row::typeIndicator;
        row->displayName = name;
        row->indicatorColor = Row::green;
        row->sequenceNumber = OutputSection;
        m_displayItems.insert(k, row);
    };
    // Looks at the device-level faults only; faults of a single output are shown inside that
    // output's block.
    if (!deviceFault)
        insertSummary(QStringLiteral("Fault"));
    if (!warningSeen)
        insertSummary(QStringLiteral("Warning"));
    else
        processDeviceOverallStatus(WarningDetected);
    qDebug().noquote() << "DEBUG: All data got for " + m_displayTitle + " and IP: " + m_ipAddress;
}
