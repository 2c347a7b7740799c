/*
 * Holds the room-combining state of a chassis: its groups with their combinations, and its rooms,
 * each caching the index of the combination it is in. Rooms and groups are filled in first;
 * afterwards the combinations change in two ways, by an answer from the processor, which sets
 * those of one group, or by a room click, which alters them ahead of the processor and returns the
 * command to send. Both ways update the groups and the cached indexes together under the write
 * lock, so that readers holding the read lock see the two agree.
 */
#include "HRCGroupInfo.h"

#include "HChassis.h"
#include "HNode.h"
#include "RCCombo.h"
#include "RCGroup.h"

#include <QDebug>
#include <QReadLocker>
#include <QTime>
#include <QWriteLocker>

const QString HRCGroupInfo::UnselectedColor = QStringLiteral("lightgray");
// The position is the combination's index: index 0 is crimson, index 7 sienna, and a click with a
// higher selection falls back to UnselectedColor.
const QStringList HRCGroupInfo::ComboColors = {
    QStringLiteral("crimson"), QStringLiteral("orange"), QStringLiteral("yellow"), QStringLiteral("lime"),
    QStringLiteral("skyblue"), QStringLiteral("cyan"),   QStringLiteral("orchid"), QStringLiteral("sienna"),
};

namespace {
// The room numbers of one bracketed list. Entries that are empty, not a number or below 1 name no room
// ("[]" would otherwise put a room 0 into a combination, and every later join would name it).
QList<int> roomNumbers(const QString& list)
{
    QList<int> rooms;
    const QStringList entries = list.split(QLatin1Char(','));
    for (const QString& entry : entries) {
        bool ok = false;
        const int room = entry.trimmed().toInt(&ok);
        if (ok && room >= 1)
            rooms.append(room);
    }
    return rooms;
}
} // namespace

HRCGroupInfo::HRCGroupInfo(QObject* parent)
    : QObject(parent)
{
}

HRCGroupInfo::~HRCGroupInfo() { clear(); }

// --- filling at load ---------------------------------------------------------------------------------------------

void HRCGroupInfo::clear()
{
    qDeleteAll(m_rooms);
    m_rooms.clear();
    qDeleteAll(m_groups);
    m_groups.clear();
    // Forgotten too, so that the first answer after a refill is applied even if its text is the
    // same as before.
    m_lastGrcResponse.clear();
}

void HRCGroupInfo::addGroup(int group)
{
    if (!m_groups.contains(group))
        m_groups.insert(group, new RCGroup(group, this));
}

void HRCGroupInfo::setGroupName(int group, const QString& name)
{
    // A name for a group not yet added is dropped, so addGroup or addRoom must come first.
    if (RCGroup* g = getRCGroup(group))
        g->setName(name);
}

void HRCGroupInfo::addRoom(int room, const QString& name, int group, RoomType type, int nodeID,
                           const QList<int>& canCombine)
{
    const QString key = buildRoomKey(group, room);
    // A room added twice replaces the earlier entry, whose pointer becomes invalid; for a new key
    // value() gives null and the delete does nothing.
    delete m_rooms.value(key);
    m_rooms.insert(key, new RoomInfo(room, name, group, type, nodeID, canCombine));
    addRoomToGroup(room, group);
}

void HRCGroupInfo::addRoomToGroup(int room, int group)
{
    addGroup(group);
    m_groups.value(group)->addRoom(room);
}

void HRCGroupInfo::addRoom(const RoomInfo* other)
{
    // Copies the values into a new RoomInfo, so the two states never share one; the combination
    // index is not among them.
    if (other)
        addRoom(other->getRoomID(), other->getName(), other->getGroupID(), other->getRoomType(), other->getNodeID(),
                other->getCanCombineList());
}

void HRCGroupInfo::consolidateRCGroupInfo(HChassis* target, QString group)
{
    // Merging into itself is ruled out because addRoom would delete the very room being copied.
    if (!target || !target->getRCGroupInfo() || target->getRCGroupInfo() == this)
        return;
    const int number = group.toInt(); // not a number reads as 0
    HRCGroupInfo* other = target->getRCGroupInfo();
    const QList<RoomInfo*> rooms = m_rooms.values();
    for (const RoomInfo* room : rooms) {
        if (room->getGroupID() == number)
            other->addRoom(room);
    }
}

// --- lookups -----------------------------------------------------------------------------------------------------

RCGroup* HRCGroupInfo::getRCGroup(int group) const { return m_groups.value(group, nullptr); }

RoomInfo* HRCGroupInfo::getRoomInfo(int group, int room) const { return m_rooms.value(buildRoomKey(group, room), nullptr); }

