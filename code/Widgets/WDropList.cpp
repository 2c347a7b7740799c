/*
 * Fills a drop-down list from one of several sources, shows it in a QML pop-up and exchanges the
 * chosen entry with a device as a number. Two parallel lists carry the state, the texts shown and
 * the values sent, and an entry counts only where both have one. process() picks the loader by
 * key, popupList() hands the texts to the pop-up, and its click runs through listSelect() to
 * outputCurrentIndex(), which sends the value. Replies come back the other way in setState(),
 * which turns a value into a row with sending switched off.
 */
#include "WDropList.h"

#include "CAttributes.h"
#include "HGroup.h"
#include "HNode.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "VModeManager.h"
#include "WDelegate.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTextStream>

namespace {
// Query indexes of a parameter-set list's polls.
constexpr int ParameterSetQueryIndex1 = 2;
constexpr int ParameterSetQueryIndex2 = 0;
// Alignment flags of a QML Text.
constexpr int AlignLeft = Qt::AlignLeft;
constexpr int AlignRight = Qt::AlignRight;
constexpr int AlignHCenter = Qt::AlignHCenter;

// Sections of a comma-separated text up to the first empty one.
QStringList sectionsOf(const QString& text)
{
    QStringList sections;
    // "A,B,,C" yields A and B only. An empty text splits into one empty section, so it yields an
    // empty list.
    for (const QString& section : text.split(QLatin1Char(','))) {
        if (section.isEmpty())
            break;
        sections.append(section);
    }
    return sections;
}

// Consecutive values for a list that brings none of its own: first 1 and count 3 give 1, 2, 3.
QList<int> countedFrom(int first, qsizetype count)
{
    QList<int> values;
    for (qsizetype i = 0; i < count; ++i)
        values.append(first + int(i));
    return values;
}

// True when path lies inside folder; both are canonical (links resolved).
bool isInside(const QString& path, const QString& folder)
{
    // The closing slash keeps a sibling folder out: without it "/a/panels/x" would pass as lying
    // inside "/a/panel".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}
} // namespace

WDropList::WDropList(QQuickItem* parent)
    : WWidget(parent)
{
}

// --- binding ---------------------------------------------------------------------------------------------------

bool WDropList::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    // The shared handlers come first, so a key one of them accepts never reaches the list's own
    // keys below.
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String(KeyMsg))
        loadDropList(value);
    else if (key == QLatin1String(KeyFile))
        loadDropFile(value);
    else if (key == QLatin1String(KeyNode)) {
        // This one value takes texts and indexes from the node itself; any other value lists the
        // node's siblings.
        if (value == QLatin1String(ItemAndIndexes))
            loadItemAndIndexList();
        else
            loadDropNode();
    } else if (key == QLatin1String(KeyGroup))
        loadDropGroup();
    else if (key == QLatin1String(KeyItem))
        loadItemList();
    else if (key == QLatin1String(KeyIndex))
        loadIndexList(value);
    else if (key == QLatin1String(KeySourceList))
        loadSourceList();
    else if (key == QLatin1String(KeyHasBorder))
        setProperty("hasBorder", value.toInt() != 0);
    else if (key == QLatin1String(KeyAlign))
        setAlign(value);
    else if (key == QLatin1String(KeyQueryIndex))
        m_queryIndex = value.toInt();
    else
        return false;
    return true;
}

void WDropList::configure(CAttributes* attributes)
{
    // Depends on the query index that process() stores, so that key has to be handled before this
    // runs. At 0 or below the transform's query indexes stay untouched.
    TTransform* transform = getTransform();
    if (attributes && transform && m_queryIndex >= 1)
        transform->initializeQueryIndexes(ParameterSetQueryIndex1, ParameterSetQueryIndex2, false);
}

void WDropList::setTransform(TTransform* transform) { setTransformShowingReplies(transform, nullptr); }

