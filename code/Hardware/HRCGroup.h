#pragma once

#include "HComposite.h"

#include <QTimer>

class HRCGroupInfo;

// One room-combining group of the design; its children are its room nodes. It hangs under the design's
// main chassis and works on that chassis' room-combining state: it asks the processor for the group's
// combinations at most once per 997 ms, applies the answers, turns room clicks into commands, and tells its
// room nodes what to show and send.
class HRCGroup : public HComposite
{
    Q_OBJECT

public:
    /// While a query is this recent, no room control of the group asks again.
    static constexpr int QueryActiveMs = 997;

    HRCGroup();
    ~HRCGroup() override;

    // --- tree --------------------------------------------------------------------------------------------------
    void updateFromReload(HNode* parsed) override;
    HNode* findNode(QString category) override;
    HNode* findNode(int id) override;
    HNode* findNode(const QString& category, int id) override;
    HNode* findNode(const QString& field, const QString& value) override;
    HNode* findNode(const QString& category, const QString& field, const QString& value) override;
    void markAllNodesUnreferenced(bool keepSelf) override;
    void setProtocol(PProtocol* protocol) override;
    HNode* selectChassis(HNode* mainChassis, HNode* activeChassis) override;
    /// "Veltrane": the folder of the generic templates.
    QString getPlatform() override;
    HNode* isNodeAlreadyPresent(HNode* root) override;
    QString getCategory() override;
    /// Stores the parent and names the group in its chassis' state.
    void setParent(HNode* parent) override;

    // --- rooms ---------------------------------------------------------------------------------------------------
    /// Makes a room node for every room 1, 2, ... that the state's group has (relabels them on a reload).
    void addRCRooms(HNodeFactory* factory, bool reload) override;
    /// On a reload, the room node with that ID; otherwise none.
    HNode* isRoomAlreadyPresent(const QString& id, bool reload);

    // --- combinations ---------------------------------------------------------------------------------------------
    QString getRoomColor(int room) override;
    int getSelectedCombo() override { return m_selectedCombo; }
    void setSelectedCombo(int combo) override { m_selectedCombo = combo; }
    QStringList& getComboColorList() override;
    void getCombinedRooms(int room, QList<QString>& rooms) override;
    /// The state of the chassis above; none when the parent is no chassis.
    HRCGroupInfo* getRCGroupInfo() const;

    // --- the poll ----------------------------------------------------------------------------------------------------
    bool isQueryActive() override;
    /// "GRC {id}\r"; every call starts the 997 ms in which no further query is made.
    QString getQueryMessage() override;
    void setQueryResponse(const QString& response) override;
    QString getQueryResponse() override { return m_queryResponse; }
    void startQueryActiveTimer();
    /// How long a query holds off the next one, once one was made (0 before).
    int queryActiveIntervalMs() const { return m_queryActiveTimer.interval(); }

public slots:
    /// A room node's click, a pass of the event loop after the press.
    void onRoomControlClicked(int room);

protected:
    bool collectNodeList(const QString& category, QList<HNode*>* list) override;
    bool collectExpandedNodeList(const QString& category, QList<HNode*>* list) override;

private:
    QTimer m_queryActiveTimer;
    QString m_queryResponse; // nothing writes it
    int m_selectedCombo = 0;
};
