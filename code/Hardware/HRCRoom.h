#pragma once

#include "HNode.h"

class QStandardItem;
class QStandardItemModel;

// One room of a room-combining group. It passes every room-combining request on to its group with its own
// room number, and passes on to its widgets only the group's announcements meant for its room.
class HRCRoom : public HNode
{
    Q_OBJECT

public:
    HRCRoom();
    ~HRCRoom() override;

    /// Starts a click on this room; the group handles it on a later pass of the event loop.
    void processRoomControlClick() override;
    QString getRoomColor(int room) override;
    void getCombinedRooms(int room, QList<QString>& rooms) override;
    bool isQueryActive() override;
    QString getQueryMessage() override;
    void setQueryResponse(const QString& response) override;
    QString getQueryResponse() override;
    /// "Veltrane": the folder of the generic templates.
    QString getPlatform() override;
    QString getCategory() override;
    /// The only row of the model named after the room's group (its label); null when not exactly one.
    QStandardItem* findCategory(QStandardItemModel* model, QString text) override;

    /// The same room may be shown by several widgets (on several panels). A widget that would act on an
    /// announcement (send its commands, show its failure) claims it first: only the first claim of each
    /// announcement succeeds, so a click is sent once and its failure shown once. Outside an announcement
    /// every claim succeeds.
    bool claimAnnouncement();

signals:
    void roomControlClicked(int room);

public slots:
    void onUpdateRoomColor(const QString& colour, int room);
    void onSendMessage(const QString& message, int room);
    void onShowErrorDialog(const QString& message, int room);

private:
    bool m_announcing = false;
    bool m_claimed = false;
};