void WDropList::setAlign(const QString& value)
{
    // Left is also the result for an empty or unknown word.
    int alignment = AlignLeft;
    if (value.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        alignment = AlignHCenter;
    else if (value.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        alignment = AlignRight;
    setProperty("horizontalAlignment", alignment);
}

// --- list sources ------------------------------------------------------------------------------------------------

void WDropList::setEntries(const QStringList& items, const QList<int>& values)
{
    // Replaces both lists together so that row i of one belongs to row i of the other. Values set
    // earlier by loadIndexList() are lost here, so an index key takes effect only after the key
    // that loads the texts.
    m_itemList = items;
    m_valueList = values;
}

void WDropList::loadSections(const QString& text)
{
    const QStringList items = sectionsOf(text);
    setEntries(items, countedFrom(1, items.size()));
}

void WDropList::loadDropList(const QString& text)
{
    if (m_pWidget)
        loadSections(text);
}

void WDropList::loadDropFile(const QString& name)
{
    if (!m_pWidget)
        return;
    // Emptied before the checks, so a refused file leaves an empty list and not the entries of an
    // earlier source.
    setEntries({}, {});
    // The file comes with the design, beside its control-panel file; a design must not make the program
    // read files elsewhere on this computer and show their lines.
    if (name.isEmpty() || QDir::isAbsolutePath(name)) {
        qWarning() << "Drop-list file refused: not a path relative to the control-panel file:" << name;
        return;
    }
    const QString panelFile = WDelegate::instance()->getPath();
    // Canonical paths have ".." and links resolved, so the comparison below sees where the file
    // really lies.
    const QString folder = QFileInfo(panelFile).absoluteDir().canonicalPath();
    const QFileInfo file(QFileInfo(panelFile).absoluteDir().filePath(name));
    const QString canonical = file.canonicalFilePath();
    // Both paths are empty when their target does not exist. An empty folder must be caught before
    // isInside(), which would turn it into the prefix "/" and accept every absolute path.
    if (folder.isEmpty() || canonical.isEmpty() || !isInside(canonical, folder)) {
        qWarning() << "Drop-list file refused: missing or outside the control-panel file's folder:" << name;
        return;
    }
    const QFileInfo target(canonical);
    if (!target.isFile() || target.size() > MaxListFileBytes) {
        qWarning() << "Drop-list file refused: not a regular file of at most" << MaxListFileBytes << "bytes:" << name;
        return;
    }
    QFile input(canonical);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Drop-list file could not be opened:" << name;
        return;
    }
    // Read no further than the size allowed, should the file grow meanwhile.
    QTextStream stream(input.read(MaxListFileBytes));
    // Unlike the comma-separated form, an empty line does not end the list but becomes an entry,
    // so an entry's value is its line number counted from 1.
    QStringList items;
    while (!stream.atEnd())
        items.append(stream.readLine());
    setEntries(items, countedFrom(1, items.size()));
}

void WDropList::loadItemAndIndexList()
{
    HNode* node = getNode();
    if (!m_pWidget || !node)
        return;
    QList<QString> items;
    QList<int> indexes;
    // On failure the entries loaded before stay in place.
    if (node->getItemandIndexLists(items, indexes))
        setEntries(items, indexes);
}

void WDropList::loadDropNode()
{
    HNode* node = getNode();
    HNode* parent = node ? node->getParent() : nullptr;
    if (!m_pWidget || !parent)
        return;
    QList<HNode*> siblings;
    if (!parent->getNodeList(node->getCategory(), &siblings))
        return;
    parent->sortNodeList(&siblings);
    QStringList items;
    QList<int> values;
    for (HNode* sibling : std::as_const(siblings)) {
        // A list order of -1 keeps a sibling out of the list.
        if (!sibling || sibling->getListOrder() == -1)
            continue;
        items.append(sibling->getLabel());
        // The value is the sibling's own index, not its row: with siblings of index 3 and 7,
        // choosing the second row sends 7.
        values.append(sibling->getIndex());
    }
    setEntries(items, values);
}

void WDropList::loadDropGroup()
{
    auto* group = qobject_cast<HGroup*>(getNode());
    if (!m_pWidget || !group)
        return;
    const QStringList labels = group->getLabelList();
    setEntries(labels, countedFrom(1, labels.size()));
    // Loading also changes the group itself: it takes the label of its present target, if the
    // parent finds one.
    if (HNode* parent = group->getParent()) {
        if (HNode* target = parent->findNode(group->getTargetID()))
            group->setLabel(target->getLabel());
    }
}

void WDropList::loadItemList()
{
    HNode* node = getNode();
    if (m_pWidget && node)
        loadSections(node->getItemList());
}

void WDropList::loadSourceList()
{
    HNode* node = getNode();
    if (!m_pWidget || !node)
        return;
    QList<QString> sources;
    // Background-music sources are numbered from 0 on the device.
    if (node->getBGMSourceList(sources))
        setEntries(sources, countedFrom(0, sources.size()));
}

void WDropList::loadIndexList(const QString& text)
{
    if (!m_pWidget)
        return;
    // Only the values are replaced; the texts stay, so the two lists may now differ in length.
    m_valueList.clear();
    for (const QString& section : sectionsOf(text))
        m_valueList.append(section.toInt());
    // A list counted from 0 is sent counted from 1.
    if (m_valueList.contains(0)) {
        // One 0 anywhere shifts the whole list: "0,1,4" becomes 1, 2, 5, while "1,2,5" stays as it
        // is.
        for (int& value : m_valueList)
            ++value;
    }
}

// The shorter list decides: five texts with three values make three entries, so a row below this
// count is valid in both lists.
int WDropList::entryCount() const { return int(qMin(m_itemList.size(), m_valueList.size())); }

// --- choosing and showing --------------------------------------------------------------------------------------

bool WDropList::isParameterSetList() const
{
    HNode* node = getNode();
    return node && node->getTitle() == QLatin1String(ParameterSetListTitle);
}

void WDropList::popupList(QObject* popup)
{
    if (!popup)
        return;
    m_pPopup = popup;
    // The pop-up belongs to this list, whichever item QML made it under: it goes with the list, and so with
    // the list's design, on every road that closes the design.
    QQmlEngine::setObjectOwnership(popup, QQmlEngine::CppOwnership);
    // The QObject parent set here governs lifetime only; the "parent" property set below is the
    // visual one, which decides where the pop-up is drawn.
    popup->setParent(this);
    if (VModeManager* manager = VModeManager::instance()) {
        manager->setObject(popup);
        // Over the whole scene, not only over the drop list's panel.
        if (auto* canvas = qobject_cast<QQuickItem*>(manager->getQMLCanvas()))
            popup->setProperty("parent", QVariant::fromValue(canvas));
    }
    // Connected by name because the signal is declared in QML and unknown to the compiler. The
    // unique connection keeps a pop-up passed in twice from reporting each click twice.
    connect(popup, SIGNAL(listClick(int)), this, SLOT(listSelect(int)), Qt::UniqueConnection);
    // Texts without a value are cut off, so the row clicked can serve directly as index into both
    // lists.
    popup->setProperty("model", m_itemList.mid(0, entryCount()));
    popup->setProperty("index", m_currentIndex);
}

void WDropList::listSelect(int index)
{
    // A negative index chooses nothing and just closes the pop-up.
    if (m_pWidget && index >= 0) {
        if (index < entryCount()) {
            outputCurrentIndex(index);
            setProperty("currentText", m_itemList.at(index));
            setProperty("currentIndex", index);
        } else {
            qWarning() << "Drop-list choice" << index << "lies beyond its" << entryCount() << "entries";
        }
    }
    if (m_pPopup) {
        // Deleted later, not at once, because this slot can be running inside the pop-up's own
        // listClick signal.
        m_pPopup->deleteLater();
        m_pPopup.clear();
    }
    if (VModeManager* manager = VModeManager::instance())
        manager->setObject(nullptr);
}

void WDropList::outputCurrentIndex(int index)
{
    if (!m_pWidget)
        return;
    const bool isParameterSets = isParameterSetList();
    // Choosing the current entry again sends nothing, except in a parameter-set list, where the
    // same set may be sent repeatedly.
    if (index == m_currentIndex && !isParameterSets)
        return;
    if (index < 0 || index >= entryCount()) {
        qWarning() << "Drop-list choice" << index << "lies beyond its" << entryCount() << "entries";
        return;
    }
    m_currentIndex = index;
    TTransform* transform = getTransform();
    PProtocol* protocol = getProtocol();
    if (!transform || !protocol || !m_isOutputEnabled)
        return;
    // Parameter sets polled with query index 2 are numbered by row from 1, whatever the value list
    // holds: row 2 sends 3, and setState() turns the reply 3 back into row 2.
    int value = isParameterSets && m_queryIndex == ParameterSetQueryIndex1 ? index + 1 : m_valueList.at(index);
    transform->setData(value);
    protocol->send(transform);
}

void WDropList::setState()
{
    TTransform* transform = getTransform();
    if (!transform)
        return;
    int value = 0;
    transform->getReplyData(value);
    // The property writes below can set off QML handlers; while this is false,
    // outputCurrentIndex() sends nothing, so a reply is not echoed to the device. Every path from
    // here must reach the line that sets it back.
    m_isOutputEnabled = false;
    const int count = entryCount();
    if (isParameterSetList()) {
        // An out-of-range reply, such as 0, keeps the previous row.
        if (value - 1 >= 0 && value - 1 < count)
            m_currentIndex = value - 1;
        else
            qWarning() << "Drop-list reply" << value << "lies beyond its" << count << "entries";
    } else {
        // A value no entry carries leaves the field as it was, and the next choice of any entry is sent.
        m_currentIndex = int(m_valueList.mid(0, count).indexOf(value));
    }
    if (m_currentIndex >= 0 && m_currentIndex < count) {
        setProperty("currentIndex", m_currentIndex);
        setProperty("currentText", m_itemList.at(m_currentIndex));
    }
    m_isOutputEnabled = true;
}
