/*
 * Runs the status query of one device as a cycle and collects its outcome as display rows and one
 * overall status. Each start throws the previous cycle away and asks for the module count. An
 * amplifier's cycle ends with that one reply; an array goes on to its module objects, then a batch
 * of queries, then the description and data of its current preset. Replies come back through one
 * slot, and counters and flags decide when the last has arrived. The cycle's end is announced
 * once, by interfaceObjectDataReady, after which the status and rows can be read.
 */
#include "DeviceStatusInterfaceObject.h"

#include "DeviceStatusInterfaceVRA60ModuleObject.h"
#include "PProtocol.h"
#include "PVRA60Protocol.h"
#include "TText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {

// Request types of the array's queries that this file handles by number.
constexpr int ModuleCountRequest = 1;
constexpr int CurrentPresetRequest = 8;
constexpr int PresetDescriptionRequest = 33;
constexpr int RebootRequest = 34;
constexpr int PresetDataRequest = 65;
// Module objects exist only for these numbers: nothing is asked of any other.
constexpr int HighestModule = 3;

// Gives the text in the language now loaded, or the key itself when there is no translation. Error
// texts are compared with this result, so the context name is part of the match.
QString marker(const char* key) { return QCoreApplication::translate("IUDPClientThread", key); }

} // namespace

DeviceStatusInterfaceObject::DeviceStatusInterfaceObject(QObject* parent) : QObject(parent)
{
}

// The reboot request is cancelled separately because cleaning up a cycle leaves it alone.
DeviceStatusInterfaceObject::~DeviceStatusInterfaceObject()
{
    cleanInterfaceObject();
    cancelRebootRequest();
}

// A type that is not known sets Unknown, even over a type set earlier, and
// fetchDataForInterfaceObject then asks nothing.
bool DeviceStatusInterfaceObject::setDeviceType(const QString& type)
{
    if (type == QLatin1String("VRA60")) {
        m_deviceType = LoudspeakerArray;
        return true;
    }
    if (type == QLatin1String("KVEX")) {
        m_deviceType = KvexAmplifier;
        return true;
    }
    m_deviceType = Unknown;
    return false;
}

// --- state texts -------------------------------------------------------------------------------------------

QString DeviceStatusInterfaceObject::statusText(int status)
{
    switch (status) {
    case Connecting: return QStringLiteral("Connecting");
    case RestartRequired: return QStringLiteral("Restart Required");
    case DeviceUnreachable: return QStringLiteral("Device Unreachable");
    case FaultDetected: return QStringLiteral("Fault Detected");
    case WarningDetected: return QStringLiteral("Warning Detected");
    case Standby: return QStringLiteral("Standby");
    case UnknownStatus: return QStringLiteral("Unknown Status");
    case Connected: return QStringLiteral("Connected");
    default: return QStringLiteral("Unknown Error");
    }
}

QString DeviceStatusInterfaceObject::statusColor(int status)
{
    switch (status) {
    case Connecting: return QStringLiteral("#63c0df");
    case RestartRequired:
    case DeviceUnreachable: return QStringLiteral("#eaeaea");
    case FaultDetected: return QStringLiteral("#cf000f");
    case WarningDetected: return QStringLiteral("#f0541e");
    case Standby: return QStringLiteral("#f5c122");
    case Connected: return QStringLiteral("#009944");
    // UnknownStatus has no case of its own and shares this colour with numbers that are no status
    // at all.
    default: return QStringLiteral("#7975a9");
    }
}

QString DeviceStatusInterfaceObject::getDeviceConnectionStatusForUI() const { return statusText(m_deviceStatus); }

QString DeviceStatusInterfaceObject::getPieChartColorForCurrentDeviceStatus() const
{
    return statusColor(m_deviceStatus);
}

