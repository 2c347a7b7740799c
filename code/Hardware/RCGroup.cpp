/*
 * Holds a group's rooms and combinations and reconciles them with what clicks and the processor
 * report. Arriving rooms grow m_combos and m_colors in step, so one index serves both, and
 * getComboIndex links a room to that index. setCombos reuses existing combinations for the
 * reported lists, then clears rooms out of places they no longer belong. Clicks are handed to the
 * RCCombo at the index, which builds the commands. Only getFullCombosCommandString takes a lock;
 * the other methods rely on the caller for that.
 */
#include "RCGroup.h"

#include "HRCGroupInfo.h"
#include "RCCombo.h"

#include <QDebug>
#include <QReadLocker>

RCGroup::RCGroup(int group, HRCGroupInfo* owner)
    : m_group(group)
    , m_owner(owner)
{
}

// The combinations are created without a QObject parent, so nothing else deletes them.
RCGroup::~RCGroup() { qDeleteAll(m_combos); }

int RCGroup::addRoom(int room)
{
    if (m_rooms.contains(room))
        return int(m_rooms.size());
    m_rooms.append(room);
    // The room is appended first because getMaxCombos counts m_rooms: rooms 2 and 4 each bring a
    // combination, room 3 does not. Once the colours run out addCombo answers -1 and the room
    // still joins the group.
    if (m_rooms.size() > 1 && m_combos.size() < getMaxCombos())
        addCombo();
    return int(m_rooms.size());
}

int RCGroup::addCombo()
{
    if (m_combos.size() >= HRCGroupInfo::ComboColors.size())
        return -1;
    const int index = int(m_combos.size());
    m_combos.append(new RCCombo(m_group));
    m_colors.append(HRCGroupInfo::ComboColors.at(index));
    return index;
}

RCCombo* RCGroup::getCombo(int combo) const { return combo >= 0 && combo < m_combos.size() ? m_combos.at(combo) : nullptr; }

int RCGroup::getComboIndex(int room) const
{
    for (int i = 0; i < m_combos.size(); ++i) {
        if (m_combos.at(i)->containsRoom(room))
            return i;
    }
    return -1;
}

QString RCGroup::getComboColor(int combo) const
{
    // The -1 that getComboIndex gives for an uncombined room lands here too and yields the
    // unselected colour.
    return combo >= 0 && combo < m_colors.size() ? m_colors.at(combo) : HRCGroupInfo::UnselectedColor;
}

bool RCGroup::isRoomInCombo(int room, int combo) const
{
    const RCCombo* c = getCombo(combo);
    return c && c->containsRoom(room);
}

void RCGroup::getCombinedRooms(int room, int combo, QList<int>& rooms) const
{
    if (const RCCombo* c = getCombo(combo))
        c->getCombinedRooms(room, rooms);
}

void RCGroup::clearCombos(bool keepSingles)
{
    for (RCCombo* combo : std::as_const(m_combos))
        combo->clearRooms(keepSingles);
}

void RCGroup::setCombos(const QList<QList<int>>& combos)
{
    if (combos.size() > m_combos.size())
        qDebug().noquote() << QStringLiteral("RCGroup::setCombos: Combo count mismatch; too many new combos %1/%2")
                                  .arg(combos.size())
                                  .arg(m_combos.size());

    // A room alone in a combination is a local selection the processor does not report; it survives the
    // reply unless a list is placed on it.
    QList<int> singles;
    // Taken before any list is placed. Later removals can shrink a pair to one room, and that
    // leftover must not count as a local selection.
    getSingleSelectionRoomIDs(singles);
    QList<int> listed;

    for (const QList<int>& list : combos) {
        listed.append(list);
        if (list.isEmpty())
            continue;
        // Reusing the combination that already holds the list's first room keeps its colour.
        // Otherwise the first empty one is taken, then the last one with a single room, then the
        // last of all. With [1,2], [] and [5], the list 3,4 goes into the second; a further list
        // 7,8 then replaces [5].
        RCCombo* target = getCombo(getComboIndex(list.first()));
        if (!target) {
            for (RCCombo* combo : std::as_const(m_combos)) {
                if (combo->isEmpty()) {
                    target = combo;
                    break;
                }
            }
        }
        if (!target) {
            for (int i = int(m_combos.size()) - 1; i >= 0 && !target; --i) {
                if (m_combos.at(i)->count() == 1)
                    target = m_combos.at(i);
            }
        }
        if (!target && !m_combos.isEmpty())
            target = m_combos.last();
        if (!target)
            continue;
        // The new list has to be in place before the next call, which reads it back from the
        // target to know which rooms to take out elsewhere.
        target->setRoomList(list);
        removeRoomsFromOtherCombos(target);
    }
    // With [1,2] and [5], an empty reply removes 1 and 2 and leaves 5, which is in singles.
    removeUncombinedRooms(listed, singles);
}

void RCGroup::removeRoomsFromOtherCombos(RCCombo* combo)
{
    bool unused = false;
    const QList<int> rooms = combo->getRoomList();
    for (RCCombo* other : std::as_const(m_combos)) {
        if (other == combo)
            continue;
        // A null record makes RCCombo::removeRoom answer no split command; the change came from
        // the processor, so nothing needs sending back.
        for (int room : rooms)
            other->removeRoom(room, nullptr, unused);
    }
}

void RCGroup::removeUncombinedRooms(const QList<int>& listed, const QList<int>& singles)
{
    bool unused = false;
    for (int room : std::as_const(m_rooms)) {
        if (listed.contains(room) || singles.contains(room))
            continue;
        if (RCCombo* combo = getCombo(getComboIndex(room)))
            combo->removeRoom(room, nullptr, unused);
    }
}

void RCGroup::getSingleSelectionRoomIDs(QList<int>& rooms) const
{
    for (const RCCombo* combo : m_combos) {
        if (combo->count() == 1)
            rooms.append(combo->getRoomAt(0));
    }
}

QString RCGroup::addRoomToCombo(int room, int combo, const RoomInfo* info)
{
    RCCombo* c = getCombo(combo);
    return c ? c->addRoom(room, info) : QString();
}

QString RCGroup::removeRoomFromCombo(int room, int combo, const RoomInfo* info, bool& leftOne)
{
    // Reset here because a missing combination never reaches RCCombo::removeRoom, which would
    // otherwise set it.
    leftOne = false;
    RCCombo* c = getCombo(combo);
    return c ? c->removeRoom(room, info, leftOne) : QString();
}

QString RCGroup::getFullCombosCommandString(QReadWriteLock& lock)
{
    QStringList pieces;
    {
        // The caller must not hold this lock for writing, or the call blocks. Group 2 with [3,1]
        // and [5] gives "SRC 2,[1,3]\r"; with no pair the text after the comma is empty.
        QReadLocker reading(&lock);
        for (const RCCombo* combo : std::as_const(m_combos)) {
            if (combo->count() > 1)
                pieces.append(QLatin1Char('[') + combo->getCommaSeparatedRoomList() + QLatin1Char(']'));
        }
    }
    return QStringLiteral("SRC %1,%2\r").arg(m_group).arg(pieces.join(QString()));
}
