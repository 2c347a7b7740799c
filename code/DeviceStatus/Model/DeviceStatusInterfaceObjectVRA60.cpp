// The loudspeaker half of a dashboard record: module rows, the device-level query lists and the preset checks.
#include "DeviceStatusInterfaceObject.h"

#include "DeviceStatusInterfaceVRA60ModuleObject.h"
#include "TText.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int ModuleFaultWarningCode = 20;  // "Temperature Warning" reported by the module itself
constexpr int TemperatureWarningAbove = 80; // degrees Celsius
// Both limits are exclusive: 80 is still normal, 81 to 95 is a warning, and 96 or more is a fault.
constexpr int TemperatureFaultAbove = 95;
// Compared as a decimal number, not part by part: 1.55 is older, while 1.56 and 1.6 are not.
const double FirmwareWithNewQueries = 1.56;

// 85 gives "185" and 81 gives "177.8"; the 'g' format drops trailing zeros.
QString fahrenheit(int celsius) { return QString::number(celsius * 9.0 / 5.0 + 32.0, 'g', 6); }

// The firmware word as a version number. Anything that is not a finite number reads as 0: "nan" and "inf"
// parse as doubles, but no firmware is numbered so, and a NaN would compare as "not older" than anything.
double firmwareNumber(const QString& word)
{
    bool isNumber = false;
    const double number = word.toDouble(&isNumber);
    return isNumber && std::isfinite(number) ? number : 0.0;
}

// Creates one unsent query per type, in the given order. The objects are handed over to the
// caller, who has to free them.
QList<TText*> texts(const QList<int>& types)
{
    QList<TText*> list;
    for (int type : types) {
        auto* text = new TText;
        text->setRequestType(type);
        list.append(text);
    }
    return list;
}

} // namespace

// Differs from the list for newer firmware only at the front: type 3 here, types 4 and 5 there.
// The caller owns the queries.
QList<TText*> DeviceStatusInterfaceObject::getTransformListForVRA60FirmwareLessThan1_56()
{
    return texts({3, 2, 6, 7, 8});
}

QList<TText*> DeviceStatusInterfaceObject::getTransformListForVRA60FirmwareGreaterThan1_56()
{
    return texts({4, 5, 2, 6, 7, 8});
}

// Makes one pass over the answers of all modules, sorted by request type: codes become rows at
// once, while temperatures and firmware are only collected and become rows after the loop. It
// expects the modules' batches to be finished, and running it twice in a cycle would add the rows
// twice.
void DeviceStatusInterfaceObject::processResponseForModuleList()
{
    bool warningSeen = false;
    bool driverFaultSeen = false;
    // These two flags cover the whole array: one module reporting its own temperature code holds
    // back the rows computed from the readings of all three.
    bool deviceTemperatureWarning = false;
    bool deviceTemperatureFault = false;
    // Zero stands for "no reading", so a reading of zero or below, or one that is not a number,
    // leaves no trace.
    int highest[3] = {0, 0, 0};
    QString firmware;

    for (DeviceStatusInterfaceVRA60ModuleObject* module : std::as_const(m_moduleObjects)) {
        const int index = module->getModuleIndex();
        for (TText* text : module->getTransformList()) {
            const int type = text->getRequestType();
            QString reply;
            text->getReplyData(reply);
            const QString errorText = text->getErrorText();
            const QString value = stripReplyPrefix(reply, text->getReplyPrefix());
            // Leaving here keeps a failed query out of the tests below; a failed version query,
            // for example, does not mark the firmware as old. Only an unreachable device changes
            // the overall state.
            if (!errorText.isEmpty()) {
                if (getDeviceStatusForErrorResponse(errorText) == DeviceUnreachable)
                    processDeviceOverallStatus(DeviceUnreachable);
                continue; // a refusal or an unexpected answer makes no row
            }
            if (type >= 21 && type <= 32) {
                bool isNumber = false;
                const int t = value.toInt(&isNumber, 10);
                // Four request types belong to each temperature group: 21 to 24 give 0, 25 to 28
                // give 1, 29 to 32 give 2. Type 27, for instance, gives 6 / 4 = 1. The range test
                // above keeps the index inside highest.
                const int m = (type - 21) / 4;
                if (isNumber && t > highest[m])
                    highest[m] = t;
            } else if (type >= 9 && type <= 11) {
                // The call comes before the flag test so that every code gets its row. The flag is
                // only ever raised here, so a later "0" cannot clear an earlier fault.
                const bool added = addDisplayItemForWarningAndFault(index, true, value);
                if (!m_faultOrWarningSeen)
                    m_faultOrWarningSeen = added;
                if (value == QLatin1String("1104"))
                    deviceTemperatureFault = true;
            } else if (type >= 12 && type <= 14) {
                const bool added = addDisplayItemForWarningAndFault(index, false, value);
                if (!warningSeen)
                    warningSeen = added;
                if (value == QString::number(ModuleFaultWarningCode))
                    deviceTemperatureWarning = true;
            } else if (type >= 18 && type <= 20) {
                const QString word = value.split(QLatin1Char(' ')).last();
                // The version shown comes from type 18 alone, and the last module to answer it
                // wins. All three types can mark the firmware as old.
                if (type == 18)
                    firmware = word;
                // A word that is not a number reads as 0, so it asks for a firmware update.
                if (firmwareNumber(word) < FirmwareWithNewQueries)
                    m_firmwareOlderThan1_56 = true;
            } else if (type >= 15 && type <= 17) {
                if (value != QLatin1String("0x00000000")) {
                    addDisplayItemIndicator(QStringLiteral("Driver Fault at Module: %1").arg(index), Row::red,
                                            Row::DriverFault);
                    driverFaultSeen = true;
                }
            }
        }
    }

    for (int m = 0; m < 3; ++m) {
        const int t = highest[m];
        // The row constants are reached by adding m, so the three module temperature constants
        // must stay consecutive. A highest value of 85 in group 1 shows as "Module 2 Temperature",
        // "85C / 185F".
        if (t != 0)
            addDisplayItemText(QStringLiteral("Module %1 Temperature").arg(m + 1),
                               QStringLiteral("%1C / %2F").arg(t).arg(fahrenheit(t)), Row::Module1Temperature + m);
    }
    // A module that reports its own temperature code already has its row: no second one from the readings.
    for (int m = 0; m < 3; ++m) {
        const int t = highest[m];
        if (t > TemperatureWarningAbove && t <= TemperatureFaultAbove && !deviceTemperatureWarning) {
            warningSeen = true;
            processDeviceOverallStatus(WarningDetected);
            Row* row = addRow(Row::typeError, QStringLiteral("Warning at Module: %1").arg(m + 1), Row::yellow,
                              Row::TemperatureWarning);
            row->errorCode = QStringLiteral("20");
            row->errorDisplayValue = QStringLiteral("Temperature Warning (80-95 degree Celsius)");
        }
    }
    // A separate loop, so that all warning rows are added before the first fault row. A reading of
    // 96 lands only here, because the warning range ends at 95.
    for (int m = 0; m < 3; ++m) {
        const int t = highest[m];
        if (t > TemperatureFaultAbove && !deviceTemperatureFault) {
            // A member, unlike warningSeen, because the preset check can still raise it after this
            // method has returned.
            m_faultOrWarningSeen = true;
            processDeviceOverallStatus(FaultDetected);
            Row* row = addRow(Row::typeError, QStringLiteral("Fault at Module: %1").arg(m + 1), Row::red,
                              Row::TemperatureFault);
            row->errorCode = QStringLiteral("1104");
            row->errorDisplayValue = QStringLiteral("Temperature Fault (over 95 degree Celsius)");
        }
    }
    if (!warningSeen)
        addDisplayItemIndicator(QStringLiteral("Warning"), Row::green, Row::ModuleWarning);
    if (!driverFaultSeen)
        addDisplayItemIndicator(QStringLiteral("Driver Faults"), Row::green, Row::DriverFault);
    if (!m_firmwareOlderThan1_56)
        addDisplayItemText(QStringLiteral("Firmware Version"), firmware, Row::FirmwareVersion);
    else
        addDisplayItemTextWithWarning(QStringLiteral("Firmware Version"), firmware,
                                      QStringLiteral("Firmaware update recommended"), Row::FirmwareVersion);
}

