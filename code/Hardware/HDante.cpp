/*
 * Collects a card's channel labels and pins while its properties are read, then builds the card's
 * rows in the device model. Both lists grow in reading order, so a channel's number is its
 * position there. buildModel pairs parameter i with label i and therefore needs the labels to be
 * read first.
 */
#include "HDante.h"

#include "HChassis.h"

#include <QStandardItemModel>
#include <QXmlAttributes>

HDante::HDante()
{
    m_category = QStringLiteral("Dante I/O");
}

HDante::HDante(const QString& cardType, HAudioIO::iotype direction)
{
    // Dante cards keep their card type as it is (no VOIP folding).
    m_cardName = cardType;
    m_direction = direction;
    m_category = QStringLiteral("Dante I/O");
}

HDante::~HDante() = default;

void HDante::processProperty(const QXmlAttributes& attributes)
{
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    const QString value = getAttribute(QStringLiteral("value"), attributes);
    if (takeLabelProperty(name, value, m_channelLabels))
        return;
    // Matches on the prefix alone, so a number after "cardPin" is ignored and order decides the
    // channel. A value that is no number is stored as 0, which keeps later pins in position.
    if (name.startsWith(QLatin1String("cardPin")))
        m_cardPins.append(toInt(value));
    else
        HNode::processProperty(attributes);
}

void HDante::updateFromReload(HNode*)
{
}

void HDante::trace()
{
    traceChannels(m_channelLabels.size());
}

QString HDante::getChannelLabel(int i)
{
    return (i >= 0 && i < m_channelLabels.size()) ? m_channelLabels.at(i) : QString();
}

int HDante::getCardPin(int i)
{
    return (i >= 0 && i < m_cardPins.size()) ? m_cardPins.at(i) : -1;
}

QString HDante::getPath(const QString&)
{
    // The argument plays no part: Dante cards of one platform share a single template.
    return QStringLiteral(":/data/") + getPlatform() + QStringLiteral("/Dante_0.xml");
}

void HDante::setParent(HNode* parent)
{
    HNode::setParent(parent);
}

int HDante::getChannelIndex(QString label)
{
    // With duplicate labels the first channel wins; an unknown label gives -1.
    return m_channelLabels.indexOf(label);
}

int HDante::getChannelCount()
{
    return m_channelLabels.size();
}

int HDante::getCardPinCount()
{
    return m_cardPins.size();
}

void HDante::buildModel(QStandardItemModel* model)
{
    if (!model)
        return;
    // Frees the parameters of an earlier build before loading again.
    unloadParameterList();
    const int loaded = loadParameterList();
    if (loaded == NoTemplate)
        return;
    setFlag(NodeInModel);
    QStandardItem* heading = findCategory(model, getCategory());
    if (!heading)
        return;
    auto* cardRow = new QStandardItem(m_label);
    cardRow->setFlags(m_itemFlags);
    heading->appendRow(cardRow);

    if (loaded == ParametersLoaded) {
        HChassis* chassis = getChassisObj();
        // Must come before the loop, which pairs parameters with labels by position.
        if (chassis && chassis->getTitle().startsWith(QLatin1String("QDX-11")))
            removeMeterParameters();
        // Stops at the shorter list: 6 parameters and 4 labels give 4 channel rows.
        for (int i = 0; i < m_parameters.size() && i < getChannelCount(); ++i) {
            auto* channel = new QStandardItem(getChannelLabel(i));
            channel->setFlags(m_itemFlags);
            channel->appendRow(newParameterRow(m_parameters.at(i)));
            cardRow->appendRow(channel);
        }
    } else {
        cardRow->appendRow(newTemplateRow(m_label));
    }
}
