/*
 * Reads a control-panel file as a stream and builds from it the panels and controls, the chassis
 * its connections name and the blocks the controls are bound to. startElement creates objects and
 * opens a block, the state that says where the text and properties that follow belong; characters
 * gathers text, and flushText hands it on at the next tag through handleValue. endElement closes
 * the block. A connection must come before the controls that use it, unless the tree already holds
 * its chassis, since bindControl looks for the chassis at once.
 */
#include "XControlHandler.h"

#include "CCanvas.h"
#include "CComposite.h"
#include "CControl.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HNode.h"
#include "HRCGroup.h"
#include "MModel.h"
#include "MProject.h"

#include <QDebug>

namespace {
const char* const kGroupTitle = "Group";
const char* const kSelectorGroupType = "3";
} // namespace

XControlHandler::XControlHandler() = default;

XControlHandler::~XControlHandler() = default;

// --- names and texts ------------------------------------------------------------------------------------------

HNode* XControlHandler::findNode(HNode* root, const QString& category, const QString& text)
{
    if (!root)
        return nullptr;
    // Text made of the category, the separator and a number is a lookup by id; other text is taken
    // as a label. A number part that does not parse becomes id 0.
    const QStringList parts = text.split(QLatin1String(ChassisSeparator), Qt::KeepEmptyParts);
    if (parts.size() == 2 && parts.first() == category)
        return root->findNode(category, parts.at(1).toInt());
    return root->findNode(category, QLatin1String(HNode::FieldLabel), text);
}

QString XControlHandler::cleanText(const QString& text)
{
    // A text with a blank in it keeps every blank: labels such as " Mic 1 " are drawn as written.
    const QString simplified = text.simplified();
    // Without a blank, or with nothing but white space, simplified is the answer: "Mic", a line
    // break and "1" give "Mic 1".
    if (!text.contains(QLatin1Char(' ')) || simplified.isEmpty())
        return simplified;

    QString out;
    out.reserve(text.size());
    bool inRun = false; // inside a run of white space other than blanks
    for (const QChar c : text) {
        if (c.isSpace() && c != QLatin1Char(' ')) {
            inRun = true;
            continue;
        }
        // A run of tabs or line breaks becomes one blank only when text follows and something
        // precedes it, so leading and trailing runs vanish. "Mic 1", a line break, a tab and
        // "Left" give "Mic 1 Left".
        if (inRun && !out.isEmpty())
            out += QLatin1Char(' ');
        inRun = false;
        out += c;
    }
    return out;
}

// --- document ---------------------------------------------------------------------------------------------------

bool XControlHandler::startDocument()
{
    XmlHandler::startDocument();
    m_blockName.clear();
    m_propertyName.clear();
    m_pActiveControl = nullptr;
    m_chassis = nullptr;
    m_scene = m_rootPanel;
    // Controls and panels go straight into the root panel until a scene or panel opens, so a file
    // without scenes still has a place for them.
    m_container = m_scene;
    m_text.clear();
    m_chassisByConnection.clear();
    m_blocks.clear();
    return true;
}

void XControlHandler::openBlock(const char* name)
{
    // While a block is open its text is handled; flushText drops text outside one. The name has to
    // be the element's own, because endElement closes the block by comparing the two.
    m_bBlock = true;
    m_blockName = QLatin1String(name);
}

// --- elements -----------------------------------------------------------------------------------------------------