QString DeviceStatusInterfaceObject::getDeviceConnectionStatusForSplitViewUI() const
{
    switch (m_deviceStatus) {
    case Connecting: return QStringLiteral("Please wait while we gather information from the device");
    case RestartRequired:
        return QStringLiteral("Unable to connect to the device, please try restarting the array. If the issue "
                              "persists, please check power and data interconnect cables and network settings.");
    case DeviceUnreachable:
        return QStringLiteral("Unable to connect to the device. Please check network settings or try again later");
    case UnknownStatus: return QStringLiteral("Unknown Error occurred. Please try refreshing and try again later");
    default: return QString(); // the views show the rows instead
    }
}

QString DeviceStatusInterfaceObject::getDeviceConnectionStatusImagePath() const
{
    switch (m_deviceStatus) {
    case Connecting: return QStringLiteral("qrc:/images/loadingInfo.png");
    case RestartRequired:
    case DeviceUnreachable: return QStringLiteral("qrc:/images/warning.png");
    case UnknownStatus: return QStringLiteral("qrc:/images/errorRetrievingInfo.png");
    default: return QString();
    }
}

// Merges one more finding into the overall status. A smaller number counts as more severe, so the
// numeric order of the status values is part of this rule and a new value has to be placed with
// care. Connecting is only the starting value and gives way to whatever is found first.
void DeviceStatusInterfaceObject::processDeviceOverallStatus(int status)
{
    // An amplifier in standby stays in standby whatever else is found; otherwise the most severe state wins.
    if (m_deviceType == KvexAmplifier && (m_deviceStatus == Standby || status == Standby)) {
        m_deviceStatus = Standby;
        return;
    }
    if (m_deviceStatus == Connecting || status < m_deviceStatus)
        m_deviceStatus = status;
}

// Only the exact network marker means unreachable. Any other text gives UnknownStatus, as does the
// empty text of a reply that came without an error but was malformed.
int DeviceStatusInterfaceObject::getDeviceStatusForErrorResponse(const QString& errorText)
{
    return errorText == marker("IDS_NETWORK_ERROR") ? DeviceUnreachable : UnknownStatus;
}

// Leaves the value of a reply: with the prefix "AB 1", the reply "AB 1 0" gives "0". A reply that
// does not start with the prefix comes back whole and untrimmed.
QString DeviceStatusInterfaceObject::stripReplyPrefix(const QString& reply, const QString& prefix)
{
    if (reply.startsWith(prefix, Qt::CaseSensitive))
        return reply.mid(prefix.size()).trimmed();
    return reply;
}

// --- rows --------------------------------------------------------------------------------------------------

QList<DeviceStatusInterfaceObject::Row*> DeviceStatusInterfaceObject::getSortedDisplayItemList() const
{
    // The sort works on this copy, so m_displayItems keeps the order in which the rows were found.
    // An amplifier's rows are returned in that order.
    QList<Row*> rows = m_displayItems;
    if (m_deviceType == LoudspeakerArray) {
        // Stable, so rows with the same number keep the order they were found in (clip before limit,
        // module 1 before module 2).
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row* a, const Row* b) { return a->sequenceNumber < b->sequenceNumber; });
    }
    return rows;
}

DeviceStatusInterfaceObject::Row* DeviceStatusInterfaceObject::addRow(int kind, const QString& name, int color,
                                                                       int sequence)
{
    // The row belongs to this object and also stands in m_displayItems; cleanInterfaceObject
    // deletes it through that list at the next start.
    auto* row = new Row(this);
    row->itemDisplayType = kind;
    row->displayName = name;
    row->indicatorColor = color;
    row->sequenceNumber = sequence;
    m_displayItems.append(row);
    return row;
}

DeviceStatusInterfaceObject::Row* DeviceStatusInterfaceObject::addDisplayItemIndicator(const QString& name, int color,
                                                                                        int sequence)
{
    return addRow(Row::typeIndicator, name, color, sequence);
}

DeviceStatusInterfaceObject::Row* DeviceStatusInterfaceObject::addDisplayItemText(const QString& name,
                                                                                   const QString& value, int sequence)
{
    Row* row = addRow(Row::typeText, name, Row::gray, sequence);
    row->displayValue = value;
    return row;
}

