/*
 * Gives the panel widget kinds their shared behaviour and moves values between template keys, the
 * bound QML item and the objects a widget watches. A key is offered to the rectangle, data and
 * geometry readers in turn, and beginWrite puts the rectangle back into a template element.
 * Geometry goes straight through QQuickItem where the bound object is one; other properties go by
 * name. Binding has to come first, since without m_pWidget no key is taken and property writes do
 * nothing. Transform replies are routed to the virtual setState, and many other methods are empty
 * or only log until a kind overrides them.
 */
#include "WWidget.h"

#include "CControl.h"
#include "HAudioIO.h"
#include "HChassis.h"
#include "HNode.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "XmlWriter.h"

#include <QColor>
#include <QDebug>
#include <QRegularExpression>

namespace {
// The kind and control type whose pairing marks a label as a fader's caption.
constexpr const char* LabelKind = "label";
constexpr const char* SliderControlType = "Slider";
constexpr const char* SliderLabelProperty = "sliderLabel";

// The item's geometry is read and written through QQuickItem itself rather than by property name: a name
// is looked up through the QML type's meta-objects on every call, and scaling a large design reads and
// writes the geometry of every item each time the view changes size. Null when the bound object is no item.
QQuickItem* asItem(const QPointer<QObject>& widget)
{
    // A deleted item reads as null from the QPointer and qobject_cast passes null through, so
    // callers need to test only the result.
    return qobject_cast<QQuickItem*>(widget.data());
}
} // namespace

WWidget::WWidget(QQuickItem* parent)
    : QQuickItem(parent)
{
}

WWidget::~WWidget() = default;

// --- binding to the QML item ---------------------------------------------------------------------------------

void WWidget::setWidget(QObject* item) { m_pWidget = item; }

bool WWidget::isWidget(const QString& name) { return name == m_type; }

void WWidget::initialize() {}

void WWidget::destroy() {}

void WWidget::load(QObject* parentItem) { Q_UNUSED(parentItem) }

bool WWidget::write(XmlWriter* writer)
{
    Q_UNUSED(writer)
    return false;
}

// The section is opened last in the test, so a missing writer or item leaves nothing open. After
// false the caller must not call endWrite.
bool WWidget::beginWrite(XmlWriter* writer)
{
    // A widget without its item has no rectangle, and the reader would take none of its keys.
    if (!writer || !m_pWidget || !writer->openSection(m_type))
        return false;
    const QRectF bounds = getBounds();
    writer->writeValue(QLatin1String(KeyX), float(bounds.x()));
    writer->writeValue(QLatin1String(KeyY), float(bounds.y()));
    writer->writeValue(QLatin1String(KeyWidth), float(bounds.width()));
    writer->writeValue(QLatin1String(KeyHeight), float(bounds.height()));
    // Rounded because processRect reads z back with toInt, which takes whole numbers only: 2.6 is
    // written as 3, while the text "2.6" would come back as 0.
    writer->writeValue(QLatin1String(KeyZ), qRound(getProperty(KeyZ).toReal()));
    return true;
}

// Call only after beginWrite returned true: the writer is used without a null test, and m_type
// must still be the name that was opened.
bool WWidget::endWrite(XmlWriter* writer) { return writer->closeSection(m_type); }

// --- template keys -------------------------------------------------------------------------------------------

bool WWidget::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    // The chain stops at the first reader that takes the key. A key that none of them knows,
    // "title" included, still passes through processGeometry and so triggers its caption marking.
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String(KeyTitle)) {
        // Writes the item's "text" directly; the virtual setTitle is not involved.
        setText(value);
        return true;
    }
    return false;
}

bool WWidget::processRect(QString& key, const QString& value)
{
    if (!m_pWidget) {
        qWarning() << "WWidget::processRect m_pWidget is not defined";
        return false;
    }
    const bool isX = key == QLatin1String(KeyX);
    const bool isY = key == QLatin1String(KeyY);
    const bool isWidth = key == QLatin1String(KeyWidth);
    const bool isHeight = key == QLatin1String(KeyHeight);
    if (isX || isY || isWidth || isHeight) {
        // Text that is no number gives 0, and the key still counts as taken, so "abc" for "x"
        // moves the item to 0.
        const float number = value.toFloat();
        // An object that is no QQuickItem is reached by name instead. The four keys are spelled
        // like the properties they set, so the key itself serves as the name.
        QQuickItem* item = asItem(m_pWidget);
        if (!item)
            setProperty(key.toLatin1().constData(), number);
        else if (isX)
            item->setX(number);
        else if (isY)
            item->setY(number);
        else if (isWidth)
            item->setWidth(number);
        else
            item->setHeight(number);
        return true;
    }
    if (key == QLatin1String(KeyZ)) {
        // Stacking order is whole numbers only: "2.5" reads as 0.
        if (QQuickItem* item = asItem(m_pWidget))
            item->setZ(value.toInt());
        else
            setProperty(KeyZ, value.toInt());
        return true;
    }
    return false;
}

