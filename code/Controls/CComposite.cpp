/*
 * Holds an ordered list of child controls, which may be composites themselves, and passes most
 * operations down to them. Files and XML snippets are parsed into that list; afterwards init runs
 * over the children and link resolves their references in two phases. The child count taken before
 * a load tells what the load added, which is how a failed file is undone and a new control is
 * found and placed. State polling walks the children one at a time on a single-shot timer, with
 * m_pollIndex remembering where it stopped. The list deletes its children, so a pointer to a child
 * is good only while the child is in it.
 */
#include "CComposite.h"

#include "CCanvas.h"
#include "HNode.h"
#include "MModel.h"
#include "WDelegate.h"
#include "WWidget.h"
#include "XControlHandler.h"
#include "XmlWriter.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItem>
#include <QTreeView>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include <cmath>
#include <utility>

namespace {

const char* const kBoundsWidget = "bounds";
const char* const kDropSiteWidget = "dropsite";
const char* const kLabelWidget = "label";
const char* const kPanelLinkWidget = "panellink";
const char* const kTitleControl = "Title";
const char* const kLabelType = "Label";
const char* const kDialerType = "Dialer";
const char* const kComboSelectorType = "ComboSelector";
const char* const kActiveRoomComboType = "ActiveRoomCombo";

// Indexed by the panel type, so the order must match the enumerators from panelNone to
// panelCustom.
const char* const kPanelTypeNames[] = {"", "complete", "template", "custom"};

const char* const kGraphicsFolder = ":/data/Graphics/";
const char* const kLinkTemplate = ":/data/Veltrane/Link.xml";

// Runs one parse of source into panel with a reader prepared by prepare; true when the document was well formed.
template <typename Prepare>
bool parseInto(QXmlInputSource& source, Prepare prepare)
{
    QXmlSimpleReader reader;
    // Reader and handler are new for every parse, so nothing set for one document carries over to
    // the next.
    XControlHandler handler;
    prepare(handler);
    return XmlHandler::parse(reader, &source, &handler);
}

} // namespace

CComposite::CComposite()
{
    setType(QStringLiteral("Composite"));
    m_pollingEnabled = true;
    m_getStateTimer.setInterval(PollStepMs);
    // Single shot, because each step starts the timer again only after its child has answered.
    m_getStateTimer.setSingleShot(true);
    connect(&m_getStateTimer, SIGNAL(timeout()), this, SLOT(onGetStateTimerTimeout()));
}

CComposite::~CComposite()
{
    m_getStateTimer.stop();
    clearControls();
}

// --- opening a file -------------------------------------------------------------------------------------------

bool CComposite::open(QString path, HNode* root, HNode* source, MModel* model)
{
    // Set on this composite alone and before the load, since loadControl fails without a model.
    // The setModel call after it also reaches the children the file has added.
    CControl::setModel(model);
    const bool ok = loadControl(root, source, path, QString());
    setModel(model);
    return ok;
}

bool CComposite::loadControl(HNode* root, HNode* source, QString path, QString filter)
{
    WDelegate::instance()->setPath(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Cannot open the control file" << path << ":" << file.errorString();
        return false;
    }
    MModel* model = getModel();
    if (!model)
        return false;

    // Children from this index on belong to this read; a failure removes exactly those.
    const int before = getCount();
    QXmlInputSource input(&file);
    const bool ok = parseInto(input, [&](XControlHandler& handler) {
        handler.setRootPanel(this);
        handler.setRootNode(root);
        handler.setSourceNode(source);
        if (source && source->getPhoneCount() > 0)
            source->replacePhoneName(filter, true);
        handler.setFilter(filter);
        handler.setProject(model->getProject());
        handler.setCanvas(model->getCanvas());
    });
    file.close();

    if (!ok) {
        // A half-read file must not be shown: what this read added goes again.
        qWarning() << "The control file" << path << "is not well formed; nothing of it is kept";
        removeControlsFrom(before);
        return false;
    }
    // init and link run over all children, including those from earlier loads. The forward phase
    // finishes for every child before the root phase starts.
    init();
    link(linkForward);
    link(linkRoot);
    return true;
}

CControl* CComposite::readControl(HNode* root, QByteArray& xml)
{
    const int n = getCount();
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    QXmlInputSource input(&buffer);
    const bool ok = parseInto(input, [&](XControlHandler& handler) {
        handler.setRootPanel(this);
        handler.setRootNode(root);
    });
    if (!ok)
        return nullptr;
    init();
    link(linkForward);
    link(linkRoot);
    // Gives the control only when the snippet added exactly one; with none or several there is no
    // single control to return.
    return getCount() == n + 1 ? getControl(n) : nullptr;
}

