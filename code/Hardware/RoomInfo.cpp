/*
 * Builds a room record from the design's values; m_comboIndex keeps its initial -1, meaning no
 * combination.
 */
#include "RoomInfo.h"

RoomInfo::RoomInfo(int room, const QString& name, int group, RoomType type, int nodeID, const QList<int>& canCombine,
                   QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_group(group)
    , m_room(room)
    , m_type(type)
    , m_nodeID(nodeID)
    , m_canCombine(canCombine)
{
}