bool XControlHandler::startElement(const QString&, const QString& localName, const QString&,
                                   const QXmlAttributes& atts)
{
    // Pending text belongs to the element still on top of the section stack, so it must be handled
    // before pushSection puts the new one there.
    flushText();
    if (!pushSection(localName))
        return false;
    const QString parent = getSection(1);

    if (localName == QLatin1String(ElementControl)) {
        if (parent != QLatin1String(ElementControls))
            return true;
        const QString name = getAttribute(QStringLiteral("name"), atts);
        // A control left out by the filter opens no block and gets no object, so with no other
        // block open its values are dropped too.
        if ((!m_filter.isEmpty() && m_filter != name) || !m_container)
            return true;
        openBlock(ElementControl);
        auto* control = new CControl();
        m_pActiveControl = control;
        control->setModel(m_rootPanel ? m_rootPanel->getModel() : nullptr);
        control->setFunction(QLatin1String(CControl::SectionControl));
        control->setTitle(name);
        control->setType(getAttribute(QStringLiteral("type"), atts));
        if (m_sourceNode)
            control->setNode(m_sourceNode);
        m_container->addControl(control);
    } else if (localName == QLatin1String(ElementVersion)) {
        openBlock(ElementVersion);
    } else if (localName == QLatin1String(ElementScene)) {
        if (parent != QLatin1String(ElementScenes) || !m_rootPanel)
            return true;
        m_rootPanel->setType(QLatin1String(CControl::TypeScenes));
        auto* scene = new CComposite();
        scene->setModel(m_rootPanel->getModel());
        scene->setFunction(QLatin1String(CControl::SectionScene));
        scene->setTitle(getAttribute(QStringLiteral("name"), atts));
        m_rootPanel->addControl(scene);
        // Only the place for new panels moves here; m_container changes when a panel opens or
        // ends.
        m_scene = scene;
    } else if (localName == QLatin1String(ElementPanel)) {
        if (parent != QLatin1String(ElementPanels) || !m_scene)
            return true;
        auto* panel = new CComposite();
        panel->setModel(m_rootPanel ? m_rootPanel->getModel() : nullptr);
        panel->setFunction(QLatin1String(CControl::SectionPanel));
        panel->setTitle(getAttribute(QStringLiteral("name"), atts));
        panel->setPanelType(getAttribute(QStringLiteral("type"), atts));
        m_scene->addControl(panel);
        m_container = panel;
    } else if (localName == QLatin1String(ElementConnection)) {
        if (parent != QLatin1String(ElementConnections))
            return true;
        openBlock(ElementConnection);
        startConnection(getAttribute(QStringLiteral("name"), atts));
    } else if (localName == QLatin1String(ElementProject)) {
        openBlock(ElementProject);
    } else if (localName == QLatin1String(ElementCanvas)) {
        openBlock(ElementCanvas);
        if (m_canvas)
            m_canvas->setToDefault();
    } else if (localName == QLatin1String(ElementProperty)) {
        if (m_bBlock)
            m_propertyName = getAttribute(QStringLiteral("name"), atts);
    }
    return true;
}

void XControlHandler::startConnection(const QString& name)
{
    if (!m_rootNode)
        return;
    m_chassis = qobject_cast<HChassis*>(findNode(m_rootNode, QLatin1String(ChassisCategory), name));
    if (m_chassis)
        return;
    m_chassis = new HChassis();
    m_rootNode->addNode(m_chassis);
    m_chassis->setLabel(name);
    // A chassis named by its node id keeps that id, or the controls that name it the same way would never
    // find it again.
    const QStringList parts = name.split(QLatin1String(ChassisSeparator), Qt::KeepEmptyParts);
    bool ok = false;
    // Just the category, the separator and a number above 0 set an id. A plain name has one part,
    // leaves ok false and keeps id at 0.
    const int id = parts.size() == 2 && parts.first() == QLatin1String(ChassisCategory) ? parts.at(1).toInt(&ok) : 0;
    if (ok && id > 0)
        m_chassis->setNodeID(id);
}

bool XControlHandler::endElement(const QString&, const QString& localName, const QString&)
{
    // The text must be handled while its element is still on the stack, and the pop must precede
    // the rest, because endAttributeGroup reads the parent as section 0.
    flushText();
    popSection();

    if (localName == QLatin1String(ElementScene)) {
        m_scene = m_rootPanel;
    } else if (localName == QLatin1String(ElementPanel)) {
        m_container = m_scene;
    } else if (localName != m_blockName) {
        endAttributeGroup(localName);
    } else {
        // The block stays open over its child elements and ends only here.
        m_bBlock = false;
        m_blockName.clear();
        m_propertyName.clear();
        m_pActiveControl = nullptr;
        m_chassis = nullptr;
    }
    return true;
}

void XControlHandler::endAttributeGroup(const QString& name)
{
    if (getSection(0) != QLatin1String(ElementProperty))
        return;
    // Text values were passed on one by one; this tells the receiver that the element of that
    // name, directly inside the Property, has ended.
    if (m_propertyName == QLatin1String(PropertyWidget)) {
        if (m_pActiveControl)
            m_pActiveControl->terminateWidget(name);
    } else if (m_propertyName == QLatin1String(PropertyAttributes)) {
        if (m_blockName == QLatin1String(ElementControl)) {
            if (m_pActiveControl)
                m_pActiveControl->terminateAttributes(name);
        } else if (m_blockName == QLatin1String(ElementConnection)) {
            if (m_chassis)
                m_chassis->terminateAttributes(name);
        } else if (m_blockName == QLatin1String(ElementCanvas)) {
            if (m_canvas)
                m_canvas->terminateAttributes(name);
        }
    }
}

