/*
 * Shows a level as a bar of three coloured zones with a peak line that holds and then falls.
 * setTransform() picks one of two sources: replies to the polls, which arrive at setState(), or
 * models pushed by the chassis repository, which arrive at onKvexWebSocketUpdate(). Both end in
 * showZones(), which writes the zone stops and colours to the item. They also share the peak
 * fields, but setState() keeps the peak in dB and the pushed path keeps it as a bar position.
 * Polling follows the visibility check and the online state.
 */
#include "WMeter.h"

#include "CAttributes.h"
#include "CControl.h"
#include "HChassis.h"
#include "KvexModelRepository.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "WMeterCommon.h"

#include <QDebug>

WMeter::WMeter(QQuickItem* parent)
    : WWidget(parent)
{
    m_getStatusTimer.setInterval(WMeterCommon::DefaultPollMs);
    m_getStatusTimer.setSingleShot(false);
    m_visibleTimer.setInterval(WMeterCommon::VisibilityCheckMs);
    m_visibleTimer.setSingleShot(false);
    // It has no interval yet: setState() gives it one with each reply.
    m_sendDelayTimer.setSingleShot(false);
    connect(&m_getStatusTimer, &QTimer::timeout, this, &WMeter::onGetStatusTimerTimeout);
    connect(&m_visibleTimer, &QTimer::timeout, this, &WMeter::onVisibleChanged);
    connect(&m_sendDelayTimer, &QTimer::timeout, this, &WMeter::onSendDelayTimerTimeout);
    // Runs from the start, so a meter that is visible at a check begins to poll without waiting
    // for another event.
    m_visibleTimer.start();
}

double WMeter::getScaleRatio() const
{
    const double span = m_maximum - m_minimum;
    // Percent of the bar per dB: a range of -60 to 20 gives 100 / 80 = 1.25. An empty range gives
    // 0, which onSendDelayTimerTimeout() tests before it divides.
    return span == 0.0 ? 0.0 : 100.0 / span;
}

double WMeter::getDbValueOffset()
{
    return WMeterCommon::dbValueOffset(getNode());
}

bool WMeter::_isDigitalMeter()
{
    return WMeterCommon::isDigitalMeter(getNode());
}

// --- template keys ---------------------------------------------------------------------------------------

bool WMeter::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value))
        return true;

    if (key == QLatin1String("text")) {
        QString text = value;
        if (CControl* control = getParentControl())
            text.replace(QLatin1String("*LABEL*"), control->getLabel());
        return setTextType(text);
    }
    if (key == QLatin1String("color")) {
        setColor("textColor", value);
    } else if (key == QLatin1String("markerLevelPoint")) {
        // The marker is placed with the range known at this moment and is not moved by a later
        // "minimum" or "maximum", so those keys have to come first.
        setProperty("isMarkerEnabled", true);
        setMarkerLevel(value.toFloat());
    } else if (key == QLatin1String("meterRate")) {
        setGetStatusTimer(value);
    } else if (key == QLatin1String("channelName")) {
        m_channelName = value;
    } else if (key == QLatin1String("indexOffset")) {
        m_indexOffset = value.toInt(nullptr, 10);
    } else if (key == QLatin1String("unitsText")) {
        m_unitsText = value;
        emit unitsTextChanged();
    } else if (key == QLatin1String("minimum") || key == QLatin1String("maximum")
               || key == QLatin1String("colorBreakValue1") || key == QLatin1String("colorBreakValue2")) {
        // Without a node the range keys are refused, and the fields keep their old values.
        if (!getNode())
            return false;
        const double number = value.toDouble();
        if (key == QLatin1String("minimum")) {
            m_minimum = number;
            emit minimumChanged();
            // The peak starts at the bottom of the bar, so the first reading at or above it
            // becomes the new peak.
            m_peakValue = m_minimum;
        } else if (key == QLatin1String("maximum")) {
            m_maximum = number;
            emit maximumChanged();
        } else if (key == QLatin1String("colorBreakValue1")) {
            m_break1 = number;
        } else {
            m_break2 = number;
        }
    } else {
        return false;
    }
    return true;
}

void WMeter::setGetStatusTimer(const QString& rate)
{
    m_meterRate = rate;
    m_getStatusTimer.setInterval(WMeterCommon::pollInterval(rate, m_getStatusTimer.interval()));
}

void WMeter::setMarkerLevel(float level)
{
    const double span = m_maximum - m_minimum;
    // Height above the bottom, kept within the bar: on a range of -60 to 20, a level of 30 gives
    // 90 and is cut to 80, and -70 gives -10 and is raised to 0.
    double d = double(level) - m_minimum;
    if (d > span)
        d = span;
    if (d < 0.0)
        d = 0.0;
    setProperty("markerLevelPoint", position(d));
}

bool WMeter::setTextType(const QString& text)
{
    if (!m_pWidget)
        return false;
    setProperty("text", text);
    return true;
}

