/*
 * Builds a control from the reader's leaves, ties its widgets to a device node and a value
 * transform, and takes them apart again. processWidget() and terminateWidget() fill the widget
 * list first; init() then links those widgets, obtains the transform, polls and shows the first
 * state. Later polls run through getState(), which lets the node's protocol receive into the
 * transform. Geometry, search and text calls loop over the widgets still alive. Two things reach
 * beyond a single control: the holder count per node, and the factory's list of controls whose
 * transform others may share. Both must be kept in step when a control is rebound, cleared or
 * destroyed.
 */
#include "CControl.h"

#include "HNode.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "TTransformFactory.h"
#include "WDelegate.h"
#include "WWidget.h"
#include "WWidgetFactory.h"
#include "XmlWriter.h"

#include <QDebug>
#include <QHash>

#include <utility>

namespace {

const char* const kDropSiteWidget = "dropsite";
const char* const kEnableDrop = "enableDrop";
const QChar kPathSeparator = QLatin1Char('\\');

// How many live controls are bound to each node. A node outside the device tree (no parent node) belongs to
// the controls bound to it; only the last of them may delete it, or two controls sharing one such node
// would delete it twice.
QHash<const HNode*, int>& nodeHolders()
{
    // Created on first use and shared by all controls. The nodes serve purely as keys here, so the
    // table itself keeps no node alive.
    static QHash<const HNode*, int> holders;
    return holders;
}

} // namespace

CControl::CControl()
    : m_ID(WDelegate::instance()->getNewID())
{
    m_attributes.setControl(this);
}

// Order matters here: the control leaves the sharing list first, then gives up its widgets' items,
// its transform reference and last its node.
CControl::~CControl()
{
    // A control destroyed without clearControls() must not stay in the list that later controls search for
    // a transform to share.
    TTransformFactory::forgetControl(this);
    releaseWidgets(ItemRelease::Later);

    // A count of 2 or more means another control still holds the transform, so just this reference
    // is dropped. At 1 or below this control is the last holder and the transform is deleted once
    // the event loop runs.
    if (m_transform) {
        if (m_transform->getReferenceCount() >= 2)
            m_transform->decrementReference();
        else
            m_transform->deleteLater();
    }
    m_transform = nullptr;

    // The pointer is fetched beforehand because releaseNode() clears m_node. The node is deleted
    // when two things hold: this was its last control, and it has no parent node.
    HNode* node = m_node.data();
    if (releaseNode() && node && !node->getParent())
        delete node;
    // The attribute record goes with the members; a transform still shared by another control then moves to
    // that control's record instead of keeping a pointer to this one.
}

// --- life cycle ---------------------------------------------------------------------------------------------

void CControl::init()
{
    const QList<WWidget*> widgets = liveWidgets();
    CControl* parent = getParent();

    // Links between the widgets of this control: a link below the peer base (0 included) names a widget here.
    for (WWidget* w : widgets) {
        // The link number picks the search. Link 3 is looked up among this control's own widgets;
        // 32770 is left to the peer loop below, which passes it to the parent with no base
        // subtracted; 32768 itself fits neither test. A widget with id 0 takes no link.
        const unsigned int target = w->getLink();
        if (w->getID() > 0 && target < PeerLinkBase) {
            WWidget* t = findWidget(target);
            if (t && t != w)
                w->setLink(t);
        }
    }

    if (parent) {
        // Peer links: a link above the base names a widget of a sibling control.
        for (WWidget* w : widgets) {
            const unsigned int target = w->getLink();
            if (w->getID() > 0 && target > PeerLinkBase) {
                WWidget* t = parent->findWidget(target);
                if (t && t != w)
                    w->setLink(t);
            }
        }
        // External links: a widget whose id is a control id takes that control (the drop site's child).
        for (WWidget* w : widgets) {
            if (w->getID() == 0)
                continue;
            if (CControl* child = parent->findControl(w->getID()))
                w->setChild(child);
        }
    }

    // The transform has to exist before the widgets are configured, since each widget receives it
    // just ahead of the attributes. It may still be null here, when the attributes name no
    // transform.
    loadTransform();
    for (WWidget* w : liveWidgets()) {
        w->setTransform(m_transform.data());
        w->configure(&m_attributes);
    }

    // Without a node the widgets get no protocol and showWidget() is not called, yet the poll and
    // the initial update below still run.
    if (HNode* node = getNode()) {
        for (WWidget* w : liveWidgets()) {
            w->setProtocol(node->getProtocol());
            w->showWidget();
        }
    }

    // Polled before initialUpdate(), so the request to the device goes out ahead of the first
    // display. The call is virtual and also honours the do-not-poll attribute.
    getState();

    for (WWidget* w : liveWidgets())
        w->initialUpdate();
}

