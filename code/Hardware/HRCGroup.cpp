#include "HRCGroup.h"

HRCGroup::HRCGroup()
{
    m_title = tr("RCGroup");
    m_typeNum = QStringLiteral("0");
}

HRCGroup::~HRCGroup() = default;

HNode* HRCGroup::selectChassis(HNode* mainChassis, HNode*)
{
    return mainChassis;
}

QString HRCGroup::getPlatform()
{
    return QStringLiteral("Veltrane");
}

QString HRCGroup::getCategory()
{
    return tr("RCGroups");
}