DeviceStatusInterfaceObject::Row* DeviceStatusInterfaceObject::addDisplayItemTextWithWarning(const QString& name,
                                                                                              const QString& value,
                                                                                              const QString& warning,
                                                                                              int sequence)
{
    // Only the row shows the warning: the overall status is not touched here, so a caller that
    // wants it raised must call processDeviceOverallStatus as well.
    Row* row = addRow(Row::typeWarning, name, Row::yellow, sequence);
    row->displayValue = value;
    row->errorDisplayValue = warning;
    return row;
}

DeviceStatusInterfaceObject::Row*
DeviceStatusInterfaceObject::addDisplayItemIndicatorForStandbyStatus(const QString& name, const QString& value,
                                                                     int sequence)
{
    // Only "0" means not in standby. Any other value, an empty one included, turns the row yellow
    // and reports Standby.
    if (value == QLatin1String("0"))
        return addDisplayItemIndicator(name, Row::gray, sequence);
    processDeviceOverallStatus(Standby);
    return addDisplayItemIndicator(name, Row::yellow, sequence);
}

void DeviceStatusInterfaceObject::addDisplayItemIndicatorForAudioLevel(const QString& value)
{
    // Only the first word counts, so "18 5" is read as "18". The clip and limit rows are added for
    // every code, gray unless theirs was reported. "18" thus gives a red clip row, a green signal
    // row and a gray limit row.
    const QString code = value.split(QLatin1Char(' ')).value(0);
    if (code == QLatin1String("18")) {
        processDeviceOverallStatus(WarningDetected);
        addDisplayItemIndicator(QStringLiteral("Amplifier Clip"), Row::red, Row::AmplifierClipLimit);
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::green, Row::SignalPresence);
    } else {
        addDisplayItemIndicator(QStringLiteral("Amplifier Clip"), Row::gray, Row::AmplifierClipLimit);
    }
    if (code == QLatin1String("19")) {
        processDeviceOverallStatus(WarningDetected);
        addDisplayItemIndicator(QStringLiteral("Amplifier Limit"), Row::orange, Row::AmplifierClipLimit);
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::green, Row::SignalPresence);
    } else {
        addDisplayItemIndicator(QStringLiteral("Amplifier Limit"), Row::gray, Row::AmplifierClipLimit);
    }
    // Codes 18 and 19 have added their green signal row above. A code other than these four leaves
    // the card without a signal row.
    if (code == QLatin1String("1"))
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::green, Row::SignalPresence);
    else if (code == QLatin1String("0"))
        addDisplayItemIndicator(QStringLiteral("Signal Presence"), Row::gray, Row::SignalPresence);
}

bool DeviceStatusInterfaceObject::addDisplayItemForWarningAndFault(int moduleNumber, bool isFault,
                                                                   const QString& code)
{
    // "0" is the module's word that there is nothing to report: no row is added and the status
    // stays. Everything else, an empty code included, adds a row.
    if (code == QLatin1String("0"))
        return false;
    static const QHash<QString, QString> faults{
        {"1101", "Amp board detected driver failure"},
        {"1102", "Module count has decreased at least once after booting"},
        {"1103", "Beam preset in use has desired module count different from current active module count"},
        {"1104", "Temperature Fault (over 95 degree Celsius)"},
        {"1105", "Bad amp board connection (internal flat cable)"},
        {"1201", "The loudspeaker has fewer modules connected than it had when the presets were stored"},
        {"1202", "The loudspeaker has more modules connected than it had when the presets were stored"},
        {"1203", "The loudspeaker modules appear to have been rearranged since the presets were stored"},
        {"1204", "The loudspeaker modules have mismatched presets and appear to have come from different arrays"}};
    static const QHash<QString, QString> warnings{{"18", "Amplifier exceeds clip level"},
                                                  {"19", "Amplifier exceeds limit level"},
                                                  {"20", "Temperature Warning (80-95 degree Celsius)"}};
    // The tables are separate, so "18" passed as a fault is an unknown code although the warnings
    // list it.
    const QHash<QString, QString>& table = isFault ? faults : warnings;
    // Both kinds use typeError; name, colour and sequence number tell a warning from a fault.
    Row* row = isFault ? addRow(Row::typeError, QStringLiteral("Fault at Module: %1").arg(moduleNumber), Row::red,
                                Row::ModuleFault)
                       : addRow(Row::typeError, QStringLiteral("Warning at Module: %1").arg(moduleNumber),
                                Row::yellow, Row::ModuleWarning);
    processDeviceOverallStatus(isFault ? FaultDetected : WarningDetected);
    if (table.contains(code)) {
        row->errorCode = code;
        row->errorDisplayValue = table.value(code);
    } else {
        // An unknown code still counts as a fault or warning, since the status was raised above. A
        // fault code "1300" shows "API Invalid response 1300".
        row->errorCode = QStringLiteral("API Invalid response ") + code;
        row->errorDisplayValue = QStringLiteral("Please connect to Veltrane Designer for more info");
    }
    return true;
}