QString HRCGroupInfo::getRoomName(int group, int room) const
{
    const RoomInfo* info = getRoomInfo(group, room);
    return info ? info->getName() : QStringLiteral("UNKNOWN");
}

int HRCGroupInfo::getRoomNodeID(int group, int room) const
{
    const RoomInfo* info = getRoomInfo(group, room);
    return info ? info->getNodeID() : -1;
}

QString HRCGroupInfo::getRoomColor(int group, int room)
{
    const RoomInfo* info = getRoomInfo(group, room);
    const RCGroup* g = getRCGroup(group);
    if (!info || !g)
        return UnselectedColor;
    int index = -1;
    {
        QReadLocker reading(&m_lock);
        index = info->getComboIndex();
    }
    return g->getComboColor(index);
}

QStringList& HRCGroupInfo::getComboColorList(int group)
{
    RCGroup* g = getRCGroup(group);
    return g ? g->getComboColorList() : HNode::EmptyStringList;
}

void HRCGroupInfo::getCombinedRooms(int room, int group, QList<QString>& names)
{
    names.clear();
    const RoomInfo* info = getRoomInfo(group, room);
    if (!info)
        return;
    QReadLocker reading(&m_lock);
    const int groupNumber = info->getGroupID();
    const RCGroup* g = getRCGroup(groupNumber);
    if (!g)
        return;
    QList<int> others;
    g->getCombinedRooms(room, info->getComboIndex(), others);
    for (int other : std::as_const(others)) {
        const RoomInfo* otherInfo = getRoomInfo(groupNumber, other);
        if (!otherInfo)
            continue;
        // A name with exactly one dash is shortened to the part after it: "Hall-East" gives
        // "East", while "Hall" and "A-B-C" stay whole.
        const QStringList parts = otherInfo->getName().split(QLatin1Char('-'));
        names.append(parts.size() == 2 ? parts.at(1) : otherInfo->getName());
    }
}

bool HRCGroupInfo::isRoomInCombo(int room, int group, int combo)
{
    QReadLocker reading(&m_lock);
    const RCGroup* g = getRCGroup(group);
    return g && g->isRoomInCombo(room, combo);
}

// --- the processor's answers ----------------------------------------------------------------------------------------

void HRCGroupInfo::setCombosFromGRCResponse(const QString& reply)
{
    // An unchanged answer is skipped before any parsing or locking; resetLastGrcResponse lifts
    // this for the next one.
    if (reply == m_lastGrcResponse)
        return;
    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz")) + QStringLiteral(" GRC response: ")
                              + reply.trimmed();
    m_lastGrcResponse = reply;

    QString text = reply;
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // For "GRC 2,[1,2][4]\r" the parts are "GRC 2,", "1,2]" and "4]": the head names group 2, the
    // others give rooms 1 and 2 together and room 4 alone.
    const QStringList parts = text.split(QLatin1Char('['));
    QString head = parts.first();

    int group = -1;
    // The head must be two words separated by one space and end in a comma; otherwise the group
    // stays -1 and the answer changes no combination.
    if (head.endsWith(QLatin1Char(','))) {
        head.chop(1);
        const QStringList words = head.split(QLatin1Char(' '));
        bool ok = false;
        if (words.size() == 2)
            group = words.at(1).toInt(&ok);
        if (!ok)
            group = -1;
    }
    RCGroup* g = group >= 1 ? getRCGroup(group) : nullptr;
    if (!g)
        return;

    QWriteLocker writing(&m_lock);
    // With no bracket at all, as in "GRC 2,\r", the answer lists no combination, so the group's
    // are cleared.
    if (parts.size() == 1) {
        g->clearCombos(true);
    } else {
        QList<QList<int>> lists;
        for (int i = 1; i < parts.size(); ++i) {
            QString part = parts.at(i);
            if (!part.endsWith(QLatin1Char(']')))
                continue;
            part.chop(1);
            const QList<int> rooms = roomNumbers(part);
            if (!rooms.isEmpty())
                lists.append(rooms);
        }
        g->setCombos(lists);
    }
    // Must run before the write lock is released, as the cached indexes still describe the old
    // combinations. Rooms of every group are refreshed, not just of this one.
    updateRoomInfoComboIndexes();
}

void HRCGroupInfo::resetLastGrcResponse() { m_lastGrcResponse.clear(); }

void HRCGroupInfo::updateRoomInfoComboIndexes()
{
    for (auto it = m_rooms.constBegin(); it != m_rooms.constEnd(); ++it) {
        int group = -1;
        int room = -1;
        if (parseRoomKey(it.key(), group, room))
            it.value()->setComboIndex(getComboIndexForRoomInfoUpdate(group, room));
    }
}

