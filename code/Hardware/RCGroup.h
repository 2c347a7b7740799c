#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class HRCGroupInfo;
class QReadWriteLock;
class RCCombo;
class RoomInfo;

// One room-combining group: its rooms in order of arrival and its combinations, one colour each. The
// combinations are made as rooms arrive (one per two rooms, at most eight) and live as long as the group;
// only their room lists change.
class RCGroup : public QObject
{
    Q_OBJECT

public:
    RCGroup(int group, HRCGroupInfo* owner);
    ~RCGroup() override;

    void setName(const QString& name) { m_name = name; }
    QString getName() const { return m_name; }
    int getGroupNumber() const { return m_group; }
    HRCGroupInfo* getOwner() const { return m_owner; }

    // --- rooms and combinations ----------------------------------------------------------------------------
    /// Adds a room number not yet in the group (and a combination when one more is due); answers the room count.
    int addRoom(int room);
    bool hasRoom(int room) const { return m_rooms.contains(room); }
    QList<int> getRoomList() const { return m_rooms; }
    /// Room count / 2.
    int getMaxCombos() const { return int(m_rooms.size()) / 2; }
    /// Appends an empty combination and its colour; answers its index, or -1 when all eight exist.
    int addCombo();
    int getComboCount() const { return int(m_combos.size()); }
    /// The combination at the index; none out of range.
    RCCombo* getCombo(int combo) const;
    /// Index of the first combination holding the room; -1 for none.
    int getComboIndex(int room) const;
    /// The colour of the combination; the unselected colour out of range.
    QString getComboColor(int combo) const;
    QStringList& getComboColorList() { return m_colors; }
    bool isRoomInCombo(int room, int combo) const;
    /// The other rooms of the combination (filled only for an existing combination).
    void getCombinedRooms(int room, int combo, QList<int>& rooms) const;

    // --- following the processor --------------------------------------------------------------------------
    /// Empties every combination; with keepSingles a combination of fewer than two rooms stays.
    void clearCombos(bool keepSingles);
    /// Places the processor's lists into the combinations (see the cpp for the rules).
    void setCombos(const QList<QList<int>>& combos);
    /// Takes the rooms of that combination out of every other one.
    void removeRoomsFromOtherCombos(RCCombo* combo);
    /// Takes every room that is in neither list out of its combination.
    void removeUncombinedRooms(const QList<int>& listed, const QList<int>& singles);
    /// The rooms that are alone in their combination, in combination order.
    void getSingleSelectionRoomIDs(QList<int>& rooms) const;

    // --- a click ------------------------------------------------------------------------------------------
    QString addRoomToCombo(int room, int combo, const RoomInfo* info);
    QString removeRoomFromCombo(int room, int combo, const RoomInfo* info, bool& leftOne);
    /// "SRC {group},[..][..]\r": every combination of two or more rooms; reads under the lock's read side.
    QString getFullCombosCommandString(QReadWriteLock& lock);

private:
    QString m_name = QStringLiteral("NOT_NAMED");
    QList<int> m_rooms;
    QList<RCCombo*> m_combos; // owned
    QStringList m_colors;
    int m_group;
    HRCGroupInfo* m_owner;
};