// The node is marked as out of the panel but stays bound, so getNode() still answers afterwards;
// the destructor or setNode() gives it up.
void CControl::term()
{
    if (HNode* node = getNode())
        node->setInPanel(false);
    releaseWidgets(ItemRelease::Later);
}

void CControl::deleteWidgetItems() { releaseWidgets(ItemRelease::Now); }

// Emptying m_widgets up front makes a repeated call harmless: clearControls() followed by the
// destructor finds nothing left to release the second time. Signals are disconnected before the
// item goes, and a widget without an item is just disconnected.
void CControl::releaseWidgets(ItemRelease release)
{
    // Each widget is read through its guard when its turn comes: deleting the items before it runs their
    // destruction, which may have taken it along.
    const QList<QPointer<WWidget>> widgets = std::exchange(m_widgets, {});
    for (const QPointer<WWidget>& w : widgets) {
        if (!w)
            continue;
        w->disconnectNodeSignalSlots();
        QObject* item = w->getWidget();
        if (!item)
            continue;
        // Deferred, an item may be released from inside a handler of its own; until the event loop turns
        // again it keeps its memory and its place in the scene.
        if (release == ItemRelease::Now)
            delete item;
        else
            item->deleteLater();
    }
}

// Sections nest, so each one opened must be closed in reverse order: widgets and attributes are
// two Property sections inside the control's own section. The four node values are left out when
// no node is bound.
bool CControl::write(XmlWriter* writer)
{
    if (!writer)
        return false;
    writer->openSection(m_section, m_title, m_type);
    if (HNode* node = getNode()) {
        writer->writeValue(QStringLiteral("block"), node->getLabel());
        writer->writeValue(QStringLiteral("nodeID"), node->getNodeID());
        writer->writeValue(QStringLiteral("nodeCategory"), node->getCategory());
        writer->writeValue(QStringLiteral("connection"), node->getChassisNodeIDString());
    }
    writer->writeValue(QStringLiteral("id"), m_ID);
    const QString property = QStringLiteral("Property");
    writer->openSection(property, QStringLiteral("widget"));
    for (WWidget* widget : liveWidgets())
        widget->write(writer);
    writer->closeSection(property);
    writer->openSection(property, QStringLiteral("attributes"));
    m_attributes.write(writer);
    writer->closeSection(property);
    writer->closeSection(m_section);
    return true;
}

bool CControl::getState()
{
    // The attribute suppresses the device query but not the result: callers get true either way,
    // so the return value says nothing about whether a value was requested.
    if (m_attributes.getDoNotPoll())
        return true;
    loadControlState();
    return true;
}

bool CControl::loadControlState()
{
    HNode* node = getNode();
    TTransform* transform = getTransform();
    if (!transform || !node)
        return true;
    PProtocol* protocol = node->getProtocol();
    // The transform is asked whether it is time only when there is a protocol to query with; the
    // reply is received into the transform, not into the control.
    if (protocol && transform->isTimeToPoll())
        protocol->receive(transform);
    return true;
}

// --- geometry -------------------------------------------------------------------------------------------------

QRectF CControl::getBounds()
{
    // Starts as a null rectangle, which united() ignores, so the first widget's bounds are taken
    // as they are and the origin is not pulled in. Without widgets the result stays null.
    QRectF bounds;
    for (WWidget* w : liveWidgets())
        bounds = bounds.united(w->getWidgetBounds());
    return bounds;
}

