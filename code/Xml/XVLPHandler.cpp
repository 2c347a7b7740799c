/*
 * Reads a design file into the device tree under a root node, fills the project record, and can
 * merge a changed design into a tree already loaded. One block is open at a time: a start tag
 * opens it and creates or looks up a node, the elements inside feed that node, and the matching
 * end tag completes it and attaches it to a chassis. Chassis must precede their nodes, since a
 * node goes to the active or the main chassis at the moment it ends. Assignments come after the
 * nodes because they look them up by id. On a reload, nodes are first marked unreferenced, those
 * met again are flagged, and the rest are removed. A failed parse takes the chassis it added out
 * of the tree again.
 */
#include "XVLPHandler.h"

#include "HChassis.h"
#include "HComposite.h"
#include "HNodeFactory.h"
#include "HParameterSetList.h"
#include "HRoot.h"
#include "MProject.h"
#include "UDialogs.h"
#include "USettings.h"

#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {

bool is(const QString& name, const char* element) { return name == QLatin1String(element); }

// Node categories the assignment section looks nodes up by.
constexpr const char* kGroupsCategory = "Groups";
constexpr const char* kRCGroupsCategory = "RCGroups";
constexpr const char* kParameterSetsCategory = "ParameterSets";
constexpr const char* kPanelListsCategory = "ParameterSetLists";

} // namespace

XVLPHandler::XVLPHandler() : m_factory(new HNodeFactory()) {}

XVLPHandler::~XVLPHandler()
{
    // A node whose end tag never came (the parse stopped inside it) was never attached.
    delete m_currentNode;
    delete m_factory;
    qDebug() << "XVLPHandler is destroyed.";
}

bool XVLPHandler::load(const QString& path, HComposite* root, MProject* project, bool reload)
{
    return read(path, root, project, reload, nullptr);
}

// Runs the same parse as load, but into a root and a project that live only for this call, so the
// open design is untouched. The report passed along is what makes the handler quiet.
bool XVLPHandler::check(const QString& path, QString* reason)
{
    HRoot root;
    MProject project;
    QString report;
    const bool read = XVLPHandler::read(path, &root, &project, false, &report);
    if (reason)
        *reason = report;
    return read;
}

// reason also selects the mode: with null, problems are shown in dialogs; otherwise no dialog
// opens, the first problem is returned as text, and the caller gets an empty text when nothing was
// reported.
bool XVLPHandler::read(const QString& path, HComposite* root, MProject* project, bool reload, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (reason)
            *reason = tr("The project file of this design cannot be read (%1).").arg(file.errorString());
        return false;
    }
    XVLPHandler handler;
    handler.m_quiet = reason != nullptr;
    handler.setReloadActive(reload);
    handler.setRawData(file.readAll());
    // readAll left the file at its end; without going back, the parser would find no input.
    file.seek(0);
    handler.setRoot(root);
    handler.setProject(project);

    QXmlInputSource source(&file);
    QXmlSimpleReader reader;
    const bool read = XmlHandler::parse(reader, &source, &handler);
    if (reason)
        *reason = handler.m_report;
    return read;
}

// ----------------------------------------------------------------------------------------------------------
// document

bool XVLPHandler::startDocument()
{
    m_bBlock = false;
    m_state = StateNone;
    m_sectionLevel = 0;
    m_refusal.clear();
    m_failure.clear();
    delete m_currentNode;
    m_currentNode = nullptr;
    // These pointers refer to nodes the reader does not own, so they are dropped without a delete,
    // unlike the open node above.
    m_assignmentTarget = nullptr;
    m_activeChassis = nullptr;
    m_mainChassis = nullptr;
    return true;
}

bool XVLPHandler::endDocument() { return true; }

// The values this reader uses all come from attributes, so text between tags is ignored.
bool XVLPHandler::characters(const QString&) { return true; }

bool XVLPHandler::processingInstruction(const QString&, const QString&) { return true; }

// Also reached when a callback returns false, since the parser reports such a stop as an error.
// The chassis added so far are taken out of the tree before the user is told.
bool XVLPHandler::fatalError(const QXmlParseException& exception)
{
    logFatalError(exception);
    discardParsedNodes();
    // A refused version has told the user already; the parser reports that stop as an error of its own.
    if (!m_versionRefused) {
        report(tr("Warning"), tr("The project file of this design cannot be read (%1).").arg(getFailure()));
    }
    return false;
}