CControl* CComposite::loadControl(HNode* root, HNode* node, QString filter, QPointF position)
{
    if (!node || !root || !node->qualifyLoad(filter, getModel()))
        return nullptr;
    // The path is taken with the filter as it is before adjustFilter has run.
    const QString path = node->getPath(filter);
    node->adjustFilter(filter);
    const int before = getCount();
    // The QString as last argument picks the overload that reads a file; a QPointF would pick this
    // one again. Its result is not needed, because placeNewControl sees from the child count
    // whether something was added.
    loadControl(root, node, path, filter);
    return placeNewControl(before, position, node);
}

CControl* CComposite::loadGraphic(QString name, QPointF position)
{
    // Swaps the shown name for the template's: "Setup Button" becomes "SettingsButton" and leads
    // to ":/data/Graphics/SettingsButton.xml". The same name then serves as the filter.
    if (!findGraphic(name))
        return nullptr;
    const int before = getCount();
    loadControl(nullptr, nullptr, QLatin1String(kGraphicsFolder) + name + QStringLiteral(".xml"), name);
    return placeNewControl(before, position, nullptr);
}

CControl* CComposite::loadLink(CControl* target, QPointF position)
{
    const int before = getCount();
    loadControl(nullptr, nullptr, QString::fromLatin1(kLinkTemplate), QString());
    CControl* c = placeNewControl(before, position, nullptr);
    if (!c)
        return nullptr;
    // A template without this widget still gives a placed control, just one without a link.
    if (WWidget* w = c->findWidget(QString::fromLatin1(kPanelLinkWidget)))
        w->setLink(target);
    return c;
}

CControl* CComposite::placeNewControl(int before, QPointF position, HNode* node)
{
    // A template that added nothing places nothing: moving the panel's last control instead would report a
    // failed load as a placed control.
    if (getCount() <= before)
        return nullptr;
    CControl* c = getControl(getCount() - 1);
    if (!c)
        return nullptr;
    // Moves by the difference, so the top left corner lands on position: from (10, 20) to (100,
    // 50) the offset is (90, 30). When a template adds several controls, only the last one is
    // moved.
    c->offsetControl(position - c->getBounds().topLeft());
    if (node)
        c->setIndex(node->getIndex());
    return c;
}

bool CComposite::findGraphic(QString& name)
{
    static const struct
    {
        const char* display;
        const char* templateName;
    } graphics[] = {
        {"Label", "Label"},
        {"Image", "Image"},
        {"Frame", "Frame"},
        {"Region", "Region"},
        {"Setup Button", "SettingsButton"},
        {"Connection Indicator", "ConnectionIndicator"},
    };
    for (const auto& g : graphics) {
        // Compared with the translated display name, so name has to be in the language the program
        // runs in. It is changed only on a match.
        if (name == tr(g.display)) {
            name = QString::fromLatin1(g.templateName);
            return true;
        }
    }
    return false;
}

// --- children -----------------------------------------------------------------------------------------------------

CControl* CComposite::getControl(int i) const
{
    // Returns null outside the list, so an index of 0 may be asked for even when there are no
    // children.
    return i >= 0 && i < getCount() ? m_children.at(i) : nullptr;
}

int CComposite::controlIndex(CControl* control) const
{
    return int(m_children.indexOf(control));
}

bool CComposite::moveControl(CControl* control, int delta)
{
    const int i = controlIndex(control);
    if (i < 0 || i + delta < 0 || i + delta >= getCount())
        return false;
    // Swaps the two ends and does not shift what lies between: moving A by 2 in A, B, C gives C,
    // B, A. The moved control becomes the active one.
    m_children.swapItemsAt(i, i + delta);
    m_activeIndex = i + delta;
    return true;
}

void CComposite::addControl(CControl* control)
{
    if (!control)
        return;
    control->setParent(this);
    // Taken for as long as the control is a child; removeControl gives it back when the control
    // lives on.
    control->incrementTransformReferenceCount();
    m_children.append(control);
    control->setDropSiteVisible(false);
}

void CComposite::removeControl(CControl* control, bool destroy)
{
    const int i = controlIndex(control);
    if (i < 0)
        return;
    m_children.removeAt(i);
    m_activeIndex = 0;
    control->setDropSiteVisible(true);
    if (destroy) {
        // The children go at once, but the control itself only when the event loop runs again, so
        // it can be removed from within one of its own handlers.
        control->clearControls();
        control->deleteLater();
    } else {
        control->decrementTransformReferenceCount();
    }
}

