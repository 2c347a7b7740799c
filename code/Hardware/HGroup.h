#pragma once

#include "HNode.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// A control group of the design: one fader or button driving several targets,
// or a selector. Groups hang under the design's main chassis.
class HGroup : public HNode
{
    Q_OBJECT

public:
    // Far above any real selector: a design asking for more is cut here.
    static constexpr int MaxSelectorLabels = 10000;

    HGroup();
    ~HGroup() override;

    void processProperty(const QXmlAttributes& attributes) override;
    /// One "Assign" element of the group.
    void processAssignment(const QXmlAttributes& attributes, bool reload) override;
    /// The type number follows the group type.
    bool completeNode() override;
    void updateFromReload(HNode* parsed) override;
    HNode* selectChassis(HNode* mainChassis, HNode* activeChassis) override;
    /// "Veltrane": the folder of the generic templates.
    QString getPlatform() override;
    HNode* isNodeAlreadyPresent(HNode* root) override;
    QString getCategory() override;
    /// The only row of the model with that text (the heading the root adds); null when not exactly one.
    QStandardItem* findCategory(QStandardItemModel* model, QString text) override;

    QString getGroupType() const { return m_groupType; }
    int getTargetID() const { return m_targetID; }
    QStringList getLabelList() const { return m_labelList; }
    QList<int> getKvexGroupMemberIdList() const { return m_kvexMemberIds; }
    /// Appends the metered nodes of the group's chassis whose node id is a member id; false (and a warning)
    /// when the group has no chassis.
    bool appendMeteredMembers(QList<QPointer<HNode>>& nodes);

private:
    void addSelectorLabels(const QString& minText, const QString& maxText, const QString& stepText);

    QString m_groupType;
    int m_targetID = 0;
    QStringList m_labelList;
    QList<int> m_kvexMemberIds;
};
