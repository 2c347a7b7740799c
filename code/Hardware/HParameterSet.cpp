/*
 * Chooses between a set's own template and the shared list template, both resolved by
 * HNode::getPath.
 */
#include "HParameterSet.h"

#include "CParameter.h"

#include <utility>

HParameterSet::HParameterSet() = default;

HParameterSet::~HParameterSet() = default;

QString HParameterSet::getPath(const QString& name)
{
    CParameter* parameter = findParameter(name);
    if (!parameter)
        return QString();
    if (parameter->getText() == m_label)
        return HNode::getPath(name);
    // The title is lent out for this one call and put back below, or the set would stay named
    // ParamList.
    const QString title = std::exchange(m_title, QStringLiteral("ParamList"));
    const QString path = HNode::getPath(name);
    m_title = title;
    return path;
}

QString HParameterSet::getCategory()
{
    return tr("ParameterSets");
}