// --- the cycle ---------------------------------------------------------------------------------------------

TText* DeviceStatusInterfaceObject::newText(int requestType, const QString& data)
{
    // Created without a parent, so the caller has to keep it where a later clean-up finds it, such
    // as m_singleTexts or m_rebootText.
    auto* text = new TText;
    text->setRequestType(requestType);
    // Null means that the request carries no data; an empty string that is not null is still set.
    if (!data.isNull())
        text->setData(data);
    return text;
}

void DeviceStatusInterfaceObject::fetchDataForInterfaceObject()
{
    // Comes before the checks below, so even a start that sends nothing drops the old rows and
    // makes a queued end of the earlier cycle void.
    cleanInterfaceObject();
    if (m_deviceType != LoudspeakerArray && m_deviceType != KvexAmplifier)
        return;
    if (!m_protocol) {
        // Nothing can answer: report the device unreachable rather than leave the card connecting.
        endCycleLater(DeviceUnreachable);
        return;
    }
    TText* text = newText(ModuleCountRequest);
    if (m_deviceType == LoudspeakerArray)
        m_singleTexts.append(text);
    else
        m_amplifierText = text;
    queueNetworkRequestForTransform(text);
}

void DeviceStatusInterfaceObject::cleanInterfaceObject()
{
    // Makes an end still queued by endCycleLater void: one that noted serial 4 finds 5 here and
    // does nothing.
    ++m_cycleSerial;
    m_repliesDone = 0;
    m_modulesDone = 0;
    m_presetRepliesDone = 0;
    m_presetRepliesExpected = 0;
    m_deviceStatus = Connecting;
    m_firmwareOlderThan1_56 = false;
    m_presetStepDone = false;
    m_faultOrWarningSeen = false;
    m_beamPresetErrorShown = false;
    m_moduleCountErrorShown = false;
    m_cycleEnded = false;

    for (DeviceStatusInterfaceVRA60ModuleObject* module : std::as_const(m_moduleObjects)) {
        module->resetAndCleanModuleObject();
        module->deleteLater();
    }
    // Disconnected first, so that a late reply cannot be counted in the new cycle. Deletion is
    // deferred because this may run inside a slot called by one of these very requests.
    for (TText* text : std::as_const(m_queryTransforms) + m_singleTexts) {
        text->disconnect();
        text->deleteLater();
    }
    if (m_amplifierText)
        m_amplifierText->disconnect(this);
    m_amplifierText = nullptr;
    // The dialog connects again after each start.
    disconnect(SIGNAL(interfaceObjectDataReady()));
    // The listeners for the reboot's result are dropped too. The reboot request itself stays, and
    // its answer reaches those who connect after this.
    disconnect(SIGNAL(deviceRebooted(bool)));
    m_queryTransforms.clear();
    m_singleTexts.clear();
    m_moduleObjects.clear();
    // The rows of the last cycle go too; the views read rows only through the list.
    for (Row* row : std::as_const(m_displayItems))
        row->deleteLater();
    // Lists handed out by getSortedDisplayItemList still hold these pointers, which are good only
    // until the event loop deletes the rows.
    m_displayItems.clear();
}

