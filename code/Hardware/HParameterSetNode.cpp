/*
 * Replaces HNode's handling of assignments, reload, filter, chassis and platform with fixed
 * behaviour for sets and panel lists.
 */
#include "HParameterSetNode.h"

HParameterSetNode::HParameterSetNode() = default;

HParameterSetNode::~HParameterSetNode() = default;

void HParameterSetNode::processAssignment(const QXmlAttributes&, bool)
{
}

bool HParameterSetNode::completeNode()
{
    // The base completes the node first, so the stripping works on the title it leaves: "Main
    // Set.1" becomes "MainSet1".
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
    return findTwinByIdOrLabel(root);
}
