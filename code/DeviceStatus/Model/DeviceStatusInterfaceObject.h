#pragma once

#include "DeviceStatusInterfaceFeatureDisplayObject.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DeviceStatusInterfaceVRA60ModuleObject;
struct KvexDetailedModel;
class PProtocol;
class TText;

// One device on the status dashboard (a VRA60 loudspeaker array or a KVEX
// amplifier) and its current query cycle: it asks the device's protocol for
// everything the card shows, turns each answer into rows, merges what it
// learns into one overall state, and signals interfaceObjectDataReady() once
// when the cycle is over. A Qt child of its chassis.
//
// An array's cycle: the module count ("ARRAY"), one batch per module, then
// one device-level batch, then the active preset's description and one
// preset-data query per module. Every query the record makes in a cycle is
// its own and goes with the cycle, so a late answer never drives a record
// whose dashboard has closed.
class DeviceStatusInterfaceObject : public QObject
{
    Q_OBJECT

public:
    enum DeviceType
    {
        Unknown = 0,
        LoudspeakerArray = 1,
        KvexAmplifier = 2
    };

    // Overall state; apart from 0 (nothing known yet) a lower value is more severe.
    enum DeviceStatus
    {
        Connecting = 0,
        RestartRequired = 1,
        DeviceUnreachable = 2,
        FaultDetected = 3,
        WarningDetected = 4,
        Standby = 5,
        UnknownStatus = 6,
        Connected = 7
    };

    using Row = DeviceStatusInterfaceFeatureDisplayObject;

    explicit DeviceStatusInterfaceObject(QObject* parent = nullptr);
    ~DeviceStatusInterfaceObject() override;

    // --- identity (set by the central model) ----------------------------------------------------------------
    /// "VRA60" is an array, "KVEX" an amplifier, anything else unknown; returns whether the last test matched.
    bool setDeviceType(const QString& type);
    int getDeviceType() const { return m_deviceType; }
    void setProtocol(PProtocol* protocol) { m_protocol = protocol; }
    PProtocol* getProtocol() const { return m_protocol; }
    void setDisplayTitle(const QString& title) { m_displayTitle = title; }
    QString getDisplayTitle() const { return m_displayTitle; }
    void setIpAddress(const QString& address) { m_ipAddress = address; }
    QString getIpAddress() const { return m_ipAddress; }

    // --- the cycle ------------------------------------------------------------------------------------------
    /// Starts a cycle (state Connecting).
    void fetchDataForInterfaceObject();
    /// Back to the start of a cycle: queries and modules dropped, rows emptied, connections cut.
    void cleanInterfaceObject();
    /// Connects the text's answer to this record and hands it alone to the protocol.
    void queueNetworkRequestForTransform(TText* text);
    /// Asks an array to reboot; the outcome comes as deviceRebooted().
    void rebootDevice();
    /// Drops a reboot request still waiting for its answer.
    void cancelRebootRequest();

    // --- state and rows -------------------------------------------------------------------------------------
    int getDeviceStatus() const { return m_deviceStatus; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded) { m_isExpanded = expanded; }
    int getModuleCount() const { return m_moduleObjects.size(); }
    /// The rows: an array's sorted by sequence number (equal numbers keep their order), others as added.
    QList<Row*> getSortedDisplayItemList() const;
    QString getDeviceConnectionStatusForUI() const;
    QString getPieChartColorForCurrentDeviceStatus() const;
    QString getDeviceConnectionStatusForSplitViewUI() const;
    QString getDeviceConnectionStatusImagePath() const;
    static QString statusText(int status);
    static QString statusColor(int status);

    /// Merges a state into the overall state (see the .cpp for the rule).
    void processDeviceOverallStatus(int status);
    /// "IDS_NETWORK_ERROR" is Device Unreachable; any other text Unknown Status.
    static int getDeviceStatusForErrorResponse(const QString& errorText);
    /// The reply after the prefix, trimmed, when it begins with the prefix; otherwise the reply.
    static QString stripReplyPrefix(const QString& reply, const QString& prefix);

    // --- row producers --------------------------------------------------------------------------------------
    Row* addDisplayItemIndicator(const QString& name, int color, int sequence);
    Row* addDisplayItemText(const QString& name, const QString& value, int sequence);
    Row* addDisplayItemTextWithWarning(const QString& name, const QString& value, const QString& warning,
                                       int sequence);
    Row* addDisplayItemIndicatorForStandbyStatus(const QString& name, const QString& value, int sequence);
    void addDisplayItemIndicatorForAudioLevel(const QString& value);
    /// A module's fault or warning code as a row; false (and no row) for "0".
    bool addDisplayItemForWarningAndFault(int moduleNumber, bool isFault, const QString& code);

    // --- the array's side -----------------------------------------------------------------------------------
    void processResponseForTransform(TText* text);
    void processResponseForModuleList();
    QList<TText*> getTransformListForVRA60FirmwareLessThan1_56();
    QList<TText*> getTransformListForVRA60FirmwareGreaterThan1_56();
    void queueNetworkRequestForPresetData(const QString& preset);
    void validateResponseForPresetData(const QString& moduleNumber, const QString& reply);
    bool isFirmwareOlderThan1_56() const { return m_firmwareOlderThan1_56; }

    // --- the amplifier's side -------------------------------------------------------------------------------
    /// The rows of an amplifier's card from its last complete status record; sets its state.
    void populateObjectForKavetor(KvexDetailedModel model);
    /// Inserts the red "Amplifier clip" summary at this position.
    void addKVEXFaultForClipAtIndex(int index);
    /// Inserts the red "Amplifier Limit" summary at this position.
    void addKVEXFaultForLimitAtIndex(int index);

signals:
    /// The cycle is over (once per cycle).
    void interfaceObjectDataReady();
    void deviceRebooted(bool isSuccess);

public slots:
    void onModuleObjectDataReady();
    void responseReceivedForTransform();

private:
    TText* newText(int requestType, const QString& data = QString());
    Row* addRow(int kind, const QString& name, int color, int sequence);
    void handleArrayReply(TText* text);
    void handleAmplifierReply(TText* text);
    void checkEndOfArrayCycle();
    void populateFromAmplifierProtocol();
    Row* addAmplifierAlarm(const QString& name, const QString& text, int color, int sequence);
    void endCycle();
    void endCycleLater(int status);

    QList<TText*> m_queryTransforms; // owned: the device-level batch
    bool m_isExpanded = false;
    QList<DeviceStatusInterfaceVRA60ModuleObject*> m_moduleObjects; // children
    QString m_ipAddress;
    QString m_displayTitle;
    PProtocol* m_protocol = nullptr; // not owned
    QList<Row*> m_displayItems;      // children
    int m_deviceStatus = Connecting;
    int m_deviceType = Unknown;
    bool m_firmwareOlderThan1_56 = false;
    int m_modulesDone = 0;
    int m_repliesDone = 0;
    int m_presetRepliesDone = 0;
    int m_presetRepliesExpected = 0;
    bool m_presetStepDone = false;
    bool m_faultOrWarningSeen = false;
    bool m_beamPresetErrorShown = false;
    bool m_moduleCountErrorShown = false;

    // Single queries of this cycle (module count, preset description, preset data): owned, dropped with the cycle.
    QList<TText*> m_singleTexts;
    QPointer<TText> m_rebootText; // owned until its answer arrives
    // An amplifier's status request belongs to its protocol, which frees it; only the connection is ours.
    QPointer<TText> m_amplifierText;
    bool m_cycleEnded = false;
    int m_cycleSerial = 0;
};
