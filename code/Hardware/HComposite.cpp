/*
 * Implements the inner node of the device tree, which owns an ordered list of children and handles
 * a request by passing it down that list and combining the answers. Searches run depth first and
 * stop at the first hit, while the list getters clear the caller's list once and let the collect
 * methods append to it throughout the subtree. A node leaves the tree either through remove, which
 * hands it back to the caller, or through pruning, which parks an emptied composite in a detached
 * list at the root until the tree is cleared or destroyed. loadModel passes this composite to an
 * XML handler as the root for the design it reads.
 */
#include "HComposite.h"

#include "HChassis.h"
#include "MModel.h"
#include "XVLPHandler.h"

#include <QDebug>
#include <QFile>
#include <QXmlInputSource>
#include <QXmlSimpleReader>
#include <memory>
#include <utility>

HComposite::HComposite()
{
    m_isBGMSource = false;
}

HComposite::~HComposite()
{
    // Take the lists first: a child being destroyed must not find itself (or
    // a sibling already gone) through this composite.
    qDeleteAll(std::exchange(m_children, {}));
    // Detached nodes go after the children, because a child may still point at one of them while
    // it is being destroyed.
    deleteDetached();
}

// --- children -----------------------------------------------------------------

void HComposite::addNode(HNode* node)
{
    if (!node)
        return;
    if (m_children.contains(node)) {
        // Attaching a child twice would make the tree delete it twice.
        qWarning() << "Node" << node->getLabel() << "is already a child of" << m_label;
        return;
    }
    // From here on this composite owns the node and deletes it in its destructor. A node that
    // comes with a subtree passes the protocol on to its own children.
    node->setParent(this);
    node->setProtocol(m_protocol);
    m_children.append(node);
}

// Moves a child to the end of the list and keeps the others in order: A, B, C becomes B, C, A for
// A. A node that is not a child, or is already last, changes nothing.
void HComposite::reorderNodeList(HNode* node)
{
    const int i = m_children.indexOf(node);
    const int last = m_children.size() - 1;
    if (i >= 0 && i < last)
        m_children.move(i, last);
}

HNode* HComposite::getNode(int i)
{
    return (i >= 0 && i < m_children.size()) ? m_children.at(i) : nullptr;
}

// Takes a direct child out without deleting it, so ownership passes to the caller. Deeper
// descendants are not searched, and false means the node was not in this list.
bool HComposite::remove(HNode* node)
{
    const int i = m_children.indexOf(node);
    if (i < 0)
        return false;
    m_children.removeAt(i);
    // Out of the tree: it must not reach back into an ancestor that may go first.
    node->m_parent = nullptr;
    return true;
}

void HComposite::keepDetached(HNode* node)
{
    node->m_parent = nullptr;
    node->detach();
    // The root is looked up from this composite, since the node has just lost its parent. Keeping
    // the node at the top lets it outlive this composite, which may itself be pruned later in the
    // same pass.
    auto* top = qobject_cast<HComposite*>(getRoot());
    (top ? top : this)->m_detached.append(node);
}

void HComposite::deleteDetached()
{
    // The member list is emptied before the first delete, so a destructor that reaches this
    // composite finds no half-deleted entries.
    qDeleteAll(std::exchange(m_detached, {}));
}

// --- searches and lists ------------------------------------------------------------

HNode* HComposite::findNode(QString category)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            if (HNode* found = child->findNode(category))
                return found;
    }
    return nullptr;
}

HNode* HComposite::findNode(int id)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            if (HNode* found = child->findNode(id))
                return found;
    }
    return nullptr;
}

HNode* HComposite::findNode(const QString& category, int id)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            if (HNode* found = child->findNode(category, id))
                return found;
    }
    return nullptr;
}

HNode* HComposite::findNode(const QString& field, const QString& value)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            if (HNode* found = child->findNode(field, value))
                return found;
    }
    return nullptr;
}

HNode* HComposite::findNode(const QString& category, const QString& field, const QString& value)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            if (HNode* found = child->findNode(category, field, value))
                return found;
    }
    return nullptr;
}

