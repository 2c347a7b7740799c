/*
 * Shows a signal level by choosing one of four icon files and writing it to the QML item's "path"
 * property. With a processor, the timer asks for a value and the transform's replyValueReady
 * signal brings the answer to setState(). With an amplifier, setTransform() subscribes to the
 * chassis' repository, and a record reaches _setKvexMeterImageProperties() by way of the direction
 * and index of the transform's node. Both ways use the same two colour breaks, which process() can
 * set from the design.
 */
#include "WMeterImage.h"

#include "CAttributes.h"
#include "HChassis.h"
#include "HNode.h"
#include "KvexModelRepository.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "UArchive.h"
#include "WMeterCommon.h"

#include <QDebug>

WMeterImage::WMeterImage(QQuickItem* parent)
    : WWidget(parent)
{
    // The timer is set up here but stays stopped until onOnlineStateChanged() reports the device
    // online.
    m_getStatusTimer.setInterval(WMeterCommon::DefaultPollMs);
    m_getStatusTimer.setSingleShot(false);
    connect(&m_getStatusTimer, &QTimer::timeout, this, &WMeterImage::onGetStatusTimerTimeout);
}

void WMeterImage::initialize()
{
    WWidget::initialize();
    setImage("path", QLatin1String(ImageGrey));
    // setImageOpacity() limits this 100 to 1.0, fully opaque.
    setImageOpacity(100.0);
}

bool WMeterImage::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String("path")) {
        setImage("path", value);
    } else if (key == QLatin1String("imagesize")) {
        setImageSize(value.toFloat());
    } else if (key == QLatin1String("imageOpacity")) {
        setImageOpacity(value.toFloat());
    } else if (key == QLatin1String("text")) {
        setTitle(value);
    } else if (key == QLatin1String("meterRate")) {
        setGetStatusTimer(value);
    } else if (key == QLatin1String("channelName")) {
        m_channelName = value;
    } else if (key == QLatin1String("indexOffset")) {
        m_indexOffset = value.toInt(nullptr, 10);
    } else if (key == QLatin1String("minimum") || key == QLatin1String("maximum")
               || key == QLatin1String("colorBreakValue1") || key == QLatin1String("colorBreakValue2")) {
        // Range and break values need a node; without one the key is reported as unhandled and the
        // old value stays. Text that is not a number is stored as 0.
        if (!getNode())
            return false;
        const double number = value.toDouble();
        if (key == QLatin1String("minimum"))
            m_minimum = number;
        else if (key == QLatin1String("maximum"))
            m_maximum = number;
        else if (key == QLatin1String("colorBreakValue1"))
            m_break1 = number;
        else
            m_break2 = number;
    } else {
        return false;
    }
    return true;
}

void WMeterImage::setImage(const char* property, const QString& path)
{
    if (!m_pWidget)
        return;
    // fixPath() changes its argument in place, so it gets a copy of the const path.
    QString resolved = path;
    UArchive::instance()->fixPath(resolved);
    setProperty(property, resolved);
}

void WMeterImage::setImageOpacity(double opacity)
{
    if (!m_pWidget)
        return;
    // The scale is 0..1 with a floor: a design value of 0 becomes 0.01, and 50 becomes 1.0.
    setProperty("imageOpacity", qBound(0.01, opacity, 1.0));
}

void WMeterImage::setImageSize(float size)
{
    setProperty("imageSize", size);
}

void WMeterImage::setGetStatusTimer(const QString& rate)
{
    m_meterRate = rate;
    // Passing in the present interval means an unknown rate text leaves the timer's pace alone.
    // Setting an interval does not start a stopped timer.
    m_getStatusTimer.setInterval(WMeterCommon::pollInterval(rate, m_getStatusTimer.interval()));
}

void WMeterImage::setTitle(QString title)
{
    setProperty("text", title);
}

double WMeterImage::getDbValueOffset()
{
    return WMeterCommon::dbValueOffset(getNode());
}

bool WMeterImage::_isDigitalMeter()
{
    return WMeterCommon::isDigitalMeter(getNode());
}