void CComposite::clearControls()
{
    m_getStateTimer.stop();
    // The list is emptied before the first delete, so code that runs during the deletions finds no
    // children instead of dangling pointers.
    const QList<CControl*> children = std::exchange(m_children, {});
    m_activeIndex = 0;
    m_pollIndex = 0;
    for (CControl* c : children) {
        c->clearControls();
        delete c;
    }
}

void CComposite::removeControlsFrom(int first)
{
    while (getCount() > first) {
        // Taken off the list before it is deleted, from the back: with first 3 and 5 children,
        // index 4 goes, then 3.
        CControl* c = m_children.takeLast();
        c->clearControls();
        delete c;
    }
    // The active child is kept if it was there before the read.
    if (m_activeIndex >= getCount())
        m_activeIndex = 0;
    m_pollIndex = 0;
}

bool CComposite::validTitle(const QString& title, CControl* control)
{
    // Without a control the title is meant for this composite itself. Otherwise titles must be
    // unique among the direct children, and the control's own present title does not count as a
    // clash.
    if (!control)
        return CControl::validTitle(title, control);
    for (CControl* c : std::as_const(m_children)) {
        if (c != control && c->getTitle() == title)
            return false;
    }
    return true;
}

// --- life cycle -------------------------------------------------------------------------------------------------

void CComposite::init()
{
    // A nested composite (a scene's panels) builds its own index when its own init starts.
    auto index = std::make_unique<IdIndex>();
    // Lets the findWidget and findControl calls by ID that the children make during init use a
    // lookup instead of walking the whole tree. A widget created after this point is not in the
    // index and is not found by ID until init ends.
    indexIds(*index);
    m_idIndex = std::move(index);
    // Iterates over a copy, so an init that adds to or removes from m_children does not disturb
    // the loop.
    const QList<CControl*> children = m_children;
    for (CControl* c : children)
        c->init();
    // The index holds plain pointers that later removals would leave dangling, so it must not
    // outlive init.
    m_idIndex.reset();
}

void CComposite::indexIds(IdIndex& index) const
{
    for (CControl* c : m_children) {
        if (auto* composite = qobject_cast<CComposite*>(c)) {
            // Nested children go into the same index; the nested composite itself is not entered
            // as a control.
            composite->indexIds(index);
            continue;
        }
        // ID 0 means the control has none. The first control with an ID wins, the same one the
        // plain search in findControl would reach first.
        if (c->getID() != 0 && !index.controls.contains(c->getID()))
            index.controls.insert(c->getID(), c);
        for (const QPointer<WWidget>& w : c->getWidgets()) {
            if (w && !index.widgets.contains(w->getID()))
                index.widgets.insert(w->getID(), w.data());
        }
    }
}

void CComposite::term()
{
    for (CControl* c : std::as_const(m_children))
        c->term();
}

void CComposite::deleteWidgetItems()
{
    CControl::deleteWidgetItems();
    for (CControl* c : std::as_const(m_children))
        c->deleteWidgetItems();
}

bool CComposite::write(XmlWriter* writer)
{
    if (!writer)
        return false;
    const QString section = getSection();
    // The panel type is written only for a panel section.
    if (section == QLatin1String(SectionPanel))
        writer->openSection(section, getTitle(), getPanelType());
    else
        writer->openSection(section, getTitle());
    writer->openSection(getType());
    for (CControl* c : std::as_const(m_children)) {
        // Stops with both sections still open, so after false the output is incomplete and must
        // not be used.
        if (c && !c->write(writer))
            return false;
    }
    writer->closeSection(getType());
    writer->closeSection(section);
    return true;
}

bool CComposite::getState()
{
    if (!m_pollingEnabled)
        return true;
    // Starts over after a full round; any other index resumes at the child where polling halted.
    if (m_pollIndex <= 0 || m_pollIndex >= getCount())
        m_pollIndex = 0;
    // The first child is asked right away, without waiting for the timer. With 3 children, this
    // call polls child 0 and two timer steps poll 1 and 2; the index is then 3 and the next
    // getState begins at 0.
    onGetStateTimerTimeout();
    return true;
}

