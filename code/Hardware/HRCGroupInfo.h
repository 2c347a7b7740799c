#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class HChassis;

// The room-combining state a chassis holds: the rooms that its room-router and
// room-combiner blocks define, by group. Filled while a design is read.
class HRCGroupInfo : public QObject
{
    Q_OBJECT

public:
    enum RoomType {
        RouterRoom = 0,  // joined only with the rooms of its can-combine list
        CombinerRoom = 1 // a room of a general-purpose or standard room combiner
    };

    struct RoomRecord
    {
        int room = -1;
        QString name;
        int group = -1;
        RoomType type = RouterRoom;
        int nodeId = 0;
        QList<int> canCombine;
    };

    explicit HRCGroupInfo(QObject* parent = nullptr);
    ~HRCGroupInfo() override;

    /// Adds a room record and the room to its group (the group is made when needed).
    void addRoom(int room, const QString& name, int group, RoomType type, int nodeId, const QList<int>& canCombine);
    /// Forgets every room and group.
    void clear();
    /// Names the group of that number; a number without a group gets an empty slot.
    void setGroupName(int group, const QString& name);
    /// Copies every room of the group (number as text) into the target chassis' state.
    void consolidateRCGroupInfo(HChassis* target, QString groupNumber);

    const QList<RoomRecord>& getRooms() const { return m_rooms; }
    QString getGroupName(int group) const { return m_groupNames.value(group); }
    bool hasGroup(int group) const { return m_groupRooms.contains(group); }
    QList<int> getGroupRooms(int group) const { return m_groupRooms.value(group); }

private:
    QList<RoomRecord> m_rooms;
    QMap<int, QList<int>> m_groupRooms;
    QMap<int, QString> m_groupNames;
};
