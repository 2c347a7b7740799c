#pragma once

#include <QList>
#include <QObject>
#include <QString>

class RoomInfo;

// One combination of a room-combining group: the rooms whose audio the processor joins, in order of
// joining. Joining and leaving yield the processor commands that make the same change there.
class RCCombo : public QObject
{
    Q_OBJECT

public:
    /// Group, a room already in the combination, the room that joins.
    static const QString JOIN_COMMAND;
    /// Group, a room that stays in the combination, the room that leaves.
    static const QString SPLIT_COMMAND;
    /// What a click answers instead of commands when the room may not join.
    static const QString FailurePrefix;

    explicit RCCombo(int group, QObject* parent = nullptr);

    int count() const { return int(m_rooms.size()); }
    bool isEmpty() const { return m_rooms.isEmpty(); }
    bool containsRoom(int room) const { return m_rooms.contains(room); }
    /// The room number at the index; -1 past the end.
    int getRoomAt(int index) const;
    QList<int> getRoomList() const { return m_rooms; }
    void setRoomList(const QList<int>& rooms) { m_rooms = rooms; }
    int getGroupNumber() const { return m_group; }
    /// The room list without the room (every occurrence), order kept.
    void getCombinedRooms(int room, QList<int>& rooms) const;
    /// Empties the list; with keepSingles a list of fewer than two rooms stays.
    void clearRooms(bool keepSingles);

    /// Adds the room; answers the join commands, empty text, or the failure text (then nothing is added).
    QString addRoom(int room, const RoomInfo* info);
    /// Removes the room; answers the split commands (none without a record). leftOne: one room remains.
    QString removeRoom(int room, const RoomInfo* info, bool& leftOne);
    QString buildJoinCommand(int room, const RoomInfo* info, bool& ok);
    QString buildSplitCommand(int room, const RoomInfo* info);
    /// The rooms in decimal, one-digit numbers first, each part sorted as text: 12,3,10,1 gives 1,3,10,12.
    QString getCommaSeparatedRoomList() const;

private:
    QList<int> m_rooms;
    int m_group;
};