void WMeterImage::setLabel()
{
    const QString text = WMeterCommon::applyCaption(*this, getText(), m_indexOffset, m_channelName);
    // Null means there was no token to resolve; an empty label is not null and does clear the
    // title.
    if (!text.isNull())
        setTitle(text);
}

void WMeterImage::configure(CAttributes* attributes)
{
    WMeterCommon::configure(*this, attributes);
}

void WMeterImage::initialUpdate()
{
    WMeterCommon::initialUpdate(*this, m_channelName, m_indexOffset);
    // Runs after the configured channel name has been handed over, so a name taken from a caption
    // token replaces it in both the transform and m_channelName.
    setLabel();
}

void WMeterImage::setTransform(TTransform* transform)
{
    // m_pTransform still names the previous transform here. Left connected, its replies would go
    // on calling setState() after the widget has moved to another one.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WWidget::setState);
    WWidget::setTransform(transform);
    if (!transform) {
        qWarning() << "Setting a null TTransform on WMeterImage";
        return;
    }
    if (!_isThisKvexWidget()) {
        // The slot is named through WWidget, but setState() is virtual, so this class's override
        // runs. Qt::UniqueConnection keeps a repeated call with the same transform from giving two
        // calls per reply.
        connect(transform, &TTransform::replyValueReady, this, &WWidget::setState, Qt::UniqueConnection);
        return;
    }
    HNode* node = _getTransformNode();
    qDebug().noquote() << "Setting meterImage for KVEX: " + (node ? node->getLabel() : QString());
    KvexModelRepository* repository = WMeterCommon::kvexRepository(
        *this, "The parent chassis for a KVEX meterImage does not have a KVEX repository");
    if (!repository)
        return;
    // Only the readings: when the stream drops, the icon keeps its last colour.
    connect(repository, &KvexModelRepository::audioModelUpdate, this, &WMeterImage::onKvexWebSocketUpdate,
            Qt::UniqueConnection);
}

void WMeterImage::disconnectNodeSignalSlots()
{
}

void WMeterImage::onGetStatusTimerTimeout()
{
    WMeterCommon::poll(*this);
}

void WMeterImage::onOnlineStateChanged(bool online)
{
    if (online)
        m_getStatusTimer.start();
    else
        setProperty("path", QLatin1String(ImageGrey));
}

void WMeterImage::setState()
{
    TTransform* transform = getTransform();
    if (!transform)
        return;
    float reading = 0.0f;
    transform->getReplyData(reading);
    m_isOutputEnabled = false;
    // The offset is added before the breaks are tested. With the default breaks, a reading of -30
    // is green, but with the 24 dB offset it becomes -6, which still counts as yellow because the
    // upper bounds are inclusive.
    const double v = double(reading) + getDbValueOffset();
    const char* image = v <= m_minimum ? ImageGrey : v <= m_break1 ? ImageGreen : v <= m_break2 ? ImageYellow : ImageOrange;
    setProperty("path", QLatin1String(image));
    m_isOutputEnabled = true;
}

void WMeterImage::onKvexWebSocketUpdate(const KvexWebSocketModel& model)
{
    HNode* node = _getTransformNode();
    const int index = getMeterIndex(node);
    const WMeterCommon::Direction direction = WMeterCommon::kvexDirection(*this, node, "WMeterImage");
    double level = 0.0;
    // A record without a level for this channel leaves the icon as it was.
    if (WMeterCommon::kvexLevel(model, direction, index, &level, true))
        _setKvexMeterImageProperties(level);
}

void WMeterImage::_setKvexMeterImageProperties(double level)
{
    // The level becomes dB above the bottom of a fixed 60 dB range, so the breaks are shifted by
    // 60 too: -20 and -6 become 40 and 54. A level of 0.5 gives 30 (green), 0.8 gives 48 (yellow)
    // and 0.95 gives 57 (orange).
    const double d = 60.0 * level;
    const char* image = d <= 0.0                 ? ImageGrey
                        : d <= 60.0 + m_break1   ? ImageGreen
                        : d <= 60.0 + m_break2   ? ImageYellow
                                                 : ImageOrange;
    setProperty("path", QLatin1String(image));
}