void XVLPHandler::report(const QString& title, const QString& text)
{
    // As the control-panel file's refusals do: a blank line, then the file the user chose.
    const QString shown = m_chosenFile.isEmpty() ? text : text + QLatin1String("\n\n") + m_chosenFile;
    if (!m_quiet)
        UDialogs::warning(nullptr, title, shown);
    else if (m_report.isEmpty())
        m_report = shown;
}

// ----------------------------------------------------------------------------------------------------------
// start tags

bool XVLPHandler::startElement(const QString&, const QString& name, const QString&, const QXmlAttributes& atts)
{
    // Comes before everything else, the logic view check included: endElement pops for each end
    // tag, and the process methods below rely on getSection(1) being the parent of this element.
    if (!pushSection(name))
        return false;
    // A logic node's view repeats nodes of the design for drawing only; nothing inside it is read.
    if (m_inLogicView)
        return true;

    processProxySetting(name, atts);

    if (is(name, kLogicView) && m_currentNode && m_currentNode->getTitle() == QLatin1String("Logic")) {
        m_inLogicView = true;
        // The level already counts the view itself. If the view opens at level 5, its own end tag
        // brings the level to 4, which is what endElement compares; an element of the same name
        // deeper inside ends at a higher level and is passed over.
        m_logicViewLevel = m_sectionLevel;
        return true;
    }
    if (is(name, kProject) || is(name, kProjectInfo))
        return processProject(name, atts);
    // Starts the sweep of a reload: attaching sets NodeReferenced again on each node found in the
    // file, and what remains unmarked is removed when the assignments begin or the project ends.
    if (is(name, kNodes) && m_reload && m_root)
        m_root->markAllNodesUnreferenced(true);

    if (is(name, kNode)) {
        processNode(atts);
        return true;
    }
    if (is(name, kGroup)) {
        processGroup(atts);
        return true;
    }
    if (is(name, kRCGroup)) {
        processRCGroup(atts);
        return true;
    }
    if (is(name, kParameterSet)) {
        processParamSet(atts);
        return true;
    }
    if (is(name, kPanelList)) {
        processParamSetList(atts);
        return true;
    }

    // Must precede the assignments, so that their lookups by id do not find a node the new design
    // no longer has.
    if (is(name, kAssignment) && m_reload && m_root)
        m_root->removeUnreferencedNodes();
    // What is left has a meaning only inside an open block; with none open, the element is skipped
    // and the parse goes on.
    switch (m_state) {
    case StateNode:
        return parseNode(name, atts);
    case StateProjectInfo:
        return parseProject(name, atts);
    case StatePanelList:
        return parsePanelList(name, atts);
    default:
        return true;
    }
}

// Only remembers the settings; applyDesignSettings hands them to the nodes as they are attached.
void XVLPHandler::processProxySetting(const QString& name, const QXmlAttributes& atts)
{
    if (is(name, kRunProxyOnPc)) {
        const QString value = getAttribute("value", atts);
        qDebug() << "RunKVEXProxyOnPC attribute value: " << value;
        // Once a design asks for the proxy on this computer, later elements do not take it back.
        if (value == QLatin1String("PCProxyOnly"))
            m_pcProxy = true;
        qDebug() << "KVEX Use PC Proxy: " << m_pcProxy;
    } else if (is(name, kProxyIpOnPc)) {
        const QString value = getAttribute("value", atts);
        qDebug() << "Loading KVEXProxyIpOnPC attribute value: " << value;
        m_pcProxyIp = value;
        // A check builds nothing that would use the address, and a design only checked must not seed it.
        if (m_quiet)
            return;
        // An address stored on this computer wins over the design's; the first design read seeds it.
        auto store = USettings::proxyStore();
        // With an address already stored, that one is used and the store stays as it is. Otherwise
        // the design's address is written together with the flag, so the next design read takes
        // this branch.
        if (store->value("isKvexIpSet", false).toBool()) {
            m_pcProxyIp = store->value("kvexIp", value).toString();
            qDebug() << "PC Ip Setting already set. Using that value instead of VLD: " << m_pcProxyIp;
        } else {
            qDebug() << "PC Ip not yet set. Using VLD's value: " << value;
            store->setValue("kvexIp", value);
            store->setValue("isKvexIpSet", true);
        }
    }
}