void CComposite::onGetStateTimerTimeout()
{
    if (m_pollIndex >= getCount()) {
        m_pollIndex = 0;
        return;
    }
    CControl* c = getControl(m_pollIndex);
    // A nested composite returns true as soon as its own round has started, so this round goes on
    // while the nested one is still polling.
    const bool ok = c && m_pollingEnabled ? c->getState() : false;
    if (!ok)
        return; // halted here; the next getState() resumes with this child
    ++m_pollIndex;
    if (m_pollIndex < getCount())
        m_getStateTimer.start();
}

// --- geometry ----------------------------------------------------------------------------------------------------

QRectF CComposite::getBounds()
{
    // The first widget of that name anywhere below sets the bounds alone, even if other children
    // reach beyond it.
    if (WWidget* w = findWidget(QString::fromLatin1(kBoundsWidget)))
        return w->getBounds();
    QRectF bounds;
    // united ignores a null rectangle, so the empty start value does not pull the origin into the
    // result.
    for (CControl* c : std::as_const(m_children))
        bounds = bounds.united(c->getBounds());
    return bounds;
}

QRectF CComposite::getControlBounds()
{
    QRectF bounds;
    QList<CControl*> selectors;
    for (CControl* c : std::as_const(m_children)) {
        const QString type = c->getType();
        // Controls that carry a bounds widget are left out, except the dialer, so that the result
        // covers the panel's content.
        if (c->findWidget(QString::fromLatin1(kBoundsWidget))
            && type.compare(QLatin1String(kDialerType), Qt::CaseInsensitive) != 0)
            continue;
        if (type.compare(QLatin1String(kComboSelectorType), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String(kActiveRoomComboType), Qt::CaseInsensitive) == 0) {
            selectors.append(c);
            continue;
        }
        bounds = bounds.united(c->getBounds());
    }
    // Drop-down selectors open below the panel: they may make it taller, never wider.
    for (CControl* c : std::as_const(selectors)) {
        const qreal x = bounds.x();
        const qreal width = bounds.width();
        bounds = bounds.united(c->getBounds());
        // setX moves only the left edge and so changes the width, which is why setWidth must come
        // second. With x 10 and width 200, a selector from 0 to 300 first gives x 0 and width 300;
        // setX makes that 10 and 290, setWidth 200. Selectors alone leave a width of 0.
        bounds.setX(x);
        bounds.setWidth(width);
    }
    return bounds;
}

void CComposite::setVisible(bool visible)
{
    for (CControl* c : std::as_const(m_children))
        c->setVisible(visible);
}

void CComposite::scaleControl(float factor, float size, bool multiply)
{
    // A panel works out its own factor from size and ignores the one passed in; other sections
    // hand the factor down.
    if (getSection() == QLatin1String(SectionPanel)) {
        scalePanel(size, multiply);
        return;
    }
    for (CControl* c : std::as_const(m_children))
        c->scaleControl(factor, size, multiply);
}

void CComposite::scalePanel(float size, bool multiply)
{
    const QRectF b = getBounds();
    float ratio = 0.0f;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        if (g.width() > 0)
            ratio = float(g.height()) / float(g.width());
    }
    // On a screen at least twice as high as wide the panel is fitted by width, otherwise by
    // height: 1080 by 2400 gives 2.22 and uses the width, 1920 by 1080 gives 0.56 and uses the
    // height. Without a screen the ratio stays 0, which means height.
    const float d = ratio >= 2.0f ? float(b.width()) : float(b.height());
    const float f = size / d;
    // Checked after the division, which for an extent of 0 yields infinity or NaN and not a crash.
    // An extent of 400 and a size of 800 give a factor of 2.
    if (!(d > 0.0f) || !std::isfinite(f)) {
        qWarning() << "Panel" << getTitle() << "has no extent to scale to" << size;
        return;
    }
    for (CControl* c : std::as_const(m_children))
        c->scaleControl(f, size, multiply);
}

void CComposite::offsetControl(QPointF offset)
{
    for (CControl* c : std::as_const(m_children))
        c->offsetControl(offset);
}

bool CComposite::centerHorizontal(const QString& type, float width)
{
    if (width <= 0)
        return false;
    // A custom panel is shifted as a whole, so its children keep their distances. This is the only
    // case that returns true, even if justifyPanel then has nothing to shift.
    if (m_panelType == panelCustom) {
        justifyPanel(width);
        return true;
    }
    if (CControl::centerHorizontal(type, width))
        return false;
    for (CControl* c : std::as_const(m_children))
        c->centerHorizontal(type, width);
    return false;
}

