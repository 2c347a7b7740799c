/*
 * Keeps the channel labels of a digital-link card and answers lookups on them by position or text.
 * Label properties fill the list; tracing, counting and label building all read from it.
 */
#include "HQDXLink.h"

#include "HChassis.h"

#include <QXmlAttributes>

HQDXLink::HQDXLink()
{
    m_direction = static_cast<HAudioIO::iotype>(LinkDirection);
    m_category = tr("Digital I/O");
}

HQDXLink::~HQDXLink() = default;

void HQDXLink::processProperty(const QXmlAttributes& attributes)
{
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    const QString value = getAttribute(QStringLiteral("value"), attributes);
    if (takeLabelProperty(name, value, m_channelLabels))
        return;
    if (name.startsWith(QLatin1String("level")))
        storeGainLevels(name, attributes);
    else
        HNode::processProperty(attributes);
}

void HQDXLink::updateFromReload(HNode*)
{
}

void HQDXLink::trace()
{
    traceChannels(m_channelLabels.size());
}

QString HQDXLink::getChannelLabel(int i)
{
    if (i < 0 || i >= m_channelLabels.size())
        return QString();
    return m_label + QLatin1Char('-') + m_channelLabels.at(i);
}

QString HQDXLink::getPath(const QString&)
{
    return QStringLiteral(":/data/") + getPlatform() + QStringLiteral("/QDXLink_0.xml");
}

void HQDXLink::setParent(HNode* parent)
{
    HNode::setParent(parent);
    auto* chassis = qobject_cast<HChassis*>(parent);
    // Overwrites whatever label the node had before, so a label assigned after this call would
    // win.
    if (chassis && chassis->isTarsel())
        m_label = QStringLiteral("Torvane");
}

int HQDXLink::getChannelLabelCount()
{
    return m_channelLabels.size();
}

int HQDXLink::getChannelIndex(QString label)
{
    // Matches the bare channel label, without the node label and dash that getChannelLabel puts in
    // front; -1 when absent.
    return m_channelLabels.indexOf(label);
}