// --- text -----------------------------------------------------------------------------------------------------------

bool XControlHandler::characters(const QString& text)
{
    // The parser may deliver one text in several pieces, so they are joined here and cleaned only
    // at the next tag.
    m_text += text;
    return true;
}

void XControlHandler::flushText()
{
    if (m_text.isEmpty())
        return;
    const QString value = cleanText(m_text);
    m_text.clear();
    if (!m_bBlock || value.isEmpty())
        return;
    handleValue(value);
}

void XControlHandler::handleValue(const QString& value)
{
    // For text in a leaf inside a group, section 0 is the leaf and section 1 the group; for a leaf
    // directly in a Property, group is the Property element's name.
    QString leaf = getSection(0);
    QString group = getSection(1);

    if (m_propertyName == QLatin1String(PropertyWidget)) {
        if (m_pActiveControl)
            m_pActiveControl->processWidget(group, leaf, value);
        else
            qWarning().noquote() << "m_pActiveControl not defined while trying to processWidget( " << value << ")";
        return;
    }
    if (m_propertyName == QLatin1String(PropertyAttributes)) {
        if (m_blockName == QLatin1String(ElementControl)) {
            if (m_pActiveControl)
                m_pActiveControl->processAttributes(group, leaf, value);
            return;
        }
        if (m_blockName == QLatin1String(ElementConnection)) {
            if (m_chassis)
                m_chassis->processAttributes(leaf, value);
            return;
        }
        if (m_blockName == QLatin1String(ElementCanvas)) {
            if (m_canvas)
                m_canvas->processAttributes(leaf, value);
            return;
        }
        if (m_blockName == QLatin1String(ElementProject)) {
            if (m_project)
                m_project->processAttributes(group, leaf, value);
            return;
        }
    }
    if (m_blockName == QLatin1String(ElementVersion)) {
        MModel* model = m_rootPanel ? m_rootPanel->getModel() : nullptr;
        if (leaf == QLatin1String(LeafFileVersion) && model)
            model->setFileVersion(value);
        return;
    }
    // Whatever no branch above has taken arrives here, also from blocks other than a control; the
    // steps that touch a control test m_pActiveControl for that reason.
    handleControlLeaf(leaf, value);
}

void XControlHandler::handleControlLeaf(const QString& leaf, const QString& value)
{
    // The order in the file matters: the block label discards the id and category of the one
    // before, so these must follow it, and all of them must precede the connection, which binds
    // with what is known by then.
    if (leaf == QLatin1String(LeafBlock)) {
        m_blockLabel = value;
        m_nodeId = -1;
        m_nodeCategory.clear();
    }
    if (leaf == QLatin1String(LeafNodeId))
        m_nodeId = value.toInt();
    if (leaf == QLatin1String(LeafNodeCategory))
        m_nodeCategory = value;
    if (leaf == QLatin1String(LeafId) && m_pActiveControl)
        m_pActiveControl->setID(value.toUInt());
    if (leaf == QLatin1String(LeafConnection))
        bindControl(value);
}

HNode* XControlHandler::connectionChassis(const QString& connection)
{
    const auto known = m_chassisByConnection.constFind(connection);
    // The stored pointer turns null when its node is deleted, and the search then runs again.
    // Misses are not stored, so a chassis added later is still found.
    if (known != m_chassisByConnection.constEnd() && known.value())
        return known.value().data();
    HNode* chassis = findNode(m_rootNode, QLatin1String(ChassisCategory), connection);
    if (chassis)
        m_chassisByConnection.insert(connection, chassis);
    return chassis;
}