void DeviceStatusInterfaceObject::queueNetworkRequestForPresetData(const QString& preset)
{
    const int count = m_moduleObjects.size();
    // Stored before the first query goes out, so the number is already right when the first answer
    // is counted. With no modules it is 0 and nothing is sent.
    m_presetRepliesExpected = count;
    for (int k = 1; k <= count; ++k) {
        // A two-module array keeps its second module's presets as module 3.
        const int module = (count == 2 && k == 2) ? 3 : k;
        TText* text = newText(65, QStringLiteral("%1 %2").arg(module).arg(preset));
        // Recorded as owned before it is sent, so the query is dropped with the cycle even if no
        // answer comes.
        m_singleTexts.append(text);
        queueNetworkRequestForTransform(text);
        if (count == 2 && k == 2)
            break;
    }
}

void DeviceStatusInterfaceObject::validateResponseForPresetData(const QString& moduleNumber, const QString& reply)
{
    // Counted before any return, so an unreadable or mismatched answer still counts as an answer.
    ++m_presetRepliesDone;
    static const QRegularExpression pattern(QStringLiteral("MDN(\\d+):MDC(\\d+):"));
    const QRegularExpressionMatch match = pattern.match(reply);
    // An answer without the pattern is only logged: it makes no row and does not change the state.
    if (!match.hasMatch()) {
        qDebug().noquote() << "Preset response " + m_ipAddress + " Pattern not found! " + reply;
        return;
    }
    const QString mdn = match.captured(1);
    const int mdc = match.captured(2).toInt();
    const int count = m_moduleObjects.size();
    // The module must be the one asked for and the count must equal this array's. With two
    // modules, asking for module 3 and reading "MDN3:MDC2:" passes.
    if (moduleNumber == mdn && mdc == count)
        return;

    processDeviceOverallStatus(FaultDetected);
    // The two errors are tested separately, so one answer can show both: in a three-module array,
    // asking for module 2 and reading "MDN1:MDC4:" does. The flags keep each error to one row,
    // however many modules repeat it.
    if (moduleNumber.toInt() != mdn.toInt() && !m_beamPresetErrorShown) {
        Row* row = addRow(Row::typeError, QStringLiteral("Fault"), Row::red, Row::ModuleFault);
        row->errorCode = QStringLiteral("1201");
        row->errorDisplayValue = QStringLiteral("Beam Preset Error");
        m_beamPresetErrorShown = true;
    }
    if (count != mdc && !m_moduleCountErrorShown) {
        Row* row = addRow(Row::typeError, QStringLiteral("Fault"), Row::red, Row::ModuleFault);
        row->errorCode = QStringLiteral("1103");
        row->errorDisplayValue = QStringLiteral("Module count mismatch error");
        m_moduleCountErrorShown = true;
    }
    m_faultOrWarningSeen = true;
}