void DeviceStatusInterfaceObject::queueNetworkRequestForTransform(TText* text)
{
    if (!text)
        return;
    // Connected before sending, so that no reply can come ahead of the connection.
    connect(text, SIGNAL(replyValueReady()), this, SLOT(responseReceivedForTransform()));
    if (m_protocol)
        m_protocol->send(text);
}

void DeviceStatusInterfaceObject::rebootDevice()
{
    if (m_deviceType != LoudspeakerArray)
        return;
    // At most one reboot request is kept: a second call replaces the first, whose answer is then
    // no longer heard. It is held apart from the cycle's requests, so a refresh does not cancel
    // it.
    cancelRebootRequest();
    m_rebootText = newText(RebootRequest);
    queueNetworkRequestForTransform(m_rebootText);
}

void DeviceStatusInterfaceObject::cancelRebootRequest()
{
    if (!m_rebootText)
        return;
    m_rebootText->disconnect();
    // Deferred because handleArrayReply calls this while the request's own signal is still being
    // delivered.
    m_rebootText->deleteLater();
    m_rebootText = nullptr;
}

void DeviceStatusInterfaceObject::endCycle()
{
    if (m_cycleEnded)
        return;
    // Set before the signal: a receiver may start a new cycle at once, which clears the flag, and
    // setting it afterwards would mark that new cycle as ended.
    m_cycleEnded = true;
    emit interfaceObjectDataReady();
}

void DeviceStatusInterfaceObject::endCycleLater(int status)
{
    // Queued: the dialog connects to this record only after the start of the cycle returns.
    const int serial = m_cycleSerial;
    // With this object as the context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, serial, status] {
        if (serial != m_cycleSerial)
            return;
        // The status comes before the signal because the receivers read it when the signal
        // arrives.
        processDeviceOverallStatus(status);
        endCycle();
    });
}

void DeviceStatusInterfaceObject::responseReceivedForTransform()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto* text = qobject_cast<TText*>(sender());
    if (!text)
        return;
    if (m_deviceType == LoudspeakerArray)
        handleArrayReply(text);
    else if (m_deviceType == KvexAmplifier)
        handleAmplifierReply(text);
}