bool HComposite::getNodeList(QString category, QList<HNode*>* list)
{
    if (!list)
        return false;
    // Cleared only in this outer call. The recursion goes through collectNodeList, because calling
    // getNodeList on each child would wipe what its siblings had found.
    list->clear();
    collectNodeList(category, list);
    return !list->isEmpty();
}

bool HComposite::collectNodeList(const QString& category, QList<HNode*>* list)
{
    // The list may already hold nodes from earlier siblings, so the result compares sizes: true
    // means this subtree added something, not that the list is filled.
    const qsizetype before = list->size();
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->collectNodeList(category, list);
    }
    return list->size() > before;
}

bool HComposite::getExpandedNodeList(QString category, QList<HNode*>* list)
{
    if (!list)
        return false;
    list->clear();
    collectExpandedNodeList(category, list);
    return !list->isEmpty();
}

bool HComposite::collectExpandedNodeList(const QString& category, QList<HNode*>* list)
{
    const qsizetype before = list->size();
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->collectExpandedNodeList(category, list);
    }
    return list->size() > before;
}

bool HComposite::getNodeListForHealthDashBoard(QList<HNode*>* list)
{
    if (!list)
        return false;
    list->clear();
    collectHealthDashboardNodes(list);
    return !list->isEmpty();
}

bool HComposite::collectHealthDashboardNodes(QList<HNode*>* list)
{
    const qsizetype before = list->size();
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->collectHealthDashboardNodes(list);
    }
    return list->size() > before;
}

void HComposite::sortNodeList(QList<HNode*>* list)
{
    if (!list)
        return;
    // Stable insertion sort by list order.
    for (qsizetype i = 1; i < list->size(); ++i) {
        HNode* node = list->at(i);
        // A null entry counts as order -1, so it moves ahead of nodes with order 0 or higher.
        const int order = node ? node->getListOrder() : -1;
        qsizetype j = i;
        while (j > 0) {
            // Larger entries shift one place right until the gap fits the node: orders 3, 1, 2
            // become 1, 3, 2 and then 1, 2, 3. Stopping on equal orders keeps the sort stable, and
            // a null on the left also ends the shift.
            HNode* left = list->at(j - 1);
            if (!left || left->getListOrder() <= order)
                break;
            (*list)[j] = left;
            --j;
        }
        (*list)[j] = node;
    }
}

// --- pruning -------------------------------------------------------------------------

bool HComposite::removeEmptyNodes()
{
    int i = 0;
    while (i < m_children.size()) {
        HNode* child = getNode(i);
        if (!child) {
            ++i;
            continue;
        }
        // Decided before the child is asked: a dashboard chassis stays even when empty.
        auto* chassis = child->isChassis() ? qobject_cast<HChassis*>(child) : nullptr;
        const bool keep = chassis && chassis->isNodeForHealthDashboard();
        // Must be worked out before the next call, since a leaf that answers true no longer exists
        // afterwards.
        const bool composite = qobject_cast<HComposite*>(child) != nullptr;
        // The child is asked first, even when it is to be kept, so a dashboard chassis still loses
        // its empty descendants. As children are pruned before their parent answers, a whole
        // branch of empty groups collapses in one call.
        if (child->removeEmptyNodes() && !keep) {
            m_children.removeAt(i);
            // A leaf has deleted itself. A composite (all its children gone) is
            // kept alive until the tree is cleared: other nodes may still point at it.
            if (composite)
                keepDetached(child);
            continue;
        }
        ++i;
    }
    return m_children.isEmpty();
}

void HComposite::releaseInPanel()
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->releaseInPanel();
    }
    HNode::releaseInPanel();
}

bool HComposite::removeInPanel(bool inPanel)
{
    int i = 0;
    while (i < m_children.size()) {
        HNode* child = getNode(i);
        if (child && child->removeInPanel(inPanel)) {
            // The index stays put after a removal, because the next child has moved into this
            // place.
            m_children.removeAt(i);
            continue;
        }
        ++i;
    }
    return HNode::removeInPanel(inPanel);
}

// A composite counts as used by a panel as soon as one descendant is; its own state is not
// consulted.
bool HComposite::getInPanel()
{
    for (int i = 0; i < m_children.size(); ++i) {
        HNode* child = getNode(i);
        if (child && child->getInPanel())
            return true;
    }
    return false;
}

