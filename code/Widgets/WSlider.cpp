/*
 * Converts between the knob's whole positions and values in the parameter's units, and passes
 * values among the item, the transform, the device and a linked widget. A drag enters at
 * outputValue, waits as the pending value, and leaves in sendNextValue when the timer fires.
 * Replies enter at setState and reports from linked widgets at linkValue; both move the knob
 * through showPosition. The transform is filled before a linked widget is told, since that widget
 * reads its value from there. configure has to set the step and range before positions mean
 * anything.
 */
#include "WSlider.h"

#include "CAttributes.h"
#include "CControl.h"
#include "HGroup.h"
#include "HNode.h"
#include "PProtocol.h"
#include "TTransform.h"

#include <QDebug>
#include <QtGlobal>

namespace {
// Node titles of the digital-link cards, whose faders are captioned with the channel's label.
const char* const ChannelCardTitles[] = {"QDXLink", "Torvane"};
const char* const ToneEqTitles[] = {"Tone EQ", "ToneEQ"};
} // namespace

WSlider::WSlider(QQuickItem* parent)
    : WWidget(parent)
{
    // Single shot, so the timer is active only while a move waits; outputValue and isSendPending
    // rely on that.
    m_sendDelayTimer.setSingleShot(true);
    m_sendDelayTimer.setInterval(SendDelayMs);
    // A coarse timer may fire a little early, which would let two sends come closer than the delay.
    m_sendDelayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendDelayTimer, &QTimer::timeout, this, &WSlider::onSendDelayTimerTimeout);
}

// --- binding ---------------------------------------------------------------------------------------------------

bool WSlider::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String(KeyOrient))
        return true;
    if (key == QLatin1String(KeyKnobColor)) {
        setColor("knobColor", value);
        return true;
    }
    if (key == QLatin1String(KeyRotation)) {
        setProperty("rotation", value.toInt());
        return true;
    }
    return false;
}

void WSlider::configure(CAttributes* attributes)
{
    if (!m_pWidget || !attributes)
        return;
    m_step = attributes->getStep();
    // Also catches zero and negative steps, which would break the divisions by m_step that follow.
    if (m_step < MinimumStep)
        m_step = 1.0f;
    // With a maximum of 10, a minimum of -60 and a step of 0.5, the positions run from -120 to 20.
    m_maxPosition = attributes->getMaximum() / m_step;
    m_minPosition = attributes->getMinimum() / m_step;

    m_isOutputEnabled = false;
    // The last value is in units, so it is kept within the range in units and shown as a position.
    const float minValue = m_minPosition * m_step;
    const float maxValue = m_maxPosition * m_step;
    if (m_lastValue < minValue)
        m_lastValue = minValue;
    else if (m_lastValue > maxValue)
        m_lastValue = maxValue;
    // Only the first call places the knob, so configuring again does not move it. With a range of
    // 5 to 10 units and a step of 0.5, the near-zero starting value is raised to 5 and shown as
    // position 10.
    if (!m_isValueInitialised) {
        showPosition(m_lastValue / m_step);
        m_isValueInitialised = true;
    }
    m_isOutputEnabled = true;

    if (attributes->getUnits() == QLatin1String(PercentUnits)) {
        m_isPercent = true;
        attributes->setFormatPrecision(0);
    }
    setProperty("maximumValue", m_maxPosition);
    setProperty("minimumValue", m_minPosition);
}

void WSlider::initialUpdate()
{
    showStartingValueOnLink();
    setLabel();
}

void WSlider::showStartingValueOnLink()
{
    TTransform* transform = getTransform();
    WWidget* link = getLinkedWidget();
    if (link && transform) {
        float value = m_lastValue;
        // Data and link data both go in before linkValue, because the linked widget may read
        // either: a fader takes the value, a text edit the display text.
        transform->setData(value);
        transform->setLinkData(getLinkValue(m_lastValue / m_step));
        link->linkValue(this);
    }
}

void WSlider::setNode(HNode* node)
{
    // A null node returns after the base call and leaves the tone flag as it was. The titles must
    // match exactly, unlike the card titles in setLabel, which are compared as prefixes.
    WWidget::setNode(node);
    if (!node)
        return;
    const QString title = node->getTitle();
    m_isToneEq = false;
    for (const char* toneEq : ToneEqTitles)
        m_isToneEq = m_isToneEq || title == QLatin1String(toneEq);
    emit isToneEqControlChanged();
}

void WSlider::setTransform(TTransform* transform)
{
    setTransformShowingReplies(transform, "Setting a null TTransform on WSlider");
}

// An empty kind name has to be refused, because every string contains the empty string.
bool WSlider::isWidget(const QString& name) { return !m_type.isEmpty() && name.contains(m_type); }

// --- values ----------------------------------------------------------------------------------------------------

float WSlider::getLinkValue(float position) const
{
    if (!m_isPercent)
        return position * m_step;
    const float travel = m_maxPosition - m_minPosition;
    // A range without travel has no percent to show.
    if (travel == 0.0f)
        return 0.0f;
    // For positions -60 to 12, position -24 gives 100 * 36 / 72 = 50 percent.
    return 100.0f * (position - m_minPosition) / travel;
}