void DeviceStatusInterfaceObject::handleArrayReply(TText* text)
{
    QString reply;
    text->getReplyData(reply);
    const int type = text->getRequestType();
    const QString errorText = text->getErrorText();
    const QString prefix = text->getReplyPrefix();
    const QString value = stripReplyPrefix(reply, prefix);

    // The cases that break go on to the check for the end of the cycle; those that return have
    // ended it themselves, or have no part in its counts.
    switch (type) {
    case ModuleCountRequest: {
        // The count is the second word of the whole reply, so a reply "X 3" means three modules. A
        // reply of one word is handled like an error.
        const QStringList parts = reply.split(QLatin1Char(' '));
        if (!errorText.isEmpty() || parts.size() < 2) {
            processDeviceOverallStatus(getDeviceStatusForErrorResponse(errorText));
            endCycle();
            return;
        }
        bool isNumber = false;
        const int count = parts.at(1).toInt(&isNumber);
        if (!isNumber || count < 1) {
            // No module would ever report: the cycle ends here.
            qWarning() << "Array" << m_displayTitle << "reports a module count of" << parts.at(1);
            processDeviceOverallStatus(UnknownStatus);
            endCycle();
            return;
        }
        if (count > HighestModule)
            qWarning() << "Array" << m_displayTitle << "reports" << count << "modules; only 1 to 3 are queried";
        // A count of 5 creates modules 1 to 3.
        for (int i = 1; i <= qMin(count, HighestModule); ++i) {
            auto* module = new DeviceStatusInterfaceVRA60ModuleObject(this);
            module->setModuleIndex(i);
            module->setDisplayTitle(m_displayTitle);
            module->setProtocol(m_protocol);
            module->setIpAddress(m_ipAddress);
            // onModuleObjectDataReady compares its counter with the size of this list, so it
            // relies on the modules reporting after the loop has filled it.
            m_moduleObjects.append(module);
            connect(module, SIGNAL(moduleObjectDataReady()), this, SLOT(onModuleObjectDataReady()));
            module->refreshModuleData();
        }
        return;
    }
    case CurrentPresetRequest:
        // No description will follow a failed query, so the reply is counted and the preset step
        // closed here; otherwise the cycle would never end. The status is left as it is.
        if (!errorText.isEmpty()) {
            ++m_repliesDone;
            m_presetStepDone = true;
        } else {
            // The last word of the reply names the preset. m_repliesDone is not raised here: the
            // reply to the description request raises it, so the two requests count as one.
            const QString preset = reply.split(QLatin1Char(' ')).last();
            TText* description = newText(PresetDescriptionRequest, preset);
            m_singleTexts.append(description);
            queueNetworkRequestForTransform(description);
            queueNetworkRequestForPresetData(preset);
        }
        break;
    case PresetDescriptionRequest:
        processResponseForTransform(text);
        // Done whether the description came or failed, so that an error cannot hold up the end.
        m_presetStepDone = true;
        ++m_repliesDone;
        break;
    case RebootRequest:
        // The request is done with; it goes once this signal has been handled.
        if (text == m_rebootText)
            cancelRebootRequest();
        // True when the request came back without an error text. Returning here keeps the reboot
        // out of the cycle's counters.
        emit deviceRebooted(errorText.isEmpty());
        return;
    case PresetDataRequest: {
        const QStringList parts = prefix.split(QLatin1Char(' '));
        // The module number is the middle one of three words. With two modules, the prefix "A 3 B"
        // is checked as module 2.
        if (parts.size() == 3) {
            QString module = parts.at(1);
            // A two-module array is asked as modules 1 and 3; its second answers for module 2.
            if (m_moduleObjects.size() == 2 && module == QLatin1String("3"))
                module = QStringLiteral("2");
            validateResponseForPresetData(module, value);
        }
        break;
    }
    default:
        processResponseForTransform(text);
        // Failed queries count as well: their error goes into the status, and the cycle can still
        // reach its end.
        ++m_repliesDone;
        break;
    }
    checkEndOfArrayCycle();
}

void DeviceStatusInterfaceObject::checkEndOfArrayCycle()
{
    // Replies may come in any order, so this is tested after each one. Before the batch is set
    // both the reply count and the list size are 0, and it is m_presetStepDone that keeps the
    // cycle open.
    if (m_cycleEnded || m_repliesDone != m_queryTransforms.size() || !m_presetStepDone ||
        m_presetRepliesDone != m_presetRepliesExpected)
        return;
    // Still Connecting means that no reply had anything to report, which makes the device
    // Connected.
    if (m_deviceStatus == Connecting)
        m_deviceStatus = Connected;
    // A green row says outright that nothing was found. It depends on m_faultOrWarningSeen and not
    // on the overall status.
    if (!m_faultOrWarningSeen)
        addDisplayItemIndicator(QStringLiteral("Fault"), Row::green, Row::ModuleFault);
    qDebug().noquote() << "DEBUG: All data got for " + m_displayTitle + " and IP: " + m_ipAddress;
    endCycle();
}