void WMeter::setTitle(QString title)
{
    setTextType(title);
}

void WMeter::setLabel()
{
    const QString text = WMeterCommon::applyCaption(*this, getText(), m_indexOffset, m_channelName);
    // A null text means that the caption stays as it is; an empty text that is not null is still
    // written and blanks it.
    if (!text.isNull())
        setTextType(text);
}

// --- binding -------------------------------------------------------------------------------------------------

void WMeter::configure(CAttributes* attributes)
{
    WMeterCommon::configure(*this, attributes);
}

void WMeter::initialUpdate()
{
    WMeterCommon::initialUpdate(*this, m_channelName, m_indexOffset);
    setLabel();
}

void WMeter::setTransform(TTransform* transform)
{
    // Done before the base class takes the new transform, while m_pTransform still names the old
    // one; otherwise replies to the old transform would go on moving this bar.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WWidget::setState);
    WWidget::setTransform(transform);
    if (!transform) {
        qWarning() << "Setting a null TTransform on WMeter";
        return;
    }
    m_kvex = _isThisKvexWidget();
    if (!m_kvex) {
        // Unique, so binding the same transform again does not run setState() twice for one reply,
        // which would use up the peak hold too fast.
        connect(transform, &TTransform::replyValueReady, this, &WWidget::setState, Qt::UniqueConnection);
        return;
    }
    // From here on the levels are pushed, so the reply signal is left unconnected. Without a
    // repository the meter is bound but gets no levels.
    KvexModelRepository* repository =
        WMeterCommon::kvexRepository(*this, "The parent chassis for a KVEX meter does not have a KVEX repository");
    if (!repository)
        return;
    connect(repository, &KvexModelRepository::audioModelUpdate, this, &WMeter::onKvexWebSocketUpdate,
            Qt::UniqueConnection);
    connect(repository, &KvexModelRepository::websocketDisconnect, this, &WMeter::onWebsocketDisconnect,
            Qt::UniqueConnection);
}

void WMeter::disconnectNodeSignalSlots()
{
}

void WMeter::setVisible(bool visible)
{
    WWidget::setVisible(visible);
    qDebug() << "Meter visibility changed: " << visible;
    // Before the meter has first been online, a change of visibility leaves the poll timer alone.
    if (!m_wasOnline)
        return;
    if (visible) {
        // Polls at once, so that a meter just shown does not wait a whole interval for its first
        // level.
        onGetStatusTimerTimeout();
        m_getStatusTimer.start();
    } else {
        m_getStatusTimer.stop();
    }
}

// --- polling --------------------------------------------------------------------------------------------------

void WMeter::onGetStatusTimerTimeout()
{
    WMeterCommon::poll(*this);
}

void WMeter::onVisibleChanged()
{
    if (isVisible()) {
        onGetStatusTimerTimeout();
        // Starting a running timer begins its interval anew, so each check that finds the meter
        // visible polls and then puts off the next timed poll.
        m_getStatusTimer.start();
    } else {
        m_getStatusTimer.stop();
    }
}

void WMeter::onOnlineStateChanged(bool online)
{
    if (online) {
        m_getStatusTimer.start();
        m_wasOnline = true;
        return;
    }
    greyOut();
    setProperty("isPeakEnabled", false);
    setProperty("peakLevelPoint", 0.0);
    // Back to the bottom, so that a peak from before the loss is not held against the readings
    // that follow.
    m_peakValue = m_minimum;
}

// --- processor levels -------------------------------------------------------------------------------------------

void WMeter::setState()
{
    TTransform* transform = getTransform();
    if (m_kvex || !transform)
        return;
    float reading = 0.0f;
    transform->getReplyData(reading);
    // Output is off while the reply is written to the item. The early return above comes before
    // this line, so the flag is not left off.
    m_isOutputEnabled = false;
    const double v = double(reading) + getDbValueOffset();

    // A reading that reaches the peak takes it over and starts a new hold of three replies.
    if (v >= m_peakValue) {
        m_peakValue = v;
        m_peakFallStep = 0.0;
        m_peakHoldCount = 3;
    } else {
        // The step is 0 during the hold. With the peak at -10 and readings of -20, replies 1 to 3
        // use up the hold, reply 4 sets the step and reply 5 shows -10.08, apart from what the
        // timer takes off in between.
        m_peakValue -= m_peakFallStep;
        if (m_peakValue < v) {
            m_peakValue = v;
            m_peakFallStep = 0.0;
            m_peakHoldCount = 3;
        } else if (m_peakHoldCount > 0) {
            m_peakHoldCount -= 1;
        } else {
            m_peakFallStep = 0.08;
        }
    }
    setProperty("isPeakEnabled", true);
    // The line sits just below the held level so it does not hide the bar's top.
    setProperty("peakLevelPoint", position(m_peakValue - m_minimum - 0.1));
    // Each reply restarts the timer, so its larger drops come only when replies are further apart
    // than PeakFallMs. It repeats, so the peak goes on falling when replies stop.
    m_sendDelayTimer.start(PeakFallMs);

    showZones(v - m_minimum, m_break1 - m_minimum, m_break2 - m_minimum);
    m_isOutputEnabled = true;
}