bool XVLPHandler::processProject(const QString& name, const QXmlAttributes& atts)
{
    if (is(name, kProjectInfo)) {
        // The block name is set without the block flag: the record reads every element up to its end tag.
        m_state = StateProjectInfo;
        m_blockName = QLatin1String(kProjectInfo);
        return true;
    }
    const QString version = getAttribute("version", atts);
    bool number = false;
    const double value = version.toDouble(&number);
    // The text must be a plain number: "4.2.1" fails the conversion and is refused in the same way
    // as a version that is too low.
    if (!number || value < kMinimumVersion) {
        refuseVersion(version);
        discardParsedNodes();
        m_versionRefused = true;
        // Stops the parse. The parser then calls fatalError, where the flag set above suppresses a
        // second message and the repeated discard finds its list already empty.
        return false;
    }
    return true;
}

// Goes through report, so a check returns this text to its caller instead of opening a dialog.
void XVLPHandler::refuseVersion(const QString& version)
{
    const QString text = tr("Veltrane Remote builder cannot open this file. (version: ") + version
                         + tr(")\n\nVeltrane Designer files saved in a version earlier than Veltrane v4.2 can't be "
                              "opened. If your file is from an earlier version, please visit ")
                         + QLatin1String(kDesignerDownloadUrl)
                         + tr(" to download the latest version of Veltrane Designer.\n\nOnce you have installed the "
                              "latest version of Veltrane Designer, open the design file and re-save it. This will "
                              "update the file to the newest format which can then be opened in Veltrane Remote "
                              "builder. Also ensure that your system devices have been updated to the latest "
                              "firmware (System->Update Firmware). ");
    report(tr("Open Veltrane Designer File Error"), text);
}

void XVLPHandler::processNode(const QXmlAttributes& atts)
{
    // A Node counts only directly below the Nodes element; elsewhere it is skipped and opens no
    // block.
    if (!is(getSection(1), kNodes))
        return;
    // Node blocks do not nest; a Node met while another is open is not part of the design.
    if (m_currentNode) {
        qWarning() << "Node inside the node" << m_currentNode->getTitle() << "ignored.";
        return;
    }
    // Opened before the factory is asked, so a class it has no node for still has a block: its
    // properties are skipped for want of a current node, and its end tag closes the block as
    // usual.
    openBlock(StateNode, kNode);
    QString className = getAttribute("className", atts);
    className.remove(QLatin1String("Quorvan.Forgel.Nodes."));
    // Class names are reduced to their last part for the factory, for example "Devices.Sample" to
    // "Sample".
    className.remove(QLatin1String("Devices."));
    m_currentNode = m_factory->getNode(className, getAttribute("cardType", atts));
    if (!m_currentNode)
        return;
    // A checked design is not open: its amplifiers must not start their line when their node completes.
    if (auto* chassis = m_quiet ? qobject_cast<HChassis*>(m_currentNode) : nullptr)
        chassis->setCheckOnly(true);
    m_currentNode->setTypeNum(getAttribute("typeNumber", atts));
    m_currentNode->setPortIndex(getAttribute("portIndex", atts).toInt());
    m_currentNode->clearEmpty();
    bool valid = false;
    // A missing or unreadable pin index leaves the node's own value in place, whereas a port index
    // that is no number becomes 0.
    const int pin = getAttribute("pinIndex", atts).toInt(&valid);
    if (valid)
        m_currentNode->setPinIndex(pin);
}

// The same element has two uses, told apart by its parent: under the group definitions it creates
// a node, under the assignments it names an existing node that the following Assign elements are
// for.
void XVLPHandler::processGroup(const QXmlAttributes& atts)
{
    const QString parent = getSection(1);
    if (is(parent, kGroups)) {
        makeDefinition("Group", atts, StateNode);
    } else if (is(parent, kAssignment)) {
        openAssignment(kGroupsCategory, atts);
    }
}

