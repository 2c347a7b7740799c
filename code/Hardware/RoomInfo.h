#pragma once

#include <QList>
#include <QObject>
#include <QString>

// What kind of block defines a room, which decides how it may be joined.
enum RoomType {
    RouterRoom = 0,  // a conference room router: joined only with the rooms of its can-combine list
    CombinerRoom = 1 // a general-purpose or standard room combiner: joined with any room of its group
};

// One room of a room-combining group, as the design defines it, and the combination that holds it now.
class RoomInfo : public QObject
{
    Q_OBJECT

public:
    RoomInfo(int room, const QString& name, int group, RoomType type, int nodeID, const QList<int>& canCombine,
             QObject* parent = nullptr);

    /// The defining block's label, "-", and the block's room name.
    QString getName() const { return m_name; }
    int getGroupID() const { return m_group; }
    /// Index of the combination of its group that holds the room; -1 for none.
    int getComboIndex() const { return m_comboIndex; }
    void setComboIndex(int index) { m_comboIndex = index; }
    int getRoomID() const { return m_room; }
    RoomType getRoomType() const { return m_type; }
    int getNodeID() const { return m_nodeID; }
    const QList<int>& getCanCombineList() const { return m_canCombine; }

private:
    QString m_name;
    int m_group;
    int m_comboIndex = -1;
    int m_room;
    RoomType m_type;
    int m_nodeID;
    QList<int> m_canCombine;
};
