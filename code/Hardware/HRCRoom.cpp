/*
 * Stands between a room's widgets and m_parent, passing requests upward and announcements
 * downward. Calls that depend on the parent test for it first: without one they answer purple,
 * empty text, false or null, and setQueryResponse drops its text. Clicks leave as the
 * roomControlClicked signal instead of a direct call on the parent. The on... slots ignore another
 * room's number, and the two that announce wrap their emit in an Announcement, whose flags
 * claimAnnouncement reads.
 */
#include "HRCRoom.h"

#include <QStandardItemModel>

HRCRoom::HRCRoom()
{
    m_title = tr("RCRoom");
    m_typeNum = QStringLiteral("0");
}

HRCRoom::~HRCRoom() = default;

void HRCRoom::processRoomControlClick() { emit roomControlClicked(m_roomNumber); }

QString HRCRoom::getRoomColor(int)
{
    return m_parent ? m_parent->getRoomColor(m_roomNumber) : QStringLiteral("purple");
}

void HRCRoom::getCombinedRooms(int, QList<QString>& rooms)
{
    if (m_parent)
        m_parent->getCombinedRooms(m_roomNumber, rooms);
}

bool HRCRoom::isQueryActive() { return m_parent && m_parent->isQueryActive(); }

QString HRCRoom::getQueryMessage() { return m_parent ? m_parent->getQueryMessage() : QString(); }

void HRCRoom::setQueryResponse(const QString& response)
{
    if (m_parent)
        m_parent->setQueryResponse(response);
}

QString HRCRoom::getQueryResponse() { return m_parent ? m_parent->getQueryResponse() : QString(); }

QString HRCRoom::getPlatform() { return QStringLiteral("Veltrane"); }

QString HRCRoom::getCategory() { return tr("RCRooms"); }

bool HRCRoom::claimAnnouncement()
{
    // Outside an announcement m_claimed stays untouched, so repeated calls all get true.
    if (!m_announcing)
        return true;
    if (m_claimed)
        return false;
    m_claimed = true;
    return true;
}

void HRCRoom::onUpdateRoomColor(const QString& colour, int room)
{
    if (room == m_roomNumber)
        emit updateRoomColor(colour, room);
}

namespace {
// Marks an announcement for the time its signal runs; a nested one (a modal box runs the event loop) keeps
// its own marks and gives the outer ones back.
class Announcement
{
public:
    Announcement(bool& announcing, bool& claimed)
        : m_announcing(announcing)
        , m_claimed(claimed)
        , m_wasAnnouncing(announcing)
        , m_wasClaimed(claimed)
    {
        // The initialisers have already saved both flags, so overwriting them here loses nothing.
        m_announcing = true;
        m_claimed = false;
    }
    ~Announcement()
    {
        // If the outer announcement was already claimed, m_claimed returns to true here, and its
        // remaining receivers are still refused after a nested one ends.
        m_announcing = m_wasAnnouncing;
        m_claimed = m_wasClaimed;
    }

private:
    bool& m_announcing;
    bool& m_claimed;
    bool m_wasAnnouncing;
    bool m_wasClaimed;
};
} // namespace

void HRCRoom::onSendMessage(const QString& message, int room)
{
    if (room != m_roomNumber)
        return;
    // Must be a named local so that it lives until the emit returns; a receiver on a queued
    // connection runs later, when the flags no longer describe this message.
    Announcement announcement(m_announcing, m_claimed);
    emit sendMessage(message, room);
}

void HRCRoom::onShowErrorDialog(const QString& message, int room)
{
    if (room != m_roomNumber)
        return;
    Announcement announcement(m_announcing, m_claimed);
    emit showErrorDialog(message, room);
}

QStandardItem* HRCRoom::findCategory(QStandardItemModel* model, QString)
{
    return m_parent ? findUniqueItem(model, m_parent->getLabel()) : nullptr;
}
