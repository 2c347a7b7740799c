#include "RCCombo.h"

#include "RoomInfo.h"

#include <algorithm>

const QString RCCombo::JOIN_COMMAND = QStringLiteral("SRC %1,%2,%3,J\r");
const QString RCCombo::SPLIT_COMMAND = QStringLiteral("SRC %1,%2,%3,S\r");
const QString RCCombo::FailurePrefix = QStringLiteral("FAILURE::");

RCCombo::RCCombo(int group, QObject* parent)
    : QObject(parent)
    , m_group(group)
{
}

int RCCombo::getRoomAt(int index) const { return index >= 0 && index < m_rooms.size() ? m_rooms.at(index) : -1; }

void RCCombo::getCombinedRooms(int room, QList<int>& rooms) const
{
    rooms = m_rooms;
    rooms.removeAll(room);
}

void RCCombo::clearRooms(bool keepSingles)
{
    if (keepSingles && m_rooms.size() < 2)
        return;
    m_rooms.clear();
}

QString RCCombo::addRoom(int room, const RoomInfo* info)
{
    if (m_rooms.contains(room))
        return QString();
    if (m_rooms.isEmpty()) {
        // A room alone joins nothing yet: the processor hears of it when a second room comes.
        m_rooms.append(room);
        return QString();
    }
    bool ok = true;
    const QString text = buildJoinCommand(room, info, ok);
    if (ok)
        m_rooms.append(room);
    return text;
}

QString RCCombo::removeRoom(int room, const RoomInfo* info, bool& leftOne)
{
    leftOne = false;
    const qsizetype removed = m_rooms.removeAll(room);
    if (removed == 0 || m_rooms.isEmpty() || !info)
        return QString();
    leftOne = m_rooms.size() == 1;
    return buildSplitCommand(room, info);
}

QString RCCombo::buildJoinCommand(int room, const RoomInfo* info, bool& ok)
{
    ok = true;
    if (!info)
        return QString();
    if (info->getRoomType() == CombinerRoom)
        return JOIN_COMMAND.arg(m_group).arg(m_rooms.value(0, -1)).arg(room);

    // A router room joins through the rooms it is wired to; the processor refuses any other pairing.
    QStringList commands;
    for (int partner : info->getCanCombineList()) {
        if (m_rooms.contains(partner))
            commands.append(JOIN_COMMAND.arg(m_group).arg(partner).arg(room));
    }
    if (commands.isEmpty()) {
        // The click may already have taken the room out of its old combination; the state the click went
        // to forgets its last reply (HRCGroupInfo::toggleRoomInSelectedCombo), so the processor's next answer
        // puts the room back even when it has not changed.
        ok = false;
        return FailurePrefix + tr("Cannot add '%1' to the selected combination.").arg(info->getName());
    }
    return commands.join(QLatin1Char(';'));
}

QString RCCombo::buildSplitCommand(int room, const RoomInfo* info)
{
    if (!info)
        return QString();
    if (info->getRoomType() == CombinerRoom)
        return SPLIT_COMMAND.arg(m_group).arg(m_rooms.value(0, -1)).arg(room);
    QStringList commands;
    for (int partner : info->getCanCombineList()) {
        if (m_rooms.contains(partner))
            commands.append(SPLIT_COMMAND.arg(m_group).arg(partner).arg(room));
    }
    return commands.join(QLatin1Char(';'));
}

QString RCCombo::getCommaSeparatedRoomList() const
{
    QStringList shortOnes;
    QStringList longOnes;
    for (int room : m_rooms) {
        const QString text = QString::number(room);
        (text.size() == 1 ? shortOnes : longOnes).append(text);
    }
    std::sort(shortOnes.begin(), shortOnes.end());
    std::sort(longOnes.begin(), longOnes.end());
    return (shortOnes + longOnes).join(QLatin1Char(','));
}