void CControl::setVisible(bool visible)
{
    for (WWidget* w : liveWidgets())
        w->setVisible(visible);
}

void CControl::scaleControl(float factor, float, bool multiply)
{
    for (WWidget* w : liveWidgets())
        w->scale(factor, multiply);
}

void CControl::offsetControl(QPointF offset)
{
    // A control inside a drop site moves with the drop site's own layout, not with its panel.
    if (!m_dropSite)
        moveControl(offset);
}

// Moves the widgets unconditionally. offsetControl() is the variant that respects the drop site,
// so callers choose between the two by whether a docked control should move.
void CControl::moveControl(QPointF offset)
{
    for (WWidget* w : liveWidgets())
        w->offset(offset);
}

bool CControl::centerHorizontal(const QString& type, float width)
{
    if (m_type != type)
        return false;
    const QRectF b = getBounds();
    // Makes the left and right margins equal. With width 400 and bounds from 10 to 110 the shift
    // is (400 - 110 - 10) * 0.5 = 140, giving 150 to 250 and a margin of 150 on both sides.
    const qreal shift = (width - b.right() - b.left()) * 0.5;
    offsetControl(QPointF(shift, 0));
    // True means that the type matched. A control in a drop site answers true as well, although
    // offsetControl() leaves it in place.
    return true;
}

// --- links and searches --------------------------------------------------------------------------------------

void CControl::link(CControl::linkphase phase)
{
    if (m_transform)
        m_transform->link(int(phase));
}

// The first match in list order wins when two widgets carry the same id. Unlike the control
// search, id 0 is not refused here and finds a widget whose id is 0.
WWidget* CControl::findWidget(unsigned int id)
{
    for (WWidget* w : liveWidgets()) {
        if (w->getID() == id)
            return w;
    }
    return nullptr;
}

WWidget* CControl::findWidget(const QString& name)
{
    for (WWidget* w : liveWidgets()) {
        if (w->isWidget(name))
            return w;
    }
    return nullptr;
}

CControl* CControl::findControl(QString title)
{
    return m_title == title ? this : nullptr;
}

CControl* CControl::findControl(unsigned int id)
{
    // Id 0 means no control, so it matches nothing even if this control's own id has been set to
    // 0.
    if (id == 0)
        return nullptr;
    return m_ID == id ? this : nullptr;
}

bool CControl::findControl(CControl* control)
{
    return control == this;
}

HNode* CControl::getNode() const
{
    return m_node.data();
}

TTransform* CControl::getTransform() const
{
    return m_transform.data();
}

HNode* CControl::hostNode()
{
    return getNode();
}

TTransform* CControl::hostTransform()
{
    return getTransform();
}

TTransform* CControl::hostFindTransform(unsigned int controlId)
{
    if (controlId == 0)
        return nullptr;
    // The search starts at the root and so is not limited to this control's siblings. A control
    // that is found may still have no transform, so null has two possible causes.
    CControl* found = getRoot()->findControl(controlId);
    return found ? found->getTransform() : nullptr;
}

// --- children -------------------------------------------------------------------------------------------------

void CControl::addControl(CControl*) {}

void CControl::removeControl(CControl*, bool) {}

void CControl::clearControls()
{
    term();
    // Taken off the list so that controls loaded later do not pick up the transform of a cleared
    // one. The transform reference itself is kept until destruction.
    TTransformFactory::removeControlFromList(this);
}

bool CControl::validTitle(const QString& title, CControl*)
{
    CControl* parent = getParent();
    // The parent is handed this control rather than the argument, which is ignored. Without a
    // parent there is nobody to judge the title and the answer is false.
    return parent ? parent->validTitle(title, this) : false;
}

CControl* CControl::getActiveControl(const QString&)
{
    return nullptr;
}

bool CControl::setActiveControl(const QString&, const QString&)
{
    return false;
}