bool WWidget::processData(QString& key, const QString& value)
{
    if (key == QLatin1String(KeyId)) {
        m_ID = value.toUInt();
        return true;
    }
    if (key == QLatin1String(KeyLink)) {
        // Only the number is kept here. The pointer that getLinkedWidget returns is set separately
        // through setLink.
        m_linkID = value.toUInt();
        return true;
    }
    return false;
}

bool WWidget::processGeometry(QString& key, const QString& value)
{
    // The marking happens before the key is looked at, so it takes effect even when this method
    // returns false. It needs the kind name and the parent control to be set before the keys are
    // processed; repeating it for later keys changes nothing.
    CControl* control = getParentControl();
    if (m_type == QLatin1String(LabelKind) && control && control->getType() == QLatin1String(SliderControlType))
        setProperty(SliderLabelProperty, true);

    // QRectF::setX and setY move one edge and keep the opposite one, so position keys also change
    // the size. From the initial 0, 0, 1, 1 an "xfract" of 0.25 leaves a width of 0.75; a
    // following "widthfract" of 0.5 then sets the width to 0.5. Position keys therefore have to
    // come before size keys for the given sizes to stand.
    if (key == QLatin1String(KeyXFract))
        m_geometryRatio.setX(value.toFloat());
    else if (key == QLatin1String(KeyYFract))
        m_geometryRatio.setY(value.toFloat());
    else if (key == QLatin1String(KeyWidthFract))
        m_geometryRatio.setWidth(value.toFloat());
    else if (key == QLatin1String(KeyHeightFract))
        m_geometryRatio.setHeight(value.toFloat());
    else
        return false;
    return true;
}

// --- identity and links --------------------------------------------------------------------------------------

void WWidget::setLink(CControl* control) { Q_UNUSED(control) }

void WWidget::linkValue(WWidget* source) { qDebug() << "WWidget::linkValue: " << this << source; }

void WWidget::setChild(CControl* control) { Q_UNUSED(control) }

CControl* WWidget::getChild() { return nullptr; }

// --- control, node, transform and protocol ---------------------------------------------------------------------

void WWidget::setParent(CControl* control) { m_pParent = control; }

// Null before setParent and again once the control is deleted, so callers test the result at each
// use.
CControl* WWidget::getParentControl() const { return m_pParent.data(); }

void WWidget::setNode(HNode* node) { m_pNode = node; }

HNode* WWidget::getNode() const { return m_pNode.data(); }

void WWidget::setTransform(TTransform* transform) { m_pTransform = transform; }

TTransform* WWidget::getTransform() const { return m_pTransform.data(); }

// The old transform is disconnected while m_pTransform still points to it; after the new one is
// stored it could no longer be found, and its replies would go on reaching this widget.
void WWidget::setTransformShowingReplies(TTransform* transform, const char* nullWarning)
{
    // A control initialised again hands the same transform again: its replies are still shown once.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WWidget::setState);
    // The class name makes this a non-virtual call. Overrides of setTransform, such as the one in
    // WTextLink, call this method, and a virtual call back into them would never end.
    WWidget::setTransform(transform);
    if (transform)
        connect(transform, &TTransform::replyValueReady, this, &WWidget::setState, Qt::UniqueConnection);
    else if (nullWarning)
        qWarning() << nullWarning;
}

void WWidget::setProtocol(PProtocol* protocol)
{
    m_pProtocol = protocol;
    if (protocol)
        connect(protocol, &PProtocol::onlineStateChanged, this, &WWidget::onOnlineStateChanged);
}

PProtocol* WWidget::getProtocol() const { return m_pProtocol.data(); }

void WWidget::configure(CAttributes* attributes) { Q_UNUSED(attributes) }

void WWidget::initialUpdate() {}