void DeviceStatusInterfaceObject::onModuleObjectDataReady()
{
    if (m_deviceType != LoudspeakerArray)
        return;
    // Only the last module passes: with three modules the third call goes on, and the queries are
    // sent once.
    if (++m_modulesDone != m_moduleObjects.size())
        return;
    processResponseForModuleList();
    // The list is stored before anything is sent, because checkEndOfArrayCycle compares the reply
    // count with its size.
    m_queryTransforms = m_firmwareOlderThan1_56 ? getTransformListForVRA60FirmwareLessThan1_56()
                                                : getTransformListForVRA60FirmwareGreaterThan1_56();
    QList<TTransform*> batch;
    for (TText* text : std::as_const(m_queryTransforms)) {
        // Connected here and not through queueNetworkRequestForTransform, which would send each
        // query by itself instead of in one batch.
        connect(text, SIGNAL(replyValueReady()), this, SLOT(responseReceivedForTransform()));
        batch.append(text);
    }
    if (m_protocol)
        m_protocol->send(batch);
}

void DeviceStatusInterfaceObject::processResponseForTransform(TText* text)
{
    QString reply;
    text->getReplyData(reply);
    const QString errorText = text->getErrorText();
    if (!errorText.isEmpty()) {
        const int status = getDeviceStatusForErrorResponse(errorText);
        // The array answered its module count but not this: it needs a restart. Unless the link itself is
        // gone (the user went offline mid-refresh): then the query never reached the array.
        auto* arrayProtocol = qobject_cast<PVRA60Protocol*>(m_protocol);
        // With another kind of protocol the cast gives null and the link counts as present.
        const bool linkGone = arrayProtocol && !arrayProtocol->canQueue();
        // A network error thus gives RestartRequired while the protocol can still queue and
        // DeviceUnreachable when it cannot; other errors stay UnknownStatus.
        processDeviceOverallStatus(status == DeviceUnreachable && !linkGone ? RestartRequired : status);
        return;
    }
    const QString value = stripReplyPrefix(reply, text->getReplyPrefix());
    // Turns the value into the row of its request type. Types 3 and 5 fill the same row, and a
    // type without a case adds none, though the caller still counts its reply.
    switch (text->getRequestType()) {
    case 2: addDisplayItemIndicatorForAudioLevel(value); break;
    case 3:
    case 5: addDisplayItemText(QStringLiteral("Active Input Priority"), value, Row::ActiveInputPriority); break;
    case 4:
        // Every value other than "FORCE" is shown as signal presence.
        addDisplayItemText(QStringLiteral("Backup strategy Input Mode"),
                           value == QLatin1String("FORCE") ? QStringLiteral("FORCE")
                                                           : QStringLiteral("Signal presence"),
                           Row::BackupStrategy);
        break;
    case 6: addDisplayItemIndicatorForStandbyStatus(QStringLiteral("Standby Status"), value, Row::StandbyStatus); break;
    case 7:
        addDisplayItemText(QStringLiteral("Auto-Standby"),
                           value == QLatin1String("0") ? QStringLiteral("Disabled") : QStringLiteral("Enabled"),
                           Row::AutoStandby);
        break;
    case PresetDescriptionRequest:
        // A preset without a description gets no row.
        if (!value.isEmpty())
            addDisplayItemText(QStringLiteral("Currently Active Preset"), value, Row::ActivePreset);
        break;
    default: break;
    }
}

void DeviceStatusInterfaceObject::handleAmplifierReply(TText* text)
{
    const QString errorText = text->getErrorText();
    // Compared by their beginnings, so a marker followed by details is still recognised. A text
    // with neither beginning ends as UnknownStatus in the third branch.
    if (errorText.startsWith(marker("IDS_JSON_PARSING_ERROR_RECEIVED")))
        processDeviceOverallStatus(UnknownStatus);
    else if (errorText.startsWith(marker("IDS_NETWORK_ERROR")))
        processDeviceOverallStatus(DeviceUnreachable);
    else if (!errorText.isEmpty())
        processDeviceOverallStatus(getDeviceStatusForErrorResponse(errorText));
    else if (text->getRequestType() == ModuleCountRequest)
        populateFromAmplifierProtocol();
    // An amplifier has a single request per cycle, so its reply ends the cycle whatever it
    // brought.
    endCycle();
}
