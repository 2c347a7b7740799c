/*
 * Turns template keys into the caption, number and view mode of a clickable choice, then exchanges
 * that number with the device. The key reader picks a loader and leaves unknown keys to WButton. A
 * click puts m_index into the transform and sends it through the protocol. A reply comes back
 * through setState, which shows the current choice while output is switched off.
 */
#include "WTextLink.h"

#include "HNode.h"
#include "PProtocol.h"
#include "TTransform.h"

#include <QCoreApplication>
#include <QDebug>

WTextLink::WTextLink(QQuickItem* parent)
    : WButton(parent)
{
}

void WTextLink::destroy() { qDebug() << "WTextLink::destroy"; }

bool WTextLink::process(QString& key, const QString& value)
{
    if (key == QLatin1String(KeyText))
        loadParamText(value);
    else if (key == QLatin1String(KeyIndex))
        loadNodeIndex();
    else if (key == QLatin1String(KeyParamIndex))
        loadParamIndex(value);
    else if (key == QLatin1String(KeyScale))
        loadLegacy();
    else if (key == QLatin1String(KeyButtonMode))
        setView(value);
    else
        return WButton::process(key, value);
    // Also reached when a loader returned early for want of an item or node, so WButton never sees
    // these five keys.
    return true;
}

void WTextLink::loadParamText(const QString& value)
{
    HNode* node = getNode();
    if (!m_pWidget || !node)
        return;
    setProperty("text", value == QLatin1String(NodeLabelMark) ? node->getLabel() : value);
    setProperty("hasText", true);
}

void WTextLink::loadNodeIndex()
{
    HNode* node = getNode();
    if (!m_pWidget || !node)
        return;
    m_index = node->getIndex();
    setProperty("index", m_index);
}

void WTextLink::loadParamIndex(const QString& value)
{
    if (!m_pWidget)
        return;
    // Text that is no integer gives 0 here, not the initial -1.
    m_index = value.toInt();
    setProperty("index", m_index);
}

void WTextLink::loadLegacy()
{
    if (!m_pWidget)
        return;
    setProperty("hasText", true);
    setProperty("hasImage", false);
}

void WTextLink::setView(const QString& view)
{
    if (!m_pWidget)
        return;
    setProperty("buttonMode", view == QCoreApplication::translate("WTextLink", ButtonView));
}

// The null second argument lets a null transform pass without a log line.
void WTextLink::setTransform(TTransform* transform) { setTransformShowingReplies(transform, nullptr); }

void WTextLink::outputClicked()
{
    TTransform* transform = getTransform();
    PProtocol* protocol = getProtocol();
    if (!m_pWidget || !transform || !protocol || !m_isOutputEnabled)
        return;
    int value = m_index;
    transform->setData(value);
    protocol->send(transform);
}

void WTextLink::setState()
{
    TTransform* transform = getTransform();
    if (!m_pWidget || !transform)
        return;
    // Must enclose the property write: handlers of "current" can run inside it, and outputClicked
    // sends nothing until the flag is back on.
    m_isOutputEnabled = false;
    transform->getReplyData(m_current);
    setProperty("current", m_current);
    m_isOutputEnabled = true;
}