void CComposite::justifyPanel(float width)
{
    MModel* model = getModel();
    CCanvas* canvas = model ? model->getCanvas() : nullptr;
    if (!canvas || !canvas->getCentered())
        return;
    const QRectF r = getControlBounds();
    qreal shift = 0;
    // Makes the left and right margins equal: content from 20 to 220 in a width of 400 shifts by
    // (400 - 220 - 20) / 2 = 80 and then spans 100 to 300. Empty content is not shifted.
    if (r.width() > 0 && r.height() > 0)
        shift = (width - r.right() - r.left()) * 0.5;
    // Moves every child, including those getControlBounds left out of the measurement.
    offsetControl(QPointF(shift, 0));
}

// --- links and searches -------------------------------------------------------------------------------------------

void CComposite::link(CControl::linkphase phase)
{
    for (CControl* c : std::as_const(m_children))
        c->link(phase);
}

WWidget* CComposite::findWidget(unsigned int id)
{
    // During init the index alone answers: an ID missing from it gives null without a walk through
    // the children.
    if (m_idIndex)
        return m_idIndex->widgets.value(id);
    for (CControl* c : std::as_const(m_children)) {
        if (WWidget* w = c->findWidget(id))
            return w;
    }
    return nullptr;
}

WWidget* CComposite::findWidget(const QString& name)
{
    for (CControl* c : std::as_const(m_children)) {
        if (WWidget* w = c->findWidget(name))
            return w;
    }
    return nullptr;
}

CControl* CComposite::findControl(QString title)
{
    // Only the children are asked; a composite does not compare its own title here.
    for (CControl* c : std::as_const(m_children)) {
        if (CControl* found = c->findControl(title))
            return found;
    }
    return nullptr;
}

CControl* CComposite::findControl(unsigned int id)
{
    // ID 0 stands for a control without an ID, so it never matches.
    if (m_idIndex)
        return id == 0 ? nullptr : m_idIndex->controls.value(id);
    for (CControl* c : std::as_const(m_children)) {
        if (CControl* found = c->findControl(id))
            return found;
    }
    return nullptr;
}

bool CComposite::findControl(CControl* control)
{
    // Looks at direct children only, unlike the searches by title and by ID.
    return control && m_children.contains(control);
}

int CComposite::getActiveCount()
{
    int count = 0;
    for (CControl* c : std::as_const(m_children))
        count += c->getActiveCount();
    return count;
}

// --- active child ---------------------------------------------------------------------------------------------------

CControl* CComposite::getActiveControl(const QString& type)
{
    CControl* active = getControl(m_activeIndex);
    if (!active)
        return nullptr;
    // type names the level whose active child is wanted, not the type of the control returned.
    // Other levels pass the question down along their active children.
    if (getType() == type)
        return active;
    return active->getActiveControl(type);
}

bool CComposite::setActiveControl(const QString& type, const QString& title)
{
    if (getType() == type) {
        for (int i = 0; i < getCount(); ++i) {
            if (m_children.at(i)->getTitle() == title) {
                // Only the level that holds the title changes its index here; composites passed on
                // the way down keep theirs. If no direct child has the title, the search goes on
                // below.
                m_activeIndex = i;
                return true;
            }
        }
    }
    for (CControl* c : std::as_const(m_children)) {
        if (c->setActiveControl(type, title))
            return true;
    }
    return false;
}

bool CComposite::setActiveControl(QString& path)
{
    // Passing through a scene or a panel on the way down only makes it active: showing it would show every
    // panel of the scene. Only where the walk ends is shown.
    QString rest = path;
    if (!consumePathSegment(rest))
        return false;
    if (rest.isEmpty()) {
        path.clear();
        setVisible(true);
        return true;
    }
    for (int i = 0; i < getCount(); ++i) {
        // Each child tries its own copy: a child that takes its segment but finds nothing below must not hand
        // a shortened path to its later siblings.
        QString attempt = rest;
        if (m_children.at(i)->setActiveControl(attempt)) {
            // Set only once the child has succeeded, so a failed walk leaves the active children
            // as they were.
            m_activeIndex = i;
            path = attempt;
            return true;
        }
    }
    return false;
}

// --- texts ------------------------------------------------------------------------------------------------------------

QString CComposite::getToolTip()
{
    // Only a composite with a single child has a tip: type "Dialer" with the tip "Call" gives
    // "Dialer : Call", and an empty tip gives just "Dialer".
    if (getCount() != 1)
        return QString();
    CControl* child = m_children.first();
    const QString tip = child->getToolTip();
    return tip.isEmpty() ? child->getType() : child->getType() + QStringLiteral(" : ") + tip;
}