// Strips the leading segment when it names this control. For a control titled "Mix", the path
// "Mix\Gain" becomes "Gain" and "Mix" alone becomes empty; "Mixer\Gain" fails and is left
// untouched, because the whole segment is compared. The root matches ".." instead of its title.
bool CControl::consumePathSegment(QString& path) const
{
    const int idx = path.indexOf(kPathSeparator);
    if (idx < 0) {
        if (path != getPartialPath())
            return false;
        path.clear();
        return true;
    }
    if (path.left(idx) != getPartialPath())
        return false;
    path = path.mid(idx + 1);
    return true;
}

bool CControl::setActiveControl(QString& path)
{
    // A plain control ends the walk: it is the target and is shown.
    if (!consumePathSegment(path))
        return false;
    setVisible(true);
    return true;
}

int CControl::getActiveCount()
{
    return m_transform ? 1 : 0;
}

// --- templates ------------------------------------------------------------------------------------------------

CControl* CControl::loadControl(HNode*, HNode*, QString, QPointF) { return nullptr; }

CControl* CControl::readControl(HNode*, QByteArray&) { return nullptr; }

CControl* CControl::loadGraphic(QString, QPointF) { return nullptr; }

CControl* CControl::loadLink(CControl*, QPointF) { return nullptr; }

void CControl::buildModel(QStandardItem*, QTreeView*) {}

// --- texts ------------------------------------------------------------------------------------------------------

QString CControl::getToolTip()
{
    for (WWidget* w : liveWidgets()) {
        if (w->hasAttributes())
            return w->getPropertiesTitle();
    }
    return QString();
}

QString CControl::getPath(CControl* control)
{
    return control == this ? m_title : QString();
}

void CControl::trace()
{
    qDebug() << "control" << this << m_title << m_type;
    for (WWidget* w : liveWidgets())
        w->trace();
    qDebug() << "^^^^^^^^^^^^^^^^^^^^^^^";
}

void CControl::traceLinks()
{
    for (WWidget* w : liveWidgets())
        w->traceLinks();
}

// --- binding ----------------------------------------------------------------------------------------------------

void CControl::setNode(HNode* node)
{
    // Returning early keeps the holder count right: binding the same node again must not count
    // this control twice.
    if (node == m_node)
        return;
    // Only a control that is destroyed gives up an orphan node for good; rebinding leaves the old node to
    // whoever made it.
    releaseNode();
    bindNode(node);
}

void CControl::bindNode(HNode* node)
{
    m_node = node;
    if (!node)
        return;
    QHash<const HNode*, int>& holders = nodeHolders();
    // The first holder installs the cleanup. The node's destruction removes its entry whatever the
    // count is at that moment.
    if (!holders.contains(node)) {
        // The count must not outlive the node: a later node at the same address starts afresh.
        QObject::connect(node, &QObject::destroyed, node, [node] { nodeHolders().remove(node); });
    }
    // A missing entry starts at 0, so the first control bound brings the count to 1.
    ++holders[node];
}

bool CControl::releaseNode()
{
    HNode* node = m_node.data();
    m_node = nullptr;
    if (!node)
        return false;
    QHash<const HNode*, int>& holders = nodeHolders();
    // With two controls on a node the first release leaves 1 and answers false; the second leaves
    // 0, removes the entry and answers true. A node already destroyed never gets this far, since
    // its guarded pointer reads null.
    const int left = holders.value(node) - 1;
    if (left > 0) {
        holders[node] = left;
        return false;
    }
    holders.remove(node);
    return true;
}

void CControl::setModel(MModel* model)
{
    m_model = model;
}

// --- building ---------------------------------------------------------------------------------------------------

void CControl::setFunction(const QString& function)
{
    if (function == QLatin1String(SectionScene)) {
        m_type = QLatin1String(TypePanels);
        m_title = function;
    } else if (function == QLatin1String(SectionPanel)) {
        m_type = QLatin1String(TypeControls);
        m_title = function;
    }
    // The section is recorded for any function, while type and title change just for a scene or a
    // panel. A title read afterwards replaces the provisional one.
    m_section = function;
}