// Stays empty for kinds that show no device value. Connections made to it dispatch virtually, so a
// kind that overrides it receives the replies.
void WWidget::setState() {}

MModel* WWidget::getModel() const
{
    CControl* control = getParentControl();
    return control ? control->getModel() : nullptr;
}

void WWidget::connectModelSignalSlots(MModel* model) { Q_UNUSED(model) }

void WWidget::disconnectNodeSignalSlots() {}

// --- item properties -------------------------------------------------------------------------------------------

QVariant WWidget::getProperty(const char* name) const
{
    // The invalid value converts to 0 or to an empty string, which is why getText can convert
    // without a test of its own.
    return m_pWidget ? m_pWidget->property(name) : QVariant();
}

// Hides QObject::setProperty: the value goes to the bound item, not to this object, and is dropped
// while nothing is bound.
void WWidget::setProperty(const char* name, const QVariant& value)
{
    if (m_pWidget)
        m_pWidget->setProperty(name, value);
}

QString WWidget::getText() const { return getProperty("text").toString(); }

void WWidget::setText(const QString& text) { setProperty("text", text); }

void WWidget::setColor(const char* name, const QString& colour) { setProperty(name, QColor(colour)); }

QString WWidget::getColorText(const char* name) const
{
    const QColor colour = getProperty(name).value<QColor>();
    // Opaque orange gives "#ff8000"; with an alpha of 128 it gives "#80ff8000", alpha first, as
    // QColor parses it.
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

void WWidget::setTitle(QString title) { Q_UNUSED(title) }

// Hides or shows the bound item through its property, not this object, which is a QQuickItem of
// its own.
void WWidget::setVisible(bool visible) { setProperty("visible", visible); }

// --- geometry --------------------------------------------------------------------------------------------------

QRectF WWidget::getWidgetBounds() { return getBounds(); }

QRectF WWidget::getBounds() const
{
    if (!m_pWidget)
        return QRectF(0, 0, 0, 0);
    // Read as floats either way, as the design's geometry is.
    if (const QQuickItem* item = asItem(m_pWidget))
        return QRectF(float(item->x()), float(item->y()), float(item->width()), float(item->height()));
    return QRectF(getProperty("x").toFloat(), getProperty("y").toFloat(), getProperty("width").toFloat(),
                  getProperty("height").toFloat());
}

void WWidget::scale(float factor, bool multiply)
{
    if (!m_pWidget || !getParentControl())
        return;
    // The whole rectangle is read before the first write, so a handler that reacts to the new x
    // cannot alter the values the other three are computed from. It comes from getBounds, so an
    // override of getWidgetBounds has no effect on scaling.
    const QRectF r = getBounds();
    // For 10, 10, 100, 40 and a factor of 2, multiply gives 20, 20, 200, 80; without it x and
    // width are halved instead, giving 5, 20, 50, 80. The factor must not be 0 when multiply is
    // false.
    const double across = multiply ? factor : 1.0 / factor;
    const float x = static_cast<float>(r.x() * across);
    const float y = static_cast<float>(r.y() * factor);
    const float width = static_cast<float>(r.width() * across);
    const float height = static_cast<float>(r.height() * factor);
    if (QQuickItem* item = asItem(m_pWidget)) {
        // In this order, as the item's handlers have always seen the changes.
        item->setX(x);
        item->setY(y);
        item->setWidth(width);
        item->setHeight(height);
        return;
    }
    setProperty("x", x);
    setProperty("y", y);
    setProperty("width", width);
    setProperty("height", height);
}

void WWidget::offset(QPointF point)
{
    if (!m_pWidget)
        return;
    if (QQuickItem* item = asItem(m_pWidget)) {
        // Works on the item's own qreal values, so unlike scaling, a move does not round the
        // position to float.
        item->setX(item->x() + point.x());
        item->setY(item->y() + point.y());
        return;
    }
    setProperty("x", getProperty("x").toReal() + point.x());
    setProperty("y", getProperty("y").toReal() + point.y());
}

void WWidget::autoResize(QRectF rect) { Q_UNUSED(rect) }

void WWidget::resize(QRectF oldRect, QRectF newRect)
{
    Q_UNUSED(oldRect)
    Q_UNUSED(newRect)
}

void WWidget::reshape(QPointF point, int index, bool finished)
{
    Q_UNUSED(point)
    Q_UNUSED(index)
    Q_UNUSED(finished)
}

// --- editor hooks ----------------------------------------------------------------------------------------------

bool WWidget::dropQualify(HNode* node, const QString& text)
{
    Q_UNUSED(node)
    Q_UNUSED(text)
    return false;
}

void WWidget::doCommand(QString command) { Q_UNUSED(command) }

bool WWidget::hasProperties() { return false; }

void WWidget::setProperties(CAttributes* attributes) { Q_UNUSED(attributes) }

bool WWidget::hasAttributes() { return false; }

QString WWidget::getPropertiesTitle() { return QString(); }

void WWidget::trace() { qDebug() << "WWidget" << this << m_type << "id" << m_ID << "link" << m_linkID; }

void WWidget::traceLinks() { qDebug() << "WWidget links" << this << m_ID << m_linkID << m_pLink.data(); }

// --- amplifier-line lookups --------------------------------------------------------------------------------------

HNode* WWidget::_getTransformNode()
{
    // Uses the transform's node, not m_pNode. Null comes back both without a transform and without
    // a node; only the log tells the two apart.
    TTransform* transform = getTransform();
    if (!transform) {
        qWarning() << "Attempting to get Transform Node " << this << "witout a Transform set on the WMeter.";
        return nullptr;
    }
    HNode* node = transform->getNode();
    if (!node)
        qWarning() << "Attempting to get Transform Node " << this << "and Transform doesn't have a Node set.";
    return node;
}

HChassis* WWidget::_getParentChassis()
{
    // A found chassis is kept until it is deleted; the QPointer then reads null and the lookup
    // runs again. A failed lookup is not remembered, so it is repeated, with its warnings, on the
    // next call.
    if (m_pParentChassis)
        return m_pParentChassis.data();
    HNode* node = _getTransformNode();
    if (!node)
        return nullptr;
    m_pParentChassis = node->getChassisObj();
    return m_pParentChassis.data();
}

bool WWidget::_isThisKvexWidget()
{
    HChassis* chassis = _getParentChassis();
    // Matches anywhere in the title and in any case, so "Rack KVEX 2" counts. Without a chassis
    // the answer is false.
    return chassis && chassis->getTitle().contains(QLatin1String("kvex"), Qt::CaseInsensitive);
}

int WWidget::getMeterIndex(HNode* node)
{
    if (!node) {
        qWarning() << "The Meter does not have a transformNode";
        // No node gives -1, which callers have to tell apart from a pin index.
        return -1;
    }
    return node->getPinIndex();
}

namespace {
bool hasIoType(HNode* node, HAudioIO::iotype ioType)
{
    if (!node) {
        qWarning() << "Trying to get Meter IO Type and WMeter doesn't have a transform node.";
        return false;
    }
    // A node of another class fails the cast and is neither input nor output, so a false from
    // isInputMeter does not mean that the meter is an output.
    auto* card = qobject_cast<HAudioIO*>(node);
    return card && card->getIoType() == ioType;
}
} // namespace

bool WWidget::isInputMeter(HNode* node) { return hasIoType(node, HAudioIO::input); }

bool WWidget::isOutputMeter(HNode* node) { return hasIoType(node, HAudioIO::output); }

QString WWidget::secondWord(const QString& text)
{
    // Skipping empty parts keeps leading white space from counting as a word: "  Gain Ch 2" gives
    // "Ch", not "Gain". value(1) returns an empty string when there are fewer than two words,
    // where at(1) would be out of range.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(1);
}

// --- slots -----------------------------------------------------------------------------------------------------

void WWidget::onOnlineStateChanged(bool online) { Q_UNUSED(online) }

// This and the other output slots only log: a kind that does not override one sends nothing to the
// device when its item calls it.
void WWidget::outputValue(int value) { qDebug() << "WWidget::outputValue: " << value << this; }

void WWidget::outputChecked(bool checked) { qDebug() << "WWidget::outputChecked: " << checked << this; }

void WWidget::outputCurrentIndex(int index) { qDebug() << "WWidget::outputCurrentIndex: " << index << this; }

void WWidget::outputCurrentText(const QString& text) { qDebug() << "WWidget::outputCurrentText: " << text << this; }

void WWidget::onTextChanged() { qDebug() << "WWidget::onTextChanged: " << this; }

// Not virtual, so a call through a WWidget pointer gets the empty text whatever the kind.
QString WWidget::getToolTip(bool full)
{
    Q_UNUSED(full)
    return QString();
}
