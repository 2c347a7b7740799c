/*
 * Shows the names of the rooms combined with a bound room and keeps the strip's look in step with
 * the template. process() reads the keys that write() puts out; colours, scale, border width and
 * autosize go through setProperty(), while separator, margins and names live in members with
 * notify signals. setNode() subscribes to the node's replies, and each reply leads to setState(),
 * which reads the names again and notifies only if their text differs.
 */
#include "WActiveCombo.h"

#include "CControl.h"
#include "HNode.h"
#include "XmlWriter.h"

namespace {
// The smallest size the control keeps.
constexpr int MinimumWidth = 15;
constexpr int MinimumHeight = 40;
} // namespace

WActiveCombo::WActiveCombo(QQuickItem* parent)
    : WWidget(parent)
{
}

void WActiveCombo::initialize() { WWidget::initialize(); }

void WActiveCombo::destroy() {}

void WActiveCombo::load(QObject*) {}

bool WActiveCombo::write(XmlWriter* writer)
{
    // The shared part of the record is opened first and closed by endWrite(); if it cannot be
    // opened, none of the strip's keys are written.
    if (!beginWrite(writer))
        return false;
    writer->writeValue(QLatin1String(KeyColor), getColorText("textColor"));
    writer->writeValue(QLatin1String(KeyScale), getProperty("textScale").toFloat());
    writer->writeValue(QLatin1String(KeyBorderColor), getColorText("borderColor"));
    writer->writeValue(QLatin1String(KeyBorderWidth), getProperty("borderWidth").toFloat());
    writer->writeValue(QLatin1String(KeySeparator), m_separator);
    writer->writeValue(QLatin1String(KeySideMargins), m_sideMargins);
    writer->writeValue(QLatin1String(KeyAutoSize),
                       getProperty("autoSize").toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    return endWrite(writer);
}

bool WActiveCombo::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    // The base class is offered the key first, so rectangle and geometry keys never reach the
    // comparisons below.
    if (processRect(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String(KeyColor)) {
        WWidget::setColor("textColor", value);
        return true;
    }
    if (key == QLatin1String(KeyScale)) {
        setScale(value.toFloat());
        return true;
    }
    if (key == QLatin1String(KeyBorderColor)) {
        WWidget::setColor("borderColor", value);
        return true;
    }
    if (key == QLatin1String(KeyBorderWidth)) {
        setProperty("borderWidth", value.toFloat());
        return true;
    }
    if (key == QLatin1String(KeySeparator)) {
        m_separator = value;
        emit separatorChanged();
        return true;
    }
    if (key == QLatin1String(KeySideMargins)) {
        // Text that is not a whole number gives a margin of 0.
        setSideMargins(value.toInt());
        return true;
    }
    if (key == QLatin1String(KeyAutoSize)) {
        // Only the exact word "true", which write() uses, switches autosize on; "True" or "1"
        // switches it off.
        setAutoSize(value == QLatin1String("true"));
        return true;
    }
    return false;
}

void WActiveCombo::setScale(float scale) { setProperty("textScale", scale); }

void WActiveCombo::setSideMargins(int margins)
{
    m_sideMargins = margins;
    emit sideMarginsChanged();
}

void WActiveCombo::setAutoSize(bool autoSize) { setProperty("autoSize", autoSize); }

void WActiveCombo::setState()
{
    HNode* node = getNode();
    if (!node)
        return;
    node->getCombinedRooms(-1, m_roomNames);
    const QString names = m_roomNames.join(QLatin1Char(','));
    // Comparing the joined text avoids rebuilding the QML bindings after each reply that brings
    // the same rooms.
    if (names == m_lastNames)
        return;
    m_lastNames = names;
    emit otherRoomNamesChanged();
}

void WActiveCombo::setParent(CControl* control)
{
    WWidget::setParent(control);
    if (control)
        control->updateMinimumWidthAndHeight(MinimumWidth, MinimumHeight);
}

void WActiveCombo::setNode(HNode* node)
{
    WWidget::setNode(node);
    if (!node)
        return;
    // Dropping the earlier connection first means a rebound strip is not refreshed by two nodes,
    // or twice by the same one.
    disconnectNodeSignalSlots();
    // Queued, so the names are read in a later pass of the event loop, after the code that emitted
    // the signal has finished.
    m_replyConnection = connect(node, &HNode::queryResponseReady, this, &WActiveCombo::onQueryResponseReady,
                                Qt::QueuedConnection);
}

// Also fine before any node was set: disconnecting a default-constructed connection does nothing.
void WActiveCombo::disconnectNodeSignalSlots() { disconnect(m_replyConnection); }

void WActiveCombo::onQueryResponseReady() { setState(); }
