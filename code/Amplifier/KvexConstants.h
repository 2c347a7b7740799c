/*
 * Holds the fixed text used to talk to the amplifier: short request ids, and full parameter paths
 * sorted into tables by source or output channel. Code picks a path by index instead of building
 * it, so the index order matters: RoutingSource[1][2] is RoutingChannel-1/Src-2, while
 * MatrixMute[2][1] is Channel-1/Mute-2, the source being the last number in the path. Each table
 * dimension has four entries, and plain arrays do no range check, so callers must keep indexes
 * within 0 to 3. The variables are inline, so the source files that include this header share one
 * object for each name.
 */
#pragma once

#include <QString>

// The vocabulary of the amplifier line's JSON interface: every request carries a client id ("VLR-" and the
// request id) that the amplifier echoes, and every parameter is addressed by its path below
// "/Device/Audio/Presets/Live". These are protocol words, never shown to a user.
namespace KvexConstants {

// There is no slash at the end, so whatever is appended must begin with one, as in LivePrefix
// followed by "/InputMatrix". The tables below don't build on this constant; they repeat the same
// text inside their literals. A change of root therefore has to be made here, in each table and in
// StandbyPath together, or the paths no longer agree.
inline const QString LivePrefix = QStringLiteral("/Device/Audio/Presets/Live");
// The hyphen is part of the prefix, so a request id is appended directly: with InputPrioritiesId
// the result is "VLR-InputPriorities". Code that recovers the request id from an echoed client id
// has to drop exactly these four characters. The periodic REST poll uses a client id of its own
// without this prefix, so a test for the prefix tells the two kinds apart.
inline const QString ClientIdPrefix = QStringLiteral("VLR-");

// --- request ids (the spelling of the first is the amplifiers' own and is compared exactly) ---
inline const QString BackupStrategyModeId = QStringLiteral("BackupStategyMode");
// An id names a request and is not a parameter path, so it goes into the client id and not among
// the addressed values. The text has to be the same where the request is built and where its echo
// is compared, which is why both sides should use the constant; QString's equality operator is
// case-sensitive.
inline const QString InputPrioritiesId = QStringLiteral("InputPriorities");
// This id must stay different from the other request ids, because the echoed client id is what
// links an answer to its request. With the prefix it reads "VLR-MatrixSelection". It stands for
// the request as a whole, whereas the individual crosspoints are addressed by the sixteen
// MatrixMute paths.
inline const QString MatrixSelectionId = QStringLiteral("MatrixSelection");
// Standby has two request ids although there is one StandbyPath, so the echoed id alone shows
// which of the two states was asked for. With the prefix this one becomes
// "VLR-ID_KVEX_SET_STANDBY_TRUE".
inline const QString StandbyOnId = QStringLiteral("ID_KVEX_SET_STANDBY_TRUE");
// Counterpart of StandbyOnId. The two texts share everything up to their last word, so they have
// to be compared whole: a test for the common part "ID_KVEX_SET_STANDBY" would match both and lose
// the direction.
inline const QString StandbyOffId = QStringLiteral("ID_KVEX_SET_STANDBY_FALSE");
// Like the other ids, this is matched as a whole word of the protocol. Several path tables below
// also contain "PilotTone", so a loose substring search for that text would find paths as well as
// this id.
inline const QString PilotToneFaultsId = QStringLiteral("PilotToneFaults");

// Per input source: backup strategy enabled.
inline const QString BackupStrategyEnable[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-0/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-1/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-2/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-3/Enable/Value"),
};

// Per input source: pilot-tone detection enabled.
inline const QString BackupStrategyPilotTone[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-0/PilotTone/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-1/PilotTone/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-2/PilotTone/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-3/PilotTone/Enable/Value"),
};

// Per input source: custom-threshold signal detection enabled.
inline const QString BackupStrategyCustomThreshold[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-0/CustomThresholdSignalDetect/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-1/CustomThresholdSignalDetect/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-2/CustomThresholdSignalDetect/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/BackupStrategy-3/CustomThresholdSignalDetect/Enable/Value"),
};

// [source][priority slot]: the input id routed to that slot.
inline const QString RoutingSource[4][4] = {
    {
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-0/Src-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-0/Src-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-0/Src-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-0/Src-3/Value"),
    },
    {
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-1/Src-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-1/Src-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-1/Src-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-1/Src-3/Value"),
    },
    {
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-2/Src-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-2/Src-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-2/Src-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-2/Src-3/Value"),
    },
    {
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-3/Src-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-3/Src-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-3/Src-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/SourceSelection/RoutingChannel-3/Src-3/Value"),
    },
};

// [source][output channel]: the input-matrix mute of that source at that output (the amplifiers list them
// source by source).
inline const QString MatrixMute[4][4] = {
    {
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-0/Mute-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-1/Mute-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-2/Mute-0/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-3/Mute-0/Value"),
    },
    {
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-0/Mute-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-1/Mute-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-2/Mute-1/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-3/Mute-1/Value"),
    },
    {
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-0/Mute-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-1/Mute-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-2/Mute-2/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-3/Mute-2/Value"),
    },
    {
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-0/Mute-3/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-1/Mute-3/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-2/Mute-3/Value"),
        QStringLiteral("/Device/Audio/Presets/Live/InputMatrix/Channels/Channel-3/Mute-3/Value"),
    },
};

// A single string and not a table, because the path has no source or channel number in it: one
// value covers the whole live preset. The direction is not part of the path either; it has to
// travel in the value that is sent, with StandbyOnId or StandbyOffId naming the request.
inline const QString StandbyPath = QStringLiteral("/Device/Audio/Presets/Live/Generals/Standby/Value");

// Per output channel: pilot-tone generator enabled.
inline const QString PilotToneGeneratorEnable[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-0/PilotToneGenerator/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-1/PilotToneGenerator/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-2/PilotToneGenerator/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-3/PilotToneGenerator/Enable/Value"),
};

// Per output channel: pilot tone enabled.
inline const QString PilotToneEnable[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-0/PilotTone/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-1/PilotTone/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-2/PilotTone/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-3/PilotTone/Enable/Value"),
};

// Per output channel: load monitor enabled.
inline const QString LoadMonitorEnable[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-0/LoadMonitor/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-1/LoadMonitor/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-2/LoadMonitor/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-3/LoadMonitor/Enable/Value"),
};

// Per output channel: nominal-impedance monitoring enabled.
inline const QString NominalImpedanceEnable[4] = {
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-0/NominalImpedance/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-1/NominalImpedance/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-2/NominalImpedance/Enable/Value"),
    QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-3/NominalImpedance/Enable/Value"),
};

} // namespace KvexConstants
