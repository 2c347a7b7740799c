/*
 * Gives an echo canceller its fixed title and type number on completion, and looks its heading up
 * by text.
 */
#include "HEchoCanel.h"

#include <QStandardItemModel>

HEchoCanel::HEchoCanel() = default;

HEchoCanel::~HEchoCanel() = default;

void HEchoCanel::processAssignment(const QXmlAttributes&, bool)
{
}

bool HEchoCanel::completeNode()
{
    // The fixed values are set last, replacing a title read from the properties.
    HNode::completeNode();
    m_typeNum = QStringLiteral("0");
    m_title = QStringLiteral("EchoCancel");
    return true;
}

QString HEchoCanel::getCategory()
{
    return tr("Echo Cancellation");
}

QStandardItem* HEchoCanel::findCategory(QStandardItemModel* model, QString text)
{
    return m_parent ? findUniqueItem(model, text) : nullptr;
}