bool CControl::processWidget(QString& element, QString& key, const QString& value)
{
    // While a widget is under construction its leaves go straight to it and element is not looked
    // at, so terminateWidget() must run before the next widget element begins.
    if (m_currentWidget)
        return m_currentWidget->process(key, value);

    WWidgetFactory* factory = WDelegate::instance()->getFactory();
    if (!factory)
        return false;
    WWidget* w = factory->getWidget(element);
    // If the factory knows no such element this stays null, the leaf is refused, and the next leaf
    // asks the factory again.
    m_currentWidget = w;
    if (!w)
        return false;
    // Node and owning control are set before load(), and the leaf that triggered the creation is
    // processed last, so it is not lost.
    w->setNode(getNode());
    w->setParent(this);
    w->load(factory->getParent());
    w->setType(element);
    return w->process(key, value);
}

void CControl::terminateWidget(const QString& element)
{
    if (!m_currentWidget)
        return;
    m_currentWidget->setType(element);
    addWidget(m_currentWidget.data());
    // Cleared so that the next leaf creates a new widget. Until the append above, the widget was
    // not in the list and no search or loop of this control could reach it.
    m_currentWidget = nullptr;
}

bool CControl::processAttributes(QString& section, QString& key, const QString& value)
{
    return m_attributes.process(section, key, value);
}

void CControl::terminateAttributes(const QString& section)
{
    m_attributes.terminate(section);
}

void CControl::addWidget(WWidget* widget)
{
    if (widget)
        m_widgets.append(widget);
}

// --- accessors --------------------------------------------------------------------------------------------------

CControl* CControl::getRoot()
{
    CControl* c = this;
    while (CControl* p = c->getParent())
        c = p;
    return c;
}

QString CControl::getLabel() const
{
    HNode* node = getNode();
    return node ? node->getLabel() : QString();
}

QString CControl::getPartialPath() const
{
    return getParent() ? m_title : QStringLiteral("..");
}

// Answers a snapshot of bare pointers, skipping widgets that are gone. Code that may destroy
// widgets while looping needs the guarded pointers instead, as in releaseWidgets().
QList<WWidget*> CControl::liveWidgets() const
{
    QList<WWidget*> widgets;
    widgets.reserve(m_widgets.size());
    for (const QPointer<WWidget>& w : m_widgets) {
        if (w)
            widgets.append(w.data());
    }
    return widgets;
}

// --- transform --------------------------------------------------------------------------------------------------

void CControl::loadTransform()
{
    // Makes a second call, for instance from a repeated init(), keep the transform and not count a
    // further reference.
    if (m_transform)
        return;
    const QString name = m_attributes.getTransform();
    if (name.isEmpty())
        return;

    HNode* node = getNode();
    bool create = true;
    // With several earlier controls of the same parameter, the last one's transform is used. Each channel of
    // a multi-channel node is a parameter of its own, so its controls never share.
    if (!node || !node->getIsNodeWithMultipleChannels()) {
        if (CControl* creator = TTransformFactory::findCreator(node, m_title, m_type, this)) {
            m_transform = creator->getTransform();
            create = false;
        }
    }

    if (create)
        m_transform = TTransformFactory::getTransform(name);
    if (!m_transform)
        return;
    // Counted for a shared transform as well as a new one, which is what lets the destructor tell
    // whether another holder remains.
    m_transform->incrementReference();
    // A shared transform is pointed at the attributes and node of the control that loaded it last,
    // and is initialised again with them.
    m_transform->setAttributes(&m_attributes);
    m_transform->setNode(node);
    m_transform->init();
    // Only the control that made the transform is registered here; one that merely shares it adds
    // no entry.
    if (create)
        TTransformFactory::updateControlList(this);
}

void CControl::incrementTransformReferenceCount()
{
    if (!m_transform)
        return;
    m_transform->setTransformActive(true);
    m_transform->incrementReference();
}