int HRCGroupInfo::getComboIndexForRoomInfoUpdate(int group, int room) const
{
    // Takes no lock, since it runs under the write lock of setCombosFromGRCResponse.
    const RCGroup* g = getRCGroup(group);
    return g ? g->getComboIndex(room) : -1;
}

// --- a click -------------------------------------------------------------------------------------------------------

QString HRCGroupInfo::toggleRoomInSelectedCombo(int room, int group, int selected, QString& colour)
{
    QString result;
    RoomInfo* info = getRoomInfo(group, room);
    if (!info)
        return result;
    qDebug().noquote() << QStringLiteral("Group %1 room %2 (%3) clicked.").arg(group).arg(room).arg(info->getName());
    qDebug().noquote() << QStringLiteral("  currently in combo %1").arg(info->getComboIndex());

    bool leftOne = false;
    // isRoomInCombo takes and releases the read lock itself, so it has to finish before the write
    // lock is taken; called inside, it would deadlock.
    if (isRoomInCombo(room, group, selected)) {
        qDebug().noquote() << QStringLiteral("  removing from combo %1").arg(selected);
        colour = UnselectedColor;
        QWriteLocker writing(&m_lock);
        result = removeRoomFromCombo(room, group, selected, info, leftOne);
    } else {
        QString join;
        {
            QWriteLocker writing(&m_lock);
            // Read under the write lock, so that no answer can move the room between this read and
            // the removal. A room has one combination index, so it leaves its old combination
            // before joining the selected one.
            const int current = info->getComboIndex();
            if (current != -1) {
                bool oldLeftOne = false;
                result = removeRoomFromCombo(room, group, current, info, oldLeftOne);
                qDebug().noquote() << QStringLiteral("  removing from combo %1").arg(current);
            }
            join = addRoomToCombo(room, group, selected, info);
        }
        qDebug().noquote() << QStringLiteral("  adding to combo %1").arg(selected);
        // A move from one combination to another can give two command texts, which are joined as
        // "removal;join".
        if (join.startsWith(RCCombo::FailurePrefix))
            result = join;
        else if (result.isEmpty())
            result = join;
        else if (!join.isEmpty())
            result += QLatin1Char(';') + join;
        colour = ComboColors.value(selected, UnselectedColor);
    }

    RCGroup* g = getRCGroup(group);
    if (info->getRoomType() == CombinerRoom && g) {
        qDebug().noquote() << QStringLiteral("command generated by click = ") + result;
        const QString full = g->getFullCombosCommandString(m_lock);
        qDebug().noquote() << QStringLiteral("command of every combo =     ") + full;
        if (!result.isEmpty() && !full.endsWith(QLatin1String(",\r")) && !leftOne)
            result = full;
    }

    // The click changed what is shown before the processor confirmed it. Should the command be refused or
    // lost, the processor's next answer is the same text as the last one; it must still be applied, or the
    // room would stay shown as the click left it.
    resetLastGrcResponse();
    return result;
}

QString HRCGroupInfo::addRoomToCombo(int room, int group, int combo, RoomInfo* info)
{
    RCGroup* g = getRCGroup(group);
    if (!info || !g)
        return QString();
    const QString text = g->addRoomToCombo(room, combo, info);
    // A refused room keeps the index it had, which is -1 when it was just taken out of another
    // combination. The caller holds the write lock.
    if (!text.startsWith(RCCombo::FailurePrefix))
        info->setComboIndex(combo);
    return text;
}

QString HRCGroupInfo::removeRoomFromCombo(int room, int group, int combo, RoomInfo* info, bool& leftOne)
{
    leftOne = false;
    RCGroup* g = getRCGroup(group);
    if (!info || !g)
        return QString();
    const QString text = g->removeRoomFromCombo(room, combo, info, leftOne);
    // Cleared whatever the text says; addRoomToCombo sets it again when the room is moving to
    // another combination.
    info->setComboIndex(-1);
    return text;
}

// --- room keys -------------------------------------------------------------------------------------------------------

QString HRCGroupInfo::buildRoomKey(int group, int room) { return QStringLiteral("RK_%1_%2").arg(group).arg(room); }

bool HRCGroupInfo::parseRoomKey(const QString& key, int& group, int& room)
{
    // The reverse of buildRoomKey: "RK_2_13" splits into "RK", "2" and "13". Any other number of
    // parts sets both results to -1 and returns false.
    const QStringList parts = key.split(QLatin1Char('_'));
    if (parts.size() != 3) {
        group = -1;
        room = -1;
        return false;
    }
    group = parts.at(1).toInt();
    room = parts.at(2).toInt();
    return true;
}
