/*
 * Reads a control group's type, target and selector labels, and ties the group to metered nodes of
 * its chassis. The groupType property must be read before the assignments, because
 * processAssignment takes labels for a Selector only. completeNode then turns the type into a type
 * number. Member ids gathered from the assignments are resolved to nodes later, in
 * appendMeteredMembers.
 */
#include "HGroup.h"

#include "HChassis.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QXmlAttributes>

HGroup::HGroup() = default;

HGroup::~HGroup() = default;

void HGroup::processProperty(const QXmlAttributes& attributes)
{
    if (getAttribute(QStringLiteral("name"), attributes) == QLatin1String("groupType"))
        m_groupType = getAttribute(QStringLiteral("value"), attributes);
    else
        HNode::processProperty(attributes);
}

void HGroup::addSelectorLabels(const QString& minText, const QString& maxText, const QString& stepText)
{
    bool minOk = false;
    bool maxOk = false;
    bool stepOk = false;
    // The int values are held in 64 bits so that v += step cannot wrap. With high at 2147483647
    // and step 1, v reaches 2147483648 and the loop ends.
    const qint64 low = minText.toInt(&minOk, 10);
    const qint64 high = maxText.toInt(&maxOk, 10);
    const qint64 step = stepText.toInt(&stepOk, 10);
    if (!minOk || !maxOk || !stepOk)
        return;
    // A step of 0 or less would never carry v past high.
    if (step < 1) {
        qWarning() << "Selector group" << m_label << "has step" << step << "; no labels added.";
        return;
    }
    int added = 0;
    // Low 1, high 10 and step 4 give <1>, <5> and <9>; low above high gives none.
    for (qint64 v = low; v <= high; v += step) {
        if (added == MaxSelectorLabels) {
            qWarning() << "Selector group" << m_label << "stopped at" << MaxSelectorLabels << "labels.";
            break;
        }
        m_labelList.append(QLatin1Char('<') + QString::number(v) + QLatin1Char('>'));
        ++added;
    }
}

void HGroup::processAssignment(const QXmlAttributes& attributes, bool)
{
    const int id = toInt(getAttribute(QStringLiteral("targetID"), attributes));

    // A target id of 0 means none is taken yet. With ids 12, 12, 15 the first two are used; the
    // third returns here and so is not noted as a member below either.
    if (m_groupType == QLatin1String("Selector")) {
        // A selector drives one target; assignments for any other are ignored.
        if (m_targetID == 0)
            m_targetID = id;
        else if (m_targetID != id)
            return;
        const QString prop = getAttribute(QStringLiteral("targetProp"), attributes);
        if (prop.startsWith(QLatin1String("name"))) {
            m_labelList.append(getAttribute(QStringLiteral("targetValue"), attributes));
        } else if (prop == QLatin1String("selector")) {
            addSelectorLabels(getAttribute(QStringLiteral("targetMin"), attributes),
                              getAttribute(QStringLiteral("targetMax"), attributes),
                              getAttribute(QStringLiteral("targetStep"), attributes));
        }
    }

    HNode* chassis = getChassisNode();
    if (!chassis) {
        qWarning() << "No chassis for HGroup found.";
        return;
    }
    // Each id is kept once, so appendMeteredMembers does not add the same member twice.
    if (chassis->getTitle().toLower().contains(QLatin1String("kvex")) && !m_kvexMemberIds.contains(id))
        m_kvexMemberIds.append(id);
}

bool HGroup::completeNode()
{
    HNode::completeNode();
    // A group type not listed here leaves the type number as it was.
    if (m_groupType == QLatin1String("Level"))
        m_typeNum = QStringLiteral("0");
    else if (m_groupType == QLatin1String("Level + Mute"))
        m_typeNum = QStringLiteral("1");
    else if (m_groupType == QLatin1String("Mute"))
        m_typeNum = QStringLiteral("2");
    else if (m_groupType == QLatin1String("Selector"))
        m_typeNum = QStringLiteral("3");
    return true;
}

void HGroup::updateFromReload(HNode*)
{
}

HNode* HGroup::selectChassis(HNode* mainChassis, HNode*)
{
    return mainChassis;
}

QString HGroup::getPlatform()
{
    return QStringLiteral("Veltrane");
}

HNode* HGroup::isNodeAlreadyPresent(HNode* root)
{
    if (!root)
        return nullptr;
    QList<HNode*> list;
    root->getExpandedNodeList(getCategory(), &list);
    // A match by id is only remembered while the search goes on, because a later node with the
    // same title and label takes precedence over it.
    HNode* remembered = nullptr;
    for (HNode* node : std::as_const(list)) {
        if (!node || node->getTitle() != m_title)
            continue;
        if (m_nodeID > 0 && node->getNodeID() == m_nodeID)
            remembered = node;
        else if (node->getLabel() == m_label)
            return node;
    }
    return remembered;
}

QString HGroup::getCategory()
{
    return tr("Groups");
}

QStandardItem* HGroup::findCategory(QStandardItemModel* model, QString text)
{
    return m_parent ? findUniqueItem(model, text) : nullptr;
}

bool HGroup::appendMeteredMembers(QList<QPointer<HNode>>& nodes)
{
    HChassis* chassis = getChassisObj();
    if (!chassis) {
        qWarning() << "Group has no chassis.";
        return false;
    }
    const QList<HNode*>* metered = chassis->getMeteredNodeList();
    // Nodes are added in member order, behind whatever the list already holds; an id without a
    // metered node adds nothing.
    for (int id : std::as_const(m_kvexMemberIds)) {
        for (HNode* node : *metered) {
            if (node && node->getNodeID() == id)
                nodes.append(node);
        }
    }
    return true;
}
