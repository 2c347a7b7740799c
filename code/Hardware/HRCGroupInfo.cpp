#include "HRCGroupInfo.h"

#include "HChassis.h"

HRCGroupInfo::HRCGroupInfo(QObject* parent) : QObject(parent)
{
}

HRCGroupInfo::~HRCGroupInfo()
{
    clear();
}

void HRCGroupInfo::addRoom(int room, const QString& name, int group, RoomType type, int nodeId,
                           const QList<int>& canCombine)
{
    m_rooms.append(RoomRecord{ room, name, group, type, nodeId, canCombine });
    QList<int>& rooms = m_groupRooms[group];
    if (!rooms.contains(room))
        rooms.append(room);
}

void HRCGroupInfo::clear()
{
    m_rooms.clear();
    m_groupRooms.clear();
    m_groupNames.clear();
}

void HRCGroupInfo::setGroupName(int group, const QString& name)
{
    if (!m_groupRooms.contains(group)) {
        m_groupRooms.insert(group, {});
        return;
    }
    m_groupNames.insert(group, name);
}

void HRCGroupInfo::consolidateRCGroupInfo(HChassis* target, QString groupNumber)
{
    if (!target || !target->getRCGroupInfo() || target->getRCGroupInfo() == this)
        return;
    const int group = groupNumber.toInt(); // not a number reads as 0
    HRCGroupInfo* other = target->getRCGroupInfo();
    for (const RoomRecord& record : std::as_const(m_rooms)) {
        if (record.group == group)
            other->addRoom(record.room, record.name, record.group, record.type, record.nodeId, record.canCombine);
    }
}