void XVLPHandler::processRCGroup(const QXmlAttributes& atts)
{
    const QString parent = getSection(1);
    if (is(parent, kRCGroups)) {
        makeDefinition("RCGroup", atts, StateNode);
    } else if (is(parent, kAssignment)) {
        const QString id = getAttribute("id", atts);
        // Text that is no number converts to 0, so "abc", "0" and "-1" are all skipped.
        if (id.toInt() <= 0 || !m_root)
            return;
        // Done before the group is looked up and given its rooms. It needs the main chassis, so it
        // is left out when the design has named none.
        if (m_mainChassis)
            m_root->consolidateRCGroupInfo(m_mainChassis, id);
        if (HNode* group = m_root->findNode(QLatin1String(kRCGroupsCategory), QLatin1String(HNode::FieldId), id))
            group->addRCRooms(m_factory, m_reload);
    }
}

void XVLPHandler::processParamSet(const QXmlAttributes& atts)
{
    const QString parent = getSection(1);
    if (is(parent, kParameterSets)) {
        // Null also comes back when another node is still open, in which case makeDefinition has
        // already logged its own warning.
        if (!makeDefinition("ParameterSet", atts, StateNode))
            qWarning() << "XVLPHandler::processParamSet - Failed to create HParameterSet";
    } else if (is(parent, kAssignment)) {
        openAssignment(kParameterSetsCategory, atts);
    }
}

void XVLPHandler::processParamSetList(const QXmlAttributes& atts)
{
    const QString parent = getSection(1);
    if (is(parent, kPanelLists)) {
        makeDefinition("PanelList", atts, StatePanelList);
    } else if (is(parent, kAssignment)) {
        // The block is named after Assign, not after the list, so each Assign end tag matches it.
        // endElement keeps the block open while a list was found; with no list, the first Assign
        // end closes it and the remaining entries are ignored.
        openBlock(StatePanelList, kAssign);
        m_currentPanelList = qobject_cast<HParameterSetList*>(findAssigned(kPanelListsCategory, atts));
        if (m_currentPanelList)
            m_currentPanelList->clearEmpty();
    }
}

// Creates the node for a definition and leaves it open for its properties. typeName is both the
// factory's type and the block name, so it must equal the element's name, or the end tag would not
// complete the node. Returns null inside another node or when the factory has no such type.
HNode* XVLPHandler::makeDefinition(const char* typeName, const QXmlAttributes& atts, State state)
{
    if (m_currentNode) {
        qWarning() << typeName << "inside the node" << m_currentNode->getTitle() << "ignored.";
        return nullptr;
    }
    openBlock(state, typeName);
    m_currentNode = m_factory->getNode(QLatin1String(typeName), QString());
    if (!m_currentNode)
        return nullptr;
    m_currentNode->setID(getAttribute("id", atts));
    // Groups, parameter sets and panel lists read while an amplifier chassis is the active one belong to it.
    if (qstrcmp(typeName, "RCGroup") != 0 && activeChassisIsKvex())
        m_currentNode->setIsKvexComponent();
    return m_currentNode;
}

void XVLPHandler::openAssignment(const char* category, const QXmlAttributes& atts)
{
    // The block ends with the enclosing Assignment element, so consecutive entries each retarget it.
    openBlock(StateNode, kAssignment);
    // An unknown id sets the target to null, so its Assign entries are dropped instead of going to
    // the node of the previous entry.
    m_assignmentTarget = findAssigned(category, atts);
    if (m_assignmentTarget)
        m_assignmentTarget->clearEmpty();
}

HNode* XVLPHandler::findAssigned(const char* category, const QXmlAttributes& atts)
{
    if (!m_root)
        return nullptr;
    return m_root->findNode(QLatin1String(category), QLatin1String(HNode::FieldId), getAttribute("id", atts));
}

bool XVLPHandler::activeChassisIsKvex() const { return m_activeChassis && m_activeChassis->isKvexChassis(); }

// Replaces whatever block was open; there is no stack. The state decides how inner elements are
// read, and the block name is the end tag that finishes them.
void XVLPHandler::openBlock(State state, const char* blockName)
{
    m_bBlock = true;
    m_state = state;
    m_blockName = QLatin1String(blockName);
}

// The empty block name matches no element, so end tags outside a block complete nothing.
void XVLPHandler::closeBlock()
{
    m_bBlock = false;
    m_state = StateNone;
    m_blockName.clear();
}