void CControl::decrementTransformReferenceCount()
{
    if (!m_transform)
        return;
    m_transform->decrementReference();
    // At 0 the transform is switched off and no longer offered for sharing, but it is not deleted
    // here. m_transform stays set, so a later increment can activate it again, though that does
    // not put the control back on the list.
    if (m_transform->getReferenceCount() == 0) {
        TTransformFactory::removeControlFromList(this);
        m_transform->setTransformActive(false);
    }
}

// --- widgets ------------------------------------------------------------------------------------------------------

void CControl::setDropSiteVisible(bool enable)
{
    CControl* dropSite = getDropSite();
    if (!dropSite)
        return;
    // The flag is written as a property on the drop site's own widget, not on a widget of this
    // control. Nothing happens when the control is not in a drop site.
    if (WWidget* w = dropSite->findWidget(QString::fromLatin1(kDropSiteWidget)))
        w->setProperty(kEnableDrop, enable);
}

void CControl::setProperties()
{
    for (WWidget* w : liveWidgets()) {
        if (w->hasProperties()) {
            // Stops at the first widget that has properties; further ones are not given the
            // attributes.
            w->setProperties(&m_attributes);
            return;
        }
    }
}

bool CControl::enableProperties()
{
    for (WWidget* w : liveWidgets()) {
        if (w->hasProperties())
            return true;
    }
    return false;
}

void CControl::updateMinimumWidthAndHeight(int width, int height)
{
    // The minimum can only grow from its initial 15: asking for 10 keeps 15, asking for 40 makes
    // it 40, and a later 20 leaves 40.
    m_minimumWidth = qMax(m_minimumWidth, width);
    m_minimumHeight = qMax(m_minimumHeight, height);
}

void CControl::resize(QRectF rect)
{
    // Too small a size is raised with the top left corner fixed: with the initial minimum, 100 by
    // 8 becomes 100 by 15.
    if (rect.height() < m_minimumHeight)
        rect.setHeight(m_minimumHeight);
    if (rect.width() < m_minimumWidth)
        rect.setWidth(m_minimumWidth);
    // Measured once, before the loop, so that all widgets are resized against the same old bounds
    // even though the bounds change as the widgets do.
    const QRectF old = getBounds();
    for (WWidget* w : liveWidgets())
        w->resize(old, rect);
}

void CControl::autoResize(QRectF rect)
{
    for (WWidget* w : liveWidgets())
        w->autoResize(rect);
}

void CControl::reshape(QPointF point, int handle, bool keepRatio)
{
    for (WWidget* w : liveWidgets())
        w->reshape(point, handle, keepRatio);
}

QString CControl::getData(CControl::dataParam param)
{
    switch (param) {
    case dataTitle:
        return m_title;
    case dataLabel:
        return getLabel();
    case dataType:
        return m_type;
    case dataLeft:
        // Converting to int drops the fraction, so a left edge of 12.7 reads as "12". The other
        // three geometry values are cut the same way.
        return QString::number(int(getBounds().x()));
    case dataTop:
        return QString::number(int(getBounds().y()));
    case dataWidth:
        return QString::number(int(getBounds().width()));
    case dataHeight:
        return QString::number(int(getBounds().height()));
    }
    return QStringLiteral("-");
}

void CControl::setData(CControl::dataParam param, QString text)
{
    switch (param) {
    case dataTitle:
        // Passes the text to the widgets and leaves m_title alone, so paths and title searches
        // keep using the old title.
        for (WWidget* w : liveWidgets())
            w->setTitle(text);
        break;
    case dataLeft:
        // Turns the wanted position into a shift. Text "40" with a left edge of 12.7 moves by 40 -
        // 12 = 28 to 40.7, which getData() reads back as "40". Text that is not a number counts as
        // 0, and a control in a drop site does not move.
        offsetControl(QPointF(text.toInt() - int(getBounds().left()), 0));
        break;
    case dataTop:
        offsetControl(QPointF(0, text.toInt() - int(getBounds().top())));
        break;
    // Label, type, width and height can be read through getData() but are ignored here.
    default:
        break;
    }
}

void CControl::connectModelSignalSlots(MModel* model)
{
    for (WWidget* w : liveWidgets())
        w->connectModelSignalSlots(model);
}
