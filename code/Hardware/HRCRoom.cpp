#include "HRCRoom.h"

#include <QStandardItemModel>

HRCRoom::HRCRoom()
{
    m_title = tr("RCRoom");
    m_typeNum = QStringLiteral("0");
}

HRCRoom::~HRCRoom() = default;

bool HRCRoom::isQueryActive()
{
    return m_parent && m_parent->isQueryActive();
}

QString HRCRoom::getQueryMessage()
{
    return m_parent ? m_parent->getQueryMessage() : QString();
}

void HRCRoom::setQueryResponse(const QString& response)
{
    if (m_parent)
        m_parent->setQueryResponse(response);
}

QString HRCRoom::getQueryResponse()
{
    return m_parent ? m_parent->getQueryResponse() : QString();
}

QString HRCRoom::getPlatform()
{
    return QStringLiteral("Veltrane");
}

QString HRCRoom::getCategory()
{
    return tr("RCRooms");
}

QStandardItem* HRCRoom::findCategory(QStandardItemModel* model, QString)
{
    return m_parent ? findUniqueItem(model, m_parent->getLabel()) : nullptr;
}
