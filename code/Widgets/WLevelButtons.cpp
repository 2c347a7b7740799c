/*
 * Sends a level for each press of the buttons and keeps the caption and the value text up to date.
 * A press enters at outputValue(), which turns the position into a value and leaves it pending for
 * sendNextValue(), which puts it into the transform and sends it. getLinkValue() turns a position
 * into the shown value and writes the text as it does so, so code that only needs a fresh text
 * calls it too. The caption is resolved in initialUpdate(), not in process(), because it needs the
 * finished control and its node.
 */
#include "WLevelButtons.h"

#include "CControl.h"
#include "HNode.h"
#include "PProtocol.h"
#include "TTransform.h"


namespace {
// Node titles of the digital-link cards, whose captions name the channel.
const char* const ChannelCardTitles[] = {"QDXLink", "Torvane"};
constexpr int ValueDecimals = 1;
constexpr const char* PercentSuffix = "%";

// Matches by prefix, so a title with more text after the card's name still counts. The node must
// not be null.
bool isChannelCard(const HNode* node)
{
    const QString title = node->getTitle();
    for (const char* prefix : ChannelCardTitles) {
        if (title.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}
} // namespace

WLevelButtons::WLevelButtons(QQuickItem* parent)
    : WSlider(parent)
{
    m_lastValue = 1e-38f;
    m_isPercent = false;
    m_isValueInitialised = false;
}

// --- binding ---------------------------------------------------------------------------------------------------

bool WLevelButtons::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String(KeyKnobColor))
        setColor("knobColor", value);
    else if (key == QLatin1String(KeyText))
        setProperty("text", value); // a placeholder is resolved once the control is complete
    else if (key == QLatin1String(KeyHasBorder))
        setProperty("hasBorder", value.toInt() != 0);
    else if (key == QLatin1String(KeyCircular))
        setProperty("isCircularEnabled", value.toInt() != 0);
    else
        return false;
    return true;
}

void WLevelButtons::setTransform(TTransform* transform)
{
    setTransformShowingReplies(transform, "Setting a null TTransform on WLevelButtons");
}

void WLevelButtons::initialUpdate()
{
    showStartingValueOnLink();
    setLabel();
    // Dividing the last value by the step gives the position that getLinkValue() expects. The call
    // is made for the value text it writes; its result is not needed.
    getLinkValue(m_lastValue / m_step);
}

// --- values ----------------------------------------------------------------------------------------------------

float WLevelButtons::getLinkValue(float position) const
{
    const float value = WSlider::getLinkValue(position);
    // Only the text is rounded, the returned value is not: 3.46 shows as "3.5", and 47.6 on a
    // percent scale as "48%".
    const QString text = QString::number(value, 'f', m_isPercent ? 0 : ValueDecimals)
                         + (m_isPercent ? QLatin1String(PercentSuffix) : QLatin1String(""));
    // The value text is the item's, not the widget's state, so it is written also from a const caller.
    if (m_pWidget)
        m_pWidget->setProperty("valueText", text);
    return value;
}

void WLevelButtons::outputValue(int position)
{
    // With a step of 0.5, position 7 becomes 3.5. While the delay timer runs the value just stays
    // pending, and a later press overwrites it.
    m_pendingValue = static_cast<float>(position) * m_step;
    m_pendingPosition = position;
    if (!m_sendDelayTimer.isActive())
        sendNextValue();
    if (WWidget* link = getLinkedWidget())
        link->linkValue(this);
}

void WLevelButtons::sendNextValue()
{
    // Remembered even when nothing can be sent, so without a transform or protocol, or with output
    // disabled, the last value still follows the press.
    m_lastValue = m_pendingValue;
    TTransform* transform = getTransform();
    PProtocol* protocol = getProtocol();
    if (transform && protocol && m_isOutputEnabled) {
        float value = m_pendingValue;
        // The transform must hold the value before send() is called. The link data is the shown
        // value, worked out from the position rather than from the value being sent.
        transform->setData(value);
        transform->setLinkData(getLinkValue(static_cast<float>(m_pendingPosition)));
        protocol->send(transform);
        if (WWidget* link = getLinkedWidget())
            link->linkValue(this);
    }
    m_pendingValue = NothingPending;
}

// --- caption ---------------------------------------------------------------------------------------------------

QString WLevelButtons::channelLabel(const QString& text) const
{
    // Titles of these templates read "Level 1", "Level 2", ...; a title that numbers no channel leaves the
    // caption as the template wrote it rather than blanking it.
    bool ok = false;
    // Neither the control nor the node is tested here; setLabel() checks both before it calls.
    const int channel = secondWord(getParentControl()->getTitle()).toInt(&ok, 10);
    if (!ok)
        return text;
    // The node counts channels from 0 and the titles from 1; a number below 1 gives an empty
    // caption.
    return channel >= 1 ? getNode()->getChannelLabel(channel - 1) : QString();
}

void WLevelButtons::setLabel()
{
    CControl* control = getParentControl();
    if (!control || !m_pWidget)
        return;
    QString text = getText();
    HNode* node = getNode();
    // The exact match has to come before the prefix test below, which it would also pass; only a
    // bare placeholder may become a channel label.
    if (text == QLatin1String(LabelPlaceholder)) {
        if (!node)
            return;
        setText(isChannelCard(node) ? channelLabel(text) : control->getLabel());
    } else if (text.startsWith(QLatin1String(LabelPlaceholder))) {
        // "*LABEL* Gain" on a control labelled "Mic" becomes "Mic Gain". Phone names are replaced
        // afterwards, so they are also found in the label just put in.
        text.replace(QLatin1String(LabelPlaceholder), control->getLabel());
        if (node && node->getPhoneCount() > 0)
            node->replacePhoneName(text, false);
        setText(text);
    } else if (text == QLatin1String(TitlePlaceholder)) {
        if (!node)
            setText(control->getTitle());
        else if (isChannelCard(node))
            setText(channelLabel(text));
    }
}
