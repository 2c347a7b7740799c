/*
 * Gathers, one assigned id at a time, the ids and labels that the drop list later reads as two
 * separate lists.
 */
#include "HParameterSetList.h"

#include "HParameterSet.h"

HParameterSetList::HParameterSetList() = default;

HParameterSetList::~HParameterSetList() = default;

void HParameterSetList::addParameterSet(QString id)
{
    m_ids.append(toInt(id));
    // The id is already stored, so a list without a parent still offers ids, just without labels.
    if (!m_parent)
        return;
    QList<HNode*> sets;
    m_parent->getExpandedNodeList(HParameterSet::tr("ParameterSets"), &sets);
    for (HNode* node : std::as_const(sets)) {
        if (node && node->getID() == id)
            m_names.append(node->getLabel());
    }
}

bool HParameterSetList::getItemandIndexLists(QList<QString>& items, QList<int>& indexes)
{
    items = m_names;
    indexes = m_ids;
    return true;
}

QString HParameterSetList::getCategory()
{
    return tr("ParameterSetLists");
}