bool HComposite::clear()
{
    int i = 0;
    while (i < m_children.size()) {
        HNode* child = getNode(i);
        if (child && child->clear()) {
            m_children.removeAt(i);
            continue;
        }
        ++i;
    }
    // Waits until the children have been cleared, since they may still refer to detached nodes.
    deleteDetached();
    // The root ends here with false and skips the HNode step, so it remains as an empty tree.
    // Other composites return the HNode result, by which their parent decides whether to drop them
    // from its list.
    if (!m_parent)
        return false;
    return HNode::clear();
}

// keepSelf protects only the node the call starts from; everything below it loses the flag.
void HComposite::markAllNodesUnreferenced(bool keepSelf)
{
    if (!keepSelf)
        clrFlag(NodeReferenced);
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->markAllNodesUnreferenced(false);
    }
}

void HComposite::removeUnreferencedNodes()
{
}

// --- passed down ---------------------------------------------------------------------

void HComposite::setProtocol(PProtocol* protocol)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->setProtocol(protocol);
    }
}

void HComposite::connect(MModel* model)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->connect(model);
    }
}

void HComposite::resetConnectionFlag()
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->resetConnectionFlag();
    }
}

void HComposite::trace()
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->trace();
    }
}

// The written list is shared by the whole walk, so a node can see what earlier ones have recorded.
// Results of the children are ignored: one that writes nothing does not stop its siblings.
bool HComposite::write(XmlWriter* writer, QList<QString>& written)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (HNode* child = getNode(i))
            child->write(writer, written);
    }
    return true;
}

void HComposite::consolidateRCGroupInfo(HChassis* target, QString groupNumber)
{
    for (int i = 0; i < m_children.size(); ++i) {
        HNode* child = getNode(i);
        // The target is passed over together with its subtree, so it is never asked to consolidate
        // into itself.
        if (child && child != static_cast<HNode*>(target))
            child->consolidateRCGroupInfo(target, groupNumber);
    }
}

QString HComposite::getCategory()
{
    return QStringLiteral("Composite");
}

void HComposite::buildModel(QStandardItemModel* model)
{
    if (!model) {
        qDebug() << "HComposite::buildModel - null pModel provided as arg";
        return;
    }
    // Set on the composite even if every child below is then skipped.
    setFlag(NodeInModel);
    for (int i = 0; i < m_children.size(); ++i) {
        HNode* child = getNode(i);
        if (!child) {
            qDebug() << "HComposite::buildModel - got null node";
            continue;
        }
        // Loudspeaker arrays have no templates to offer.
        if (child->getPlatform() == QLatin1String("VRA60"))
            continue;
        if (!child->getIsKvexComponent()) {
            child->buildModel(model);
            continue;
        }
        qDebug() << "FOUND: Node is for KVEX Component " << child->getLabel();
        HNode* parent = child->getParent();
        const QString parentTitle = parent ? parent->getTitle() : QString();
        // An amplifier's controls are offered only where a processor drives it.
        if (parent && parent->getPlatform() == QLatin1String("QDX")) {
            qDebug() << "FOUND: Node parent is QDX: " << parentTitle;
            child->buildModel(model);
        } else {
            qDebug() << "Node parent is not QDX: " << parentTitle;
            qDebug() << "KVEX Device found in component " + child->getLabel() + " with no DSP. Skipping add to palette.";
        }
    }
}

// --- reading a project file -------------------------------------------------------------

bool HComposite::loadModel(QString path, MModel* model, const QString& chosenFile)
{
    if (!model)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    QXmlSimpleReader reader;
    auto source = std::make_unique<QXmlInputSource>(&file);
    auto handler = std::make_unique<XVLPHandler>();
    // A design read while another one is open is a reload: nodes found again are merged.
    handler->setReloadActive(!model->getModelPath().isEmpty());
    handler->setRawData(file.readAll());
    // readAll leaves the file at its end, and the parser reads the same file through source, so
    // without going back it would find no text.
    file.seek(0);
    handler->setRoot(this);
    handler->setProject(model->getProject());
    handler->setChosenFile(chosenFile);
    const bool parsed = XmlHandler::parse(reader, source.get(), handler.get());
    file.close();
    return parsed;
}
