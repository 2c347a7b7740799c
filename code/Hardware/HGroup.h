#pragma once

#include "HNode.h"

#include <QList>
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

    QString getGroupType() const { return m_groupType; }
    int getTargetID() const { return m_targetID; }
    QStringList getLabelList() const { return m_labelList; }
    QList<int> getKvexGroupMemberIdList() const { return m_kvexMemberIds; }

private:
    void addSelectorLabels(const QString& minText, const QString& maxText, const QString& stepText);

    QString m_groupType;
    int m_targetID = 0;
    QStringList m_labelList;
    QList<int> m_kvexMemberIds;
};