void WSlider::outputValue(int position)
{
    const float value = static_cast<float>(position) * m_step;
    if (value == m_lastValue)
        return;
    // Later moves overwrite these two together, so value and position belong to the same move.
    // Moves at 0, 5 and 15 ms lead to one send at about 20 ms, with the values of the third.
    m_pendingValue = value;
    m_pendingPosition = position;
    // A running timer is not restarted: the first move of a burst goes out one delay later, carrying
    // whatever value is newest by then.
    if (!m_sendDelayTimer.isActive())
        m_sendDelayTimer.start();
}

void WSlider::setIsSendNeeded(bool needed) { m_isSendNeeded = needed; }

void WSlider::onSendDelayTimerTimeout() { sendNextValue(); }

void WSlider::sendNextValue()
{
    if (m_pendingValue == NothingPending)
        return;
    if (m_isLinking)
        return;
    // Recorded even if nothing can be sent below, so outputValue ignores a repeat of this position
    // afterwards.
    m_lastValue = m_pendingValue;
    TTransform* transform = getTransform();
    PProtocol* protocol = getProtocol();
    if (transform && protocol && m_isOutputEnabled) {
        float value = m_pendingValue;
        transform->setData(value);
        transform->setLinkData(getLinkValue(static_cast<float>(m_pendingPosition)));
        // The transform keeps the value even when the user is not dragging; only a drag reaches the device.
        if (m_isSendNeeded) {
            protocol->send(transform);
            if (WWidget* link = getLinkedWidget())
                link->linkValue(this);
        }
    }
    m_pendingValue = NothingPending;
}

void WSlider::setState()
{
    TTransform* transform = getTransform();
    if (!transform) {
        qWarning() << "Cannot set state on WSlider with no TTransform";
        return;
    }
    float reply = 0.0f;
    transform->getReplyData(reply);
    // With a step of 0.5 and positions 0 to 20, a reply of 12 becomes position 24 and is held at
    // 20.
    const float position = qBound(m_minPosition, reply / m_step, m_maxPosition);
    transform->setLinkData(getLinkValue(position));

    m_isOutputEnabled = false;
    PProtocol* protocol = getProtocol();
    // The flag stays false after this call: later timed sends only update the transform until
    // setIsSendNeeded turns it on again.
    if (protocol && protocol->isSubscriptionSupported())
        m_isSendNeeded = false;
    // The item's change handler runs now; with output disabled nothing it does is sent.
    showPosition(position);
    if (WWidget* link = getLinkedWidget())
        link->linkValue(this);
    m_isOutputEnabled = true;
}

void WSlider::linkValue(WWidget* source)
{
    // The original source travels along the chain, so a report that comes back to its sender ends
    // here. An unchanged value ends it as well.
    if (source == this)
        return;
    TTransform* transform = getTransform();
    if (!transform)
        return;
    float value = 0.0f;
    transform->getData(value);
    if (value == m_lastValue)
        return;
    if (m_pWidget) {
        // While this is set, sendNextValue returns early, so moving the knob for a linked widget
        // is not sent back as if the user had dragged it.
        m_isLinking = true;
        qDebug() << "WSlider::linkValue setting value: " << value;
        showPosition(value / m_step);
        m_isLinking = false;
        m_lastValue = value;
    }
    if (WWidget* link = getLinkedWidget())
        link->linkValue(source);
}

// The item gets the rounded integer, for example 3 for 2.5, while m_lastValue keeps the value in
// units unrounded.
void WSlider::showPosition(float position) { setProperty("value", qRound(position)); }

// --- caption ---------------------------------------------------------------------------------------------------

void WSlider::setLabel()
{
    CControl* control = getParentControl();
    if (!control)
        return;
    WWidget* label = control->findWidget(QStringLiteral("label"));
    // Only the placeholder is replaced, so a caption that is fixed or already filled in stays.
    if (!label || label->getText() != QLatin1String(TitlePlaceholder))
        return;

    HNode* node = getNode();
    if (!node) {
        label->setTitle(control->getTitle());
        return;
    }
    const QString nodeTitle = node->getTitle();
    bool isChannelCard = false;
    for (const char* prefix : ChannelCardTitles)
        isChannelCard = isChannelCard || nodeTitle.startsWith(QLatin1String(prefix));
    if (!isChannelCard)
        return;

    // Titles of these templates read "Level 1", "Level 2", ...: the number is the channel's, from 1.
    bool ok = false;
    // "Level 3" gives channel 3 and asks for label index 2. A missing, non-numeric or zero number
    // clears the caption.
    const int channel = secondWord(control->getTitle()).toInt(&ok, 10);
    label->setTitle(ok && channel >= 1 ? node->getChannelLabel(channel - 1) : QString());
}

void WSlider::getGainLimits(CAttributes* attributes)
{
    HNode* node = getNode();
    if (!attributes || !node)
        return;
    // "10,-60" gives a maximum of 10 and a minimum of -60. Text that is not a number reads as 0,
    // so two unreadable fields are equal and leave the limits alone.
    const QStringList levels = node->getSliderLimits(m_gainKey).split(QLatin1Char(','));
    if (levels.size() < 2)
        return;
    const float maximum = levels.at(0).toFloat();
    const float minimum = levels.at(1).toFloat();
    if (maximum != minimum) {
        attributes->setMaxLimit(maximum);
        attributes->setMinLimit(minimum);
    }
}

void WSlider::_loadKvexGroupNodes()
{
    // The cast gives null for a missing node or one that is not a group, and the list then stays
    // unchanged.
    if (auto* group = qobject_cast<HGroup*>(getNode()))
        group->appendMeteredMembers(m_kvexGroupNodes);
}
