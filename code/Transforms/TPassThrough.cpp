#include "TPassThrough.h"

#include "HNode.h"

bool TPassThrough::isTimeToPoll()
{
    // The counter is reset either way; a group whose query went out less than
    // a second ago is not asked again yet.
    const bool due = TTransform::isTimeToPoll();
    if (!due)
        return false;
    HNode* node = getNode();
    return !node || !node->isQueryActive();
}

QString TPassThrough::getQueryMessage()
{
    HNode* node = getNode();
    return node ? node->getQueryMessage() : QString();
}

void TPassThrough::setData(const QString& text) { m_data = text; }

void TPassThrough::getData(QString& text) { text = m_data; }

void TPassThrough::setReplyData(QString& text)
{
    if (HNode* node = getNode())
        node->setQueryResponse(text);
}

void TPassThrough::getReplyData(QString& text)
{
    HNode* node = getNode();
    text = node ? node->getQueryResponse() : QString();
}

QString TPassThrough::getTransformType() { return QStringLiteral("PassThrough"); }