void WMeter::onSendDelayTimerTimeout()
{
    const double ratio = getScaleRatio();
    if (ratio == 0.0)
        return;
    const double point = m_pWidget ? m_pWidget->property("peakLevelPoint").toDouble() : 0.0;
    // Turns the drawn position back into dB and then takes off 1 dB. On a range of -60 to 20, a
    // point of 0.5 gives 0.5 / 0.0125 - 60 = -20, and the new peak is -21.
    double d = point / (ratio * 0.01) + m_minimum;
    d -= 1.0;
    // Once the next step would pass 1 dB below the bottom, the peak stays where it is.
    if (d < m_minimum - 1.0 || d > m_maximum)
        return;
    m_peakValue = d;
    setProperty("peakLevelPoint", position(d - m_minimum));
}

// Lights the zones up to a level d; d and the two breaks in dB above the bar's bottom.
void WMeter::showZones(double d, double b1, double b2)
{
    // Full size of each zone. A zone below the level gets its full size, and the zone holding the
    // level gets only the part that is lit. With breaks 40 and 60 dB up, a level of 50 fills the
    // green zone, lights 10 dB of yellow and leaves the third grey.
    const double z1 = position(m_break1 - m_minimum);
    const double z2 = position(m_break2 - m_break1);
    const double z3 = position(m_maximum - m_break2);
    const QString grey = QLatin1String(ColorUnlit);
    if (d <= 0.0) {
        greyOut();
    } else if (d <= b1) {
        setProperty("colorStopPoint1", position(d));
        setProperty("colorAtPoint1", QLatin1String(ColorGreen));
        setProperty("colorAtPoint2", grey);
        setProperty("colorAtPoint3", grey);
    } else if (d <= b2) {
        setProperty("colorStopPoint1", z1);
        setProperty("colorAtPoint1", QLatin1String(ColorGreen));
        setProperty("colorStopPoint2", position(d - b1));
        setProperty("colorAtPoint2", QLatin1String(ColorYellow));
        setProperty("colorStopPoint3", z3);
        setProperty("colorAtPoint3", grey);
    } else {
        setProperty("colorStopPoint1", z1);
        setProperty("colorAtPoint1", QLatin1String(ColorGreen));
        setProperty("colorStopPoint2", z2);
        setProperty("colorAtPoint2", QLatin1String(ColorYellow));
        setProperty("colorStopPoint3", position(d - b2));
        setProperty("colorAtPoint3", QLatin1String(ColorOrange));
    }
}

void WMeter::greyOut()
{
    const QString grey = QLatin1String(ColorUnlit);
    // Only the colours change; the stops keep their places, and showZones() writes all three
    // colours again at the next level above the bottom.
    setProperty("colorAtPoint1", grey);
    setProperty("colorAtPoint2", grey);
    setProperty("colorAtPoint3", grey);
}

// --- amplifier-line levels ---------------------------------------------------------------------------------------

void WMeter::onKvexWebSocketUpdate(const KvexWebSocketModel& model)
{
    HNode* node = _getTransformNode();
    const int index = getMeterIndex(node);
    const WMeterCommon::Direction direction = WMeterCommon::kvexDirection(*this, node, "WMeter");
    double level = 0.0;
    // When no level is found for this direction and index, the bar and its peak stay as they were.
    if (WMeterCommon::kvexLevel(model, direction, index, &level, false))
        _setKvexMeterBarProperties(level);
}

void WMeter::_setKvexMeterBarProperties(double level)
{
    // The stream's levels span 60 dB from the bar's bottom; the zone breaks are dB below full scale.
    const double d = 60.0 * level;
    const double p = position(d);
    const double b1 = 60.0 + m_break1;
    const double b2 = 60.0 + m_break2;
    // Compares positions, not dB. The hold lasts 30 updates, then the peak drops by 0.001 with
    // each one: held at 0.5 over a level of 0.3, it reads 0.499 at the 31st. Once it has fallen to
    // the level, this test takes the level as the new peak.
    if (p >= m_peakValue) {
        m_peakValue = p;
        m_peakFallStep = 0.0;
        m_peakHoldCount = 30;
    } else if (m_peakHoldCount > 0) {
        m_peakHoldCount -= 1;
    } else {
        m_peakValue -= 0.001;
    }
    setProperty("isPeakEnabled", true);
    setProperty("peakLevelPoint", m_peakValue);

    showZones(d, b1, b2);
}

void WMeter::onWebsocketDisconnect()
{
    greyOut();
}