// ----------------------------------------------------------------------------------------------------------
// inside blocks

bool XVLPHandler::parseNode(const QString& name, const QXmlAttributes& atts)
{
    if (is(name, kProperty)) {
        if (m_currentNode)
            m_currentNode->processProperty(atts);
    } else if (is(name, kAssign)) {
        if (m_assignmentTarget)
            m_assignmentTarget->processAssignment(atts, m_reload);
    }
    return true;
}

bool XVLPHandler::parseProject(const QString& name, const QXmlAttributes& atts)
{
    // Without a project record the elements are skipped; with one, a false result from it stops
    // the whole parse.
    return m_project ? m_project->processAttributes(name, atts) : true;
}

// Like parseNode, covers both uses of the element: properties while a list is being defined,
// parameter set ids while an existing list is being filled.
bool XVLPHandler::parsePanelList(const QString& name, const QXmlAttributes& atts)
{
    if (is(name, kProperty)) {
        if (m_currentNode)
            m_currentNode->processProperty(atts);
    } else if (is(name, kAssign)) {
        if (m_currentPanelList)
            m_currentPanelList->addParameterSet(getAttribute("targetID", atts));
    }
    return true;
}

// ----------------------------------------------------------------------------------------------------------
// end tags

bool XVLPHandler::endElement(const QString&, const QString& name, const QString&)
{
    // Popped even inside a logic view, to keep the level in step with startElement.
    popSection();
    if (m_inLogicView) {
        // Only the view's own end tag counts; the logic node then ends at its own end tag.
        if (is(name, kLogicView) && m_sectionLevel == m_logicViewLevel - 1)
            m_inLogicView = false;
        return true;
    }

    if (name != m_blockName) {
        if (is(name, kPanelList) && m_state == StatePanelList) {
            closeBlock();
            m_currentPanelList = nullptr;
        } else if (is(name, kProject) && m_reload && m_root) {
            // Covers a design without an assignment section, where the sweep in startElement never
            // ran.
            m_root->removeUnreferencedNodes();
        }
        return true;
    }

    if (m_currentNode) {
        HNode* node = m_currentNode;
        // Taken out of the member before the node is completed: from here it is either deleted or
        // passed to addActiveNode, and the destructor must not delete it a second time.
        m_currentNode = nullptr;
        if (!node->completeNode()) {
            // The nodes that follow a refused chassis belong to it and are dropped with it.
            if (node->isChassis())
                m_activeChassis = nullptr;
            delete node;
        } else {
            addActiveNode(node);
        }
    }
    // In a panel list's assignment entry every Assign ends like the block name; the PanelList end closes it.
    if (!(m_state == StatePanelList && is(name, kAssign) && m_currentPanelList))
        closeBlock();
    m_currentNode = nullptr;
    m_assignmentTarget = nullptr;
    return true;
}

// ----------------------------------------------------------------------------------------------------------
// attaching nodes
//
// No reference the reader keeps or hands out may point to a node it deletes: wherever a node is recorded
// (active and main chassis, the chassis list, the main chassis handed to other nodes, metered nodes), the
// node that stays in the tree is recorded - the twin on a reload merge - and a discarded node not at all.

void XVLPHandler::addActiveNode(HNode* node)
{
    auto* chassis = node->isChassis() ? qobject_cast<HChassis*>(node) : nullptr;
    if (chassis)
        addChassis(chassis);
    else
        attachToChassis(node);
}

