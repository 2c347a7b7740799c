#include "HParameterSetNode.h"

HParameterSetNode::HParameterSetNode() = default;

HParameterSetNode::~HParameterSetNode() = default;

void HParameterSetNode::processAssignment(const QXmlAttributes&, bool)
{
}

bool HParameterSetNode::completeNode()
{
    HNode::completeNode();
    m_title.remove(QLatin1Char('.'));
    m_title.remove(QLatin1Char(' '));
    m_typeNum = QStringLiteral("0");
    return true;
}

void HParameterSetNode::updateFromReload(HNode*)
{
}

void HParameterSetNode::adjustFilter(QString& filter)
{
    filter.clear();
}

HNode* HParameterSetNode::selectChassis(HNode* mainChassis, HNode*)
{
    return mainChassis;
}

QString HParameterSetNode::getPlatform()
{
    return QStringLiteral("Veltrane");
}

HNode* HParameterSetNode::isNodeAlreadyPresent(HNode* root)
{
    if (!root)
        return nullptr;
    QList<HNode*> list;
    root->getExpandedNodeList(getCategory(), &list);
    HNode* remembered = nullptr;
    for (HNode* node : std::as_const(list)) {
        if (!node || node->getTitle() != m_title)
            continue;
        if (m_nodeID < 1) {
            if (node->getLabel() == m_label)
                return node;
        } else if (node->getNodeID() == m_nodeID) {
            remembered = node;
        }
    }
    return remembered;
}
