/*
 * Ties a room polygon to its node. Colours arriving from the node set both the fill and the
 * selected state, while a press inside the polygon goes to the node as a click. The outcome of a
 * click returns through the node's signals, either as commands that are put into the transform and
 * sent, or as an error text for a dialog. Both kinds of announcement are acted on only after a
 * claim, so that one announcement is not handled once per listening widget.
 */
#include "WRoomSelection.h"

#include "HNode.h"
#include "HRCGroupInfo.h"
#include "HRCRoom.h"
#include "MModel.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "UDialogs.h"
#include "XmlWriter.h"

#include <QMutexLocker>

WRoomSelection::WRoomSelection(QQuickItem* parent)
    : WPolygon(parent)
    , m_color(HRCGroupInfo::UnselectedColor)
{
}

bool WRoomSelection::write(XmlWriter* writer)
{
    // No "path" or "fieldcolor": a room jumps nowhere, and its fill follows the selection.
    if (!beginWrite(writer))
        return false;
    writer->writeValue(QLatin1String(KeySelectedOpacity), m_selectedOpacity);
    writer->writeValue(QLatin1String(KeyUnselectedOpacity), m_unselectedOpacity);
    writeShape(writer);
    return endWrite(writer);
}

bool WRoomSelection::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value))
        return true;
    // Caught before WPolygon::process, which would otherwise read them and could replace the fill
    // that setColor keeps.
    if (key == QLatin1String(KeyPath) || key == QLatin1String(KeyFieldColor))
        return true;
    if (key == QLatin1String(KeySelectedOpacity)) {
        m_selectedOpacity = value.toFloat();
        emit selectedOpacityChanged();
        return true;
    }
    if (key == QLatin1String(KeyUnselectedOpacity)) {
        m_unselectedOpacity = value.toFloat();
        emit unselectedOpacityChanged();
        return true;
    }
    return WPolygon::process(key, value);
}

void WRoomSelection::setState()
{
    if (HNode* node = getNode())
        setColor(node->getRoomColor(-1));
}

void WRoomSelection::setNode(HNode* node)
{
    WPolygon::setNode(node);
    if (!node)
        return;
    // Without this, binding the same node again would double each connection, and one sendMessage
    // would run onSendMessage twice.
    disconnectNodeSignalSlots();
    // Queued, so the slot runs later from this widget's event loop and not inside the node's emit.
    // The two connections without this flag run at once when the node emits on the widget's own
    // thread.
    m_connections[0] = connect(node, &HNode::queryResponseReady, this, &WRoomSelection::onQueryResponseReady,
                               Qt::QueuedConnection);
    m_connections[1] = connect(node, &HNode::updateRoomColor, this, &WRoomSelection::onUpdateRoomColor,
                               Qt::QueuedConnection);
    m_connections[2] = connect(node, &HNode::sendMessage, this, &WRoomSelection::onSendMessage);
    m_connections[3] = connect(node, &HNode::showErrorDialog, this, &WRoomSelection::onShowErrorDialog);
}

void WRoomSelection::disconnectNodeSignalSlots()
{
    // Before the first bind these are default-constructed connections, for which disconnect just
    // returns false.
    for (QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
}

void WRoomSelection::setSGColor(QColor colour, int index, bool)
{
    // Only the scene graph's render pass may touch its nodes; nothing in the application calls this.
    Q_UNUSED(colour)
    Q_UNUSED(index)
}

void WRoomSelection::setColor(const QString& colour, bool)
{
    if (colour == m_color)
        return;
    m_color = colour;
    // Must follow the assignment, because setIsSelected compares m_color.
    setIsSelected();
    QMutexLocker locked(&m_colorLock);
    setFieldColor(QColor(colour));
}

void WRoomSelection::setIsSelected()
{
    const bool selected = m_color != HRCGroupInfo::UnselectedColor;
    // Going from one combination's colour to another's keeps the room selected: the fill changes,
    // but no signal is emitted.
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    emit isSelectedChanged();
}

bool WRoomSelection::outputPressed(float x, float y)
{
    MModel* model = getModel();
    if (!model)
        return true;
    // No clicks while no processor is reachable: they would change what is shown and reach nobody.
    if (model->getInterfaceProperty("connectInd").toString().contains(QLatin1String("red")))
        return true;
    if (inbounds(x, y)) {
        if (HNode* node = getNode())
            node->processRoomControlClick();
    }
    return true;
}

void WRoomSelection::onQueryResponseReady() { setState(); }

void WRoomSelection::onUpdateRoomColor(const QString& colour, int) { setColor(colour); }

namespace {
// True when this widget is the one to act on the node's announcement (see HRCRoom::claimAnnouncement).
bool claim(HNode* node)
{
    // The cast gives null for a null node or one that is not an HRCRoom; there is nothing to claim
    // then, and the widget acts.
    auto* room = qobject_cast<HRCRoom*>(node);
    return !room || room->claimAnnouncement();
}
} // namespace

void WRoomSelection::onSendMessage(const QString& message, int)
{
    PProtocol* protocol = getProtocol();
    TTransform* transform = getTransform();
    // The claim stands last, so a widget that lacks a protocol or transform does not claim an
    // announcement it could not send.
    if (!protocol || !transform || message.isEmpty() || !claim(getNode()))
        return;
    // Each command of the click once, in order.
    QStringList commands;
    // For example, "a;b;a" goes out as "a;b". Empty parts are compared like the others, so "a;;b;"
    // becomes "a;;b".
    const QStringList parts = message.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        if (!commands.contains(part))
            commands.append(part);
    }
    transform->setData(commands.join(QLatin1Char(';')));
    protocol->send(transform);
}

void WRoomSelection::onShowErrorDialog(const QString& message, int)
{
    MModel* model = getModel();
    // Here too the claim is made only once the dialog can be shown.
    if (!model || !model->getUserInterface() || !claim(getNode()))
        return;
    UDialogs::warning(nullptr, tr("Room Combine Failure"), message);
}