void XVLPHandler::addChassis(HChassis* parsed)
{
    if (!m_root) {
        qWarning() << "Error in XVLPHandler::addActiveNode() - m_pRoot is null.";
        delete parsed;
        m_activeChassis = nullptr;
        return;
    }
    // Looked up only on a reload. The twin is the node already in the tree that stands for the
    // same chassis; it stays, and the parsed one only supplies its new values.
    HChassis* twin = m_reload ? qobject_cast<HChassis*>(parsed->isNodeAlreadyPresent(m_root)) : nullptr;
    HChassis* keep = twin ? twin : parsed;

    addMeteredNode(keep);
    m_activeChassis = keep;
    if (!m_chassisList.contains(keep))
        m_chassisList.append(keep);
    if (parsed->isMain()) {
        m_mainChassis = keep;
        qDebug() << "Main Chassis set: " << keep->getTitle();
        // Chassis read before the main one were attached without it, so it is handed to all listed
        // so far, this one included. Later chassis get it from applyDesignSettings.
        for (const QPointer<HChassis>& chassis : qAsConst(m_chassisList)) {
            if (chassis)
                chassis->setMainChassis(keep);
        }
    }
    applyDesignSettings(parsed);

    if (twin) {
        twin->updateFromReload(parsed);
        delete parsed;
        // Applied again after the merge, so that the settings of this read are the last values
        // written to the twin.
        applyDesignSettings(twin);
        twin->setFlag(HNode::NodeReferenced);
        twin->clearRCGroupInfo();
    } else {
        m_root->addNode(parsed);
        parsed->setFlag(HNode::NodeReferenced);
        // Only chassis new to the tree are listed here, because discardParsedNodes deletes what it
        // finds in the list. A twin was there before this read and must survive a failed one.
        m_addedChassis.append(parsed);
    }
}

void XVLPHandler::attachToChassis(HNode* parsed)
{
    // True before the first chassis and after a refused one, whose nodes must not end up on the
    // chassis before it.
    if (!m_activeChassis) {
        if (parsed->getTitle() == QLatin1String("Analog In") || parsed->getTitle() == QLatin1String("Amp Output"))
            qWarning() << "Metered HNode does not have an active chassis set.";
        qDebug() << "ActiveChassis is null. Deleting parsed node.";
        delete parsed;
        return;
    }
    // The node itself chooses between the main and the active chassis; the twin is then searched
    // for, and the node added, only under that choice.
    HNode* target = parsed->selectChassis(m_mainChassis, m_activeChassis);
    if (!target) {
        qWarning() << "Failed to select chassis to attach node.";
        delete parsed;
        return;
    }
    applyDesignSettings(parsed);

    HNode* twin = m_reload ? parsed->isNodeAlreadyPresent(target) : nullptr;
    HNode* keep = parsed;
    if (twin) {
        // Done for a twin only: a new node is appended by addNode, while the twin already has a
        // place in the list from the earlier read.
        target->reorderNodeList(twin);
        twin->updateFromReload(parsed);
        delete parsed;
        applyDesignSettings(twin);
        keep = twin;
    } else {
        target->addNode(parsed);
    }
    // Without the flag, the sweep of a reload would remove the node again. From here on only keep
    // may be used, as parsed may be gone.
    keep->setFlag(HNode::NodeReferenced);
    addMeteredNode(keep);
    target->gatherRCGroupInfo(keep);
}

void XVLPHandler::applyDesignSettings(HNode* node) const
{
    // Still null for nodes read before the main chassis; addChassis passes it to the listed
    // chassis once it is known.
    node->setMainChassis(m_mainChassis);
    node->setIsKvexUsePcProxy(m_pcProxy);
    node->setPcProxyIp(m_pcProxyIp);
}

void XVLPHandler::addMeteredNode(HNode* node)
{
    // Metered nodes are recognised by their title alone; others are left out silently.
    if (node->getTitle() != QLatin1String("Analog In") && node->getTitle() != QLatin1String("Amp Output"))
        return;
    if (!m_activeChassis) {
        qWarning() << "Metered HNode does not have an active chassis set.";
        return;
    }
    // The list is that of the active chassis, even when the node was attached to the main one. A
    // twin may be in it since the earlier read, hence the check for duplicates.
    QList<HNode*>* metered = m_activeChassis->getMeteredNodeList();
    if (!metered->contains(node))
        metered->append(node);
}

// Undoes what this parse added at chassis level. The pointers go first, as they may refer to nodes
// about to be deleted; a node still open is not touched here but left to the destructor.
void XVLPHandler::discardParsedNodes()
{
    m_activeChassis = nullptr;
    m_mainChassis = nullptr;
    m_assignmentTarget = nullptr;
    m_currentPanelList = nullptr;
    for (const QPointer<HChassis>& chassis : qAsConst(m_addedChassis)) {
        if (!chassis)
            continue;
        // Taken out of the root before the delete, so that the tree does not keep a pointer to a
        // chassis that is gone.
        if (m_root)
            m_root->remove(chassis);
        delete chassis.data();
    }
    m_addedChassis.clear();
    m_chassisList.clear();
}
