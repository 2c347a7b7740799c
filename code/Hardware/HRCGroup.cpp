/*
 * Acts as the go-between for a group's child room nodes and the chassis' shared HRCGroupInfo,
 * which holds the actual combinations. Loading builds the room nodes from that state and wires
 * them up with signals. From then on a poll answer goes down into the state and is announced to
 * the rooms, while a room click comes up, toggles the room in the selected combination and goes
 * back out as a colour and a command, or as an error. The state is reached through the parent, so
 * without a chassis above, the methods that need it do nothing or return defaults.
 */
#include "HRCGroup.h"

#include "HChassis.h"
#include "HNodeFactory.h"
#include "HRCGroupInfo.h"
#include "HRCRoom.h"
#include "RCCombo.h"
#include "RCGroup.h"

HRCGroup::HRCGroup()
{
    m_title = tr("RCGroup");
    m_typeNum = QStringLiteral("0");
    // Single shot lets isQueryActive turn false after one interval; a repeating timer would stay
    // active and hold off queries for good.
    m_queryActiveTimer.setSingleShot(true);
}

HRCGroup::~HRCGroup() = default;

// --- tree --------------------------------------------------------------------------------------------------------

void HRCGroup::updateFromReload(HNode*) {}

HNode* HRCGroup::findNode(QString category)
{
    // Only one of the two base searches runs: HNode's for the group's own category, HComposite's
    // for any other.
    return category == getCategory() ? HNode::findNode(category) : HComposite::findNode(category);
}

HNode* HRCGroup::findNode(int id)
{
    if (HNode* found = HNode::findNode(id))
        return found;
    return HComposite::findNode(id);
}

HNode* HRCGroup::findNode(const QString& category, int id)
{
    return category == getCategory() ? HNode::findNode(category, id) : HComposite::findNode(category, id);
}

HNode* HRCGroup::findNode(const QString& field, const QString& value)
{
    // HComposite's search comes first here, the reverse of the search by id, so its match wins
    // when both bases have one.
    if (HNode* found = HComposite::findNode(field, value))
        return found;
    return HNode::findNode(field, value);
}

HNode* HRCGroup::findNode(const QString& category, const QString& field, const QString& value)
{
    return category == getCategory() ? HNode::findNode(category, field, value)
                                     : HComposite::findNode(category, field, value);
}

void HRCGroup::markAllNodesUnreferenced(bool keepSelf) { HNode::markAllNodesUnreferenced(keepSelf); }

bool HRCGroup::collectNodeList(const QString& category, QList<HNode*>* list)
{
    HComposite::collectNodeList(category, list);
    HNode::collectNodeList(category, list);
    return !list->isEmpty();
}

bool HRCGroup::collectExpandedNodeList(const QString& category, QList<HNode*>* list)
{
    HComposite::collectExpandedNodeList(category, list);
    HNode::collectExpandedNodeList(category, list);
    return !list->isEmpty();
}

void HRCGroup::setProtocol(PProtocol* protocol)
{
    // Kept here as well, because addRCRooms hands it to the room nodes it makes.
    m_protocol = protocol;
    HComposite::setProtocol(protocol);
}

HNode* HRCGroup::selectChassis(HNode* mainChassis, HNode*) { return mainChassis; }

QString HRCGroup::getPlatform() { return QStringLiteral("Veltrane"); }

HNode* HRCGroup::isNodeAlreadyPresent(HNode* root)
{
    return findTwinByIdOrLabel(root);
}

QString HRCGroup::getCategory() { return tr("RCGroups"); }

void HRCGroup::setParent(HNode* parent)
{
    HNode::setParent(parent);
    if (parent)
        parent->setRCGroupName(m_index, m_label);
}

// --- rooms ---------------------------------------------------------------------------------------------------------

HNode* HRCGroup::isRoomAlreadyPresent(const QString& id, bool reload)
{
    // A first load looks at no child, so calling addRCRooms again with reload false makes a second
    // node per room.
    if (!reload)
        return nullptr;
    for (HNode* child : std::as_const(m_children)) {
        if (qobject_cast<HRCRoom*>(child) && child->getID() == id)
            return child;
    }
    return nullptr;
}