QString CComposite::getPath(CControl* control)
{
    if (control == this)
        return getTitle();
    for (CControl* c : std::as_const(m_children)) {
        const QString path = c->getPath(control);
        // An empty path means the control is not below this child, so a composite with an empty
        // title counts as not found. Each level on the way back puts its own part in front, as in
        // "Scene\Panel".
        if (!path.isEmpty())
            return getPartialPath() + QLatin1Char('\\') + path;
    }
    return QString();
}

void CComposite::trace()
{
    qDebug() << "-----------------------" << getPanelType();
    CControl::trace();
    for (CControl* c : std::as_const(m_children))
        c->trace();
}

void CComposite::setModel(MModel* model)
{
    CControl::setModel(model);
    for (CControl* c : std::as_const(m_children))
        c->setModel(model);
}

// --- panel ------------------------------------------------------------------------------------------------------------

QString CComposite::getPanelType() const
{
    // Keeps a value outside the enumerators from reading past the name table.
    if (m_panelType < panelNone || m_panelType > panelCustom)
        return QString();
    return QString::fromLatin1(kPanelTypeNames[m_panelType]);
}

void CComposite::setPanelType(const QString& type)
{
    if (getType() != QLatin1String(TypeControls))
        return;
    if (type.isEmpty()) {
        // Without a given type the content decides: a drop site makes a template, a single child a
        // custom panel, and anything else, even no children, a complete one. The children must
        // therefore be in place before this call.
        if (findWidget(QString::fromLatin1(kDropSiteWidget)))
            m_panelType = panelTemplate;
        else if (getCount() == 1)
            m_panelType = panelCustom;
        else
            m_panelType = panelComplete;
        return;
    }
    // An unknown type name matches nothing and leaves the panel type as it was.
    for (int t = panelComplete; t <= panelCustom; ++t) {
        if (type == QLatin1String(kPanelTypeNames[t])) {
            m_panelType = t;
            return;
        }
    }
}

QString CComposite::getPanelLabel()
{
    for (CControl* c : std::as_const(m_children)) {
        // The caption is the child titled "Title" of type "Label"; both must match exactly. One
        // without a label widget is passed over and the search goes on.
        if (c->getTitle() != QLatin1String(kTitleControl) || c->getType() != QLatin1String(kLabelType))
            continue;
        if (WWidget* w = c->findWidget(QString::fromLatin1(kLabelWidget)))
            return w->getText();
    }
    return QString();
}

void CComposite::setPanelLabel(const QString& text)
{
    // The panel's own title changes even when it has no caption control to update.
    setTitle(text);
    for (CControl* c : std::as_const(m_children)) {
        if (c->getTitle() != QLatin1String(kTitleControl) || c->getType() != QLatin1String(kLabelType))
            continue;
        if (WWidget* w = c->findWidget(QString::fromLatin1(kLabelWidget))) {
            w->setTitle(text);
            return;
        }
    }
}

QString CComposite::getIconPath() const
{
    if (getSection() == QLatin1String(SectionScene))
        return QStringLiteral(":/images/Collections.png");
    if (getSection() == QLatin1String(SectionPanel)) {
        switch (m_panelType) {
        case panelComplete:
            return QStringLiteral(":/images/CompletePanel.png");
        case panelTemplate:
            return QStringLiteral(":/images/TemplatePanel.png");
        case panelCustom:
            return QStringLiteral(":/images/CustomPanel.png");
        default:
            break;
        }
    }
    // An empty path makes a null icon, so buildModel shows such an item without a picture.
    return QString();
}

void CComposite::buildModel(QStandardItem* parent)
{
    // Adds the children directly under parent, with no item for this composite and no view to
    // expand.
    for (CControl* c : std::as_const(m_children))
        c->buildModel(parent, nullptr);
}

void CComposite::buildModel(QStandardItem* parent, QTreeView* view)
{
    if (!parent)
        return;
    const QString label = getPanelLabel();
    // The caption replaces the title before the item is made, so building the tree can rename the
    // panel.
    if (!label.isEmpty())
        setTitle(label);
    auto* item = new QStandardItem(getTitle());
    item->setIcon(QIcon(getIconPath()));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // A bare pointer that does not keep the composite alive: the item must not be used once the
    // composite is deleted.
    item->setData(QVariant::fromValue(static_cast<void*>(this)), Qt::UserRole + 1);
    parent->appendRow(item);
    for (CControl* c : std::as_const(m_children))
        c->buildModel(item, view);
    if (view)
        view->expand(item->index());
}