namespace {

// Records node and what lies below it in the order the device tree's findNode searches: a chassis is a
// match for its own category and id before its children, a room-combining group for its own category and
// id, and for its label after its rooms; another container only through its children, and any other node
// for itself.
template <typename Index>
void indexBelow(HNode* parent, Index& index)
{
    auto* composite = qobject_cast<HComposite*>(parent);
    for (int i = 0; composite && i < composite->getCount(); ++i) {
        HNode* node = composite->getNode(i);
        if (!node)
            continue;
        const bool container = qobject_cast<HComposite*>(node) != nullptr;
        const bool roomGroup = qobject_cast<HRCGroup*>(node) != nullptr;
        if (!container || roomGroup || qobject_cast<HChassis*>(node)) {
            const QPair<QString, int> id(node->getCategory(), node->getNodeID());
            // The first node met keeps the key: of two nodes with the same category and id the
            // earlier one answers, as in a search that stops at its first match.
            if (!index.byId.contains(id))
                index.byId.insert(id, node);
        }
        if (container)
            indexBelow(node, index);
        if ((!container || roomGroup) && !index.byLabel.contains(node->getLabel()))
            index.byLabel.insert(node->getLabel(), node);
    }
}

} // namespace

HNode* XControlHandler::chassisBlock(HNode* chassis, const QString& category, int id, const QString& label)
{
    auto known = m_blocks.find(chassis);
    // The tree below a chassis is walked once, at the first lookup; later controls on it cost a
    // lookup by key instead of a search.
    if (known == m_blocks.end()) {
        known = m_blocks.insert(chassis, BlockIndex());
        // The named node itself comes first where its own findNode looks at itself.
        const bool container = qobject_cast<HComposite*>(chassis) != nullptr;
        if (!container || qobject_cast<HChassis*>(chassis))
            known->byId.insert(QPair<QString, int>(chassis->getCategory(), chassis->getNodeID()), chassis);
        if (!container)
            known->byLabel.insert(chassis->getLabel(), chassis);
        indexBelow(chassis, *known);
    }
    if (category.isEmpty()) {
        const QPointer<HNode> found = known->byLabel.value(label);
        // A node that has gone or been renamed since is looked for the long way.
        if (found && found->getLabel() == label)
            return found.data();
        // A key the index never held means none, without a search. Blocks added after the index
        // was built therefore have to go through addToBlockIndex to be found.
        return known->byLabel.contains(label) ? chassis->findNode(QLatin1String(HNode::FieldLabel), label) : nullptr;
    }
    const QPair<QString, int> key(category, id);
    const QPointer<HNode> found = known->byId.value(key);
    // Id and category are compared again because the node may have changed since it was recorded;
    // the tree is searched only when they no longer fit.
    if (found && found->getCategory() == category && found->getNodeID() == id)
        return found.data();
    return known->byId.contains(key) ? chassis->findNode(category, id) : nullptr;
}

void XControlHandler::addToBlockIndex(HNode* chassis, HNode* block)
{
    auto known = m_blocks.find(chassis);
    if (known == m_blocks.end() || !block)
        return;
    if (!known->byLabel.contains(block->getLabel()))
        known->byLabel.insert(block->getLabel(), block);
    const QPair<QString, int> id(block->getCategory(), block->getNodeID());
    if (!known->byId.contains(id))
        known->byId.insert(id, block);
}

void XControlHandler::bindControl(const QString& connection)
{
    if (!m_pActiveControl || !m_rootNode)
        return;
    HNode* chassis = connectionChassis(connection);
    if (!chassis) {
        qWarning() << "Control" << m_pActiveControl->getTitle() << "names the connection" << connection
                   << "that the design does not have; it stays unbound";
        return;
    }
    HNode* block = nullptr;
    // Id and category come first and the label is the fallback: an id of 12 that the chassis lacks
    // leads to a lookup of the label, and only a miss there creates a block.
    if (m_nodeId > 0 && !m_nodeCategory.isEmpty())
        block = chassisBlock(chassis, m_nodeCategory, m_nodeId, QString());
    if (!block)
        block = chassisBlock(chassis, QString(), 0, m_blockLabel);
    if (!block) {
        block = new HBlock();
        block->setLabel(m_blockLabel);
        chassis->addNode(block);
        // The label must be set by now, as the index is keyed by it. With the block entered, a
        // second control falling back to the same label gets this block and not another new one.
        addToBlockIndex(chassis, block);
    }
    m_pActiveControl->setNode(block);
    if (block->getTitle() == QLatin1String(kGroupTitle) && block->getTypeNum() == QLatin1String(kSelectorGroupType))
        block->setLabel(m_blockLabel);
    block->setInPanel(true);
    block->completeNode();
}