void HRCGroup::addRCRooms(HNodeFactory* factory, bool reload)
{
    clearEmpty();
    HRCGroupInfo* state = getRCGroupInfo();
    if (!state)
        return;
    const int group = m_ID.toInt();
    if (RCGroup* rcGroup = state->getRCGroup(group)) {
        // Room numbers must run without a gap: for rooms 1, 2 and 4 the loop ends at 3 and room 4
        // gets no node.
        for (int room = 1; rcGroup->hasRoom(room); ++room) {
            const QString label = QLatin1Char('[') + state->getRoomName(group, room) + QLatin1Char(']');
            if (HNode* present = isRoomAlreadyPresent(QString::number(room), reload)) {
                if (present->getLabel() != label)
                    present->setLabel(label);
                present->setNodeID(state->getRoomNodeID(group, room));
                present->setFlag(NodeReferenced);
                // A room node kept from before is already connected; running the connects below
                // again would deliver its signals twice.
                continue;
            }
            HNode* made = factory ? factory->getNode(QStringLiteral("RCRoom"), QString()) : nullptr;
            auto* roomNode = qobject_cast<HRCRoom*>(made);
            if (!roomNode) {
                // The node is still owned here until addNode, so one of another type is deleted;
                // deleting null does nothing.
                delete made;
                continue;
            }
            roomNode->setLabel(label);
            roomNode->setFlag(NodeReferenced);
            roomNode->clearEmpty();
            roomNode->setID(QString::number(room));
            roomNode->setRoomNumber(room);
            roomNode->setParent(this);
            roomNode->setProtocol(m_protocol);
            roomNode->setNodeID(state->getRoomNodeID(group, room));
            addNode(roomNode);

            QObject::connect(this, &HNode::queryResponseReady, roomNode, &HNode::queryResponseReady);
            QObject::connect(roomNode, &HNode::updateComboColorList, this, &HNode::updateComboColorList);
            QObject::connect(roomNode, &HRCRoom::roomControlClicked, this, &HRCGroup::onRoomControlClicked,
                             Qt::QueuedConnection);
            QObject::connect(this, &HNode::updateRoomColor, roomNode, &HRCRoom::onUpdateRoomColor,
                             Qt::QueuedConnection);
            QObject::connect(this, &HNode::sendMessage, roomNode, &HRCRoom::onSendMessage, Qt::QueuedConnection);
            QObject::connect(this, &HNode::showErrorDialog, roomNode, &HRCRoom::onShowErrorDialog,
                             Qt::QueuedConnection);
        }
    }
    // The rooms were made again: the processor's next answer is shown even when it is the last one.
    state->resetLastGrcResponse();
}

// --- combinations ----------------------------------------------------------------------------------------------------

HRCGroupInfo* HRCGroup::getRCGroupInfo() const
{
    // Looked up on each call, so a change of parent takes effect at once; the cast also yields
    // null for a null parent.
    auto* chassis = qobject_cast<HChassis*>(m_parent);
    return chassis ? chassis->getRCGroupInfo() : nullptr;
}

QString HRCGroup::getRoomColor(int room)
{
    HRCGroupInfo* state = getRCGroupInfo();
    return state ? state->getRoomColor(m_ID.toInt(), room) : QStringLiteral("lightblue");
}

QStringList& HRCGroup::getComboColorList()
{
    HRCGroupInfo* state = getRCGroupInfo();
    // With no state this is a reference to the shared EmptyStringList, which callers must leave
    // unchanged.
    return state ? state->getComboColorList(m_ID.toInt()) : EmptyStringList;
}

void HRCGroup::getCombinedRooms(int room, QList<QString>& rooms)
{
    if (HRCGroupInfo* state = getRCGroupInfo())
        state->getCombinedRooms(room, m_ID.toInt(), rooms);
}

void HRCGroup::onRoomControlClicked(int room)
{
    HRCGroupInfo* state = getRCGroupInfo();
    if (!state)
        return;
    QString colour;
    const QString result = state->toggleRoomInSelectedCombo(room, m_ID.toInt(), m_selectedCombo, colour);
    // A failure text loses its prefix and is shown as an error; no colour or command is sent then.
    if (result.startsWith(RCCombo::FailurePrefix)) {
        emit showErrorDialog(result.mid(RCCombo::FailurePrefix.size()), room);
        return;
    }
    emit updateRoomColor(colour, room);
    emit sendMessage(result, room);
}

// --- the poll ------------------------------------------------------------------------------------------------------

bool HRCGroup::isQueryActive() { return m_queryActiveTimer.isActive(); }

QString HRCGroup::getQueryMessage()
{
    startQueryActiveTimer();
    return QStringLiteral("GRC %1\r").arg(m_ID);
}

void HRCGroup::startQueryActiveTimer() { m_queryActiveTimer.start(QueryActiveMs); }

void HRCGroup::setQueryResponse(const QString& response)
{
    HRCGroupInfo* state = getRCGroupInfo();
    if (!state)
        return;
    // The signal follows the update, so that whoever reads the state on it sees the new
    // combinations; it is emitted for a repeated answer too, which the state ignores.
    state->setCombosFromGRCResponse(response);
    emit queryResponseReady();
}
