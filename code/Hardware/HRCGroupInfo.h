#pragma once

#include "RoomInfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

class HChassis;
class RCGroup;

// The room-combining state a chassis holds: the rooms that its room-router and room-combiner blocks define,
// the groups they belong to, and which rooms each group's combinations join. Filled while a design is read,
// changed by room clicks, and overwritten by the processor's answers to the "GRC" poll.
//
// Everything runs on the main thread; the lock (not recursive) keeps a click's change and a reply's change
// whole. No operation takes it while holding it.
class HRCGroupInfo : public QObject
{
    Q_OBJECT

public:
    using RoomType = ::RoomType;
    static constexpr ::RoomType RouterRoom = ::RouterRoom;
    static constexpr ::RoomType CombinerRoom = ::CombinerRoom;

    /// The colour of a room in no combination.
    static const QString UnselectedColor;
    /// Combination i has colour i.
    static const QStringList ComboColors;

    explicit HRCGroupInfo(QObject* parent = nullptr);
    ~HRCGroupInfo() override;

    // --- filling at load --------------------------------------------------------------------------------------
    /// Forgets every room and group, and the last reply. Takes no lock.
    void clear();
    void addGroup(int group);
    /// Names an existing group; a number without a group changes nothing.
    void setGroupName(int group, const QString& name);
    /// Stores the room under its key (replacing one stored there) and adds it to its group.
    void addRoom(int room, const QString& name, int group, RoomType type, int nodeID, const QList<int>& canCombine);
    void addRoomToGroup(int room, int group);
    /// A copy of another state's room (not in any combination).
    void addRoom(const RoomInfo* other);
    /// Copies every room of the group (number as text) into the target chassis' state.
    void consolidateRCGroupInfo(HChassis* target, QString group);

    // --- lookups (a missing group or room answers the default and adds nothing) ----------------------------------
    RCGroup* getRCGroup(int group) const;
    RoomInfo* getRoomInfo(int group, int room) const;
    /// "UNKNOWN" for a missing room.
    QString getRoomName(int group, int room) const;
    /// -1 for a missing room.
    int getRoomNodeID(int group, int room) const;
    /// The colour of the room's combination; the unselected colour when none.
    QString getRoomColor(int group, int room);
    /// The group's colour list; the shared empty list for a missing group.
    QStringList& getComboColorList(int group);
    /// The names of the other rooms of the room's combination, each after its dash when it has exactly one.
    void getCombinedRooms(int room, int group, QList<QString>& names);
    bool isRoomInCombo(int room, int group, int combo);
    QList<int> getGroupNumbers() const { return m_groups.keys(); }

    // --- the processor's answers ------------------------------------------------------------------------------
    /// Applies a "GRC {group},[..][..]" reply (one equal to the last this state applied is skipped).
    void setCombosFromGRCResponse(const QString& reply);
    /// The next reply is applied even when it equals the last one.
    void resetLastGrcResponse();
    void updateRoomInfoComboIndexes();
    int getComboIndexForRoomInfoUpdate(int group, int room) const;

    // --- a click ------------------------------------------------------------------------------------------------
    /// Moves the room into or out of the selected combination; answers the commands to send (";"-joined),
    /// empty text, or "FAILURE::" and a message. colour: the colour the room takes.
    QString toggleRoomInSelectedCombo(int room, int group, int selected, QString& colour);
    QString addRoomToCombo(int room, int group, int combo, RoomInfo* info);
    QString removeRoomFromCombo(int room, int group, int combo, RoomInfo* info, bool& leftOne);

    // --- room keys ------------------------------------------------------------------------------------------------
    /// "RK_{group}_{room}".
    static QString buildRoomKey(int group, int room);
    /// Splits a room key; false (and -1, -1) unless it has exactly three parts.
    static bool parseRoomKey(const QString& key, int& group, int& room);

private:
    QMap<QString, RoomInfo*> m_rooms; // owned
    QMap<int, RCGroup*> m_groups;     // owned
    QReadWriteLock m_lock;
    // The last reply this state applied: an unchanged reply is not applied twice. Each chassis' state keeps
    // its own, so that another processor's answer, or a design read only to be checked, changes nothing here.
    QString m_lastGrcResponse;
};
