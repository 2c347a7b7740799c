/*
 * Holds what the nodes of the device tree share: reading properties, looking up the parent chain,
 * choosing a card slot and template path, and the answers a leaf gives to tree operations.
 * processProperty fills the fields one property at a time, completeNode then takes over the
 * parent's protocol, and the searches compare those fields. Chassis, platform and root are found
 * through m_parent, so a node must be linked to its parent before they are asked for. An operation
 * that deletes the node returns true, and the caller must then drop its pointer.
 */
#include "HNode.h"

#include "CParameter.h"
#include "HChassis.h"
#include "USettings.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSettings>
#include <QXmlAttributes>

// Shared by the nodes because getComboColorList returns a reference, which needs an object that
// outlives the call.
QStringList HNode::EmptyStringList;

HNode::HNode() = default;

// The walk at the end reads each ancestor, so the ancestors must still exist when a node is
// deleted.
HNode::~HNode()
{
    delete m_translatedNames;
    delete m_reverseTranslatedNames;
    unloadParameterList();
    // A chassis lists some of its nodes for the meter widgets; never leave a
    // dangling entry behind when one of them goes.
    for (HNode* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        ancestor->m_meteredNodes.removeAll(this);
}

int HNode::toInt(const QString& text)
{
    // Missing text, text that is no decimal number and values beyond the int range all give 0, so
    // "12" gives 12 and "12a" gives 0. Callers cannot tell a failure from a real 0.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// --- labels -------------------------------------------------------------

QString HNode::getLabelName(int i) const
{
    return (i >= 0 && i < m_inputLabels.size()) ? m_inputLabels.at(i) : QString();
}

QString HNode::getPortLabel(int i) const
{
    return (i >= 0 && i < m_portLabels.size()) ? m_portLabels.at(i) : QStringLiteral("noPortLabel");
}

// --- amplifier line -------------------------------------------------------

HChassis* HNode::getMainChassis() const
{
    return m_mainChassis.data();
}

void HNode::setMainChassis(HChassis* chassis)
{
    m_mainChassis = chassis;
}

QString HNode::getPcProxyIp() const
{
    // The stored setting wins; the member is only the default when nothing is stored.
    const QString ip = USettings::fullScreenStore()->value(QStringLiteral("kvexIp"), m_pcProxyIp).toString();
    qDebug().nospace().noquote() << "Getting Pc Proxy value: " << ip;
    return ip;
}

// --- lookups up the parent chain --------------------------------------------

HChassis* HNode::nearestChassisObject(HNode*& topmost)
{
    // The search starts at this node, so a chassis finds itself. On failure topmost is left at the
    // root rather than null, which is what lets the callers name it in their warnings.
    for (topmost = this;; topmost = topmost->m_parent) {
        if (auto* chassis = qobject_cast<HChassis*>(topmost))
            return chassis;
        if (!topmost->m_parent)
            return nullptr;
    }
}

HChassis* HNode::getChassisObj()
{
    HNode* topmost = nullptr;
    HChassis* chassis = nearestChassisObject(topmost);
    if (!chassis)
        qWarning() << "No chassis found in a parent search from " << topmost->getLabel();
    return chassis;
}

HNode* HNode::getChassisNode()
{
    HNode* topmost = nullptr;
    HChassis* chassis = nearestChassisObject(topmost);
    if (!chassis)
        qWarning() << "No chassis node found in a parent search from " << topmost->getLabel();
    return chassis;
}

QString HNode::getChassis()
{
    // Goes by the NodeChassis flag, whereas getChassisObj goes by the class of the object.
    HNode* chassis = getNodeType(NodeChassis);
    return chassis ? chassis->getLabel() : QStringLiteral("???");
}

QString HNode::getChassisNodeIDString()
{
    HNode* chassis = getNodeType(NodeChassis);
    if (!chassis)
        return QStringLiteral("???");
    // Ids below 1 count as not set, and the label stands in for them. A chassis with id 7 gives
    // "Chassis|||7".
    if (chassis->getNodeID() < 1)
        return chassis->getLabel();
    return QStringLiteral("%1|||%2").arg(QStringLiteral("Chassis")).arg(chassis->getNodeID());
}

HNode* HNode::getNodeType(nodeFlags flag)
{
    // This node is tested first, then its ancestors from the nearest up.
    for (HNode* node = this; node; node = node->m_parent) {
        if (node->getFlag(flag))
            return node;
    }
    return nullptr;
}

HNode* HNode::getRoot()
{
    HNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

namespace {

// Card numbers from low to high, both included, that share one slot: { 5, 8, 4 } puts cards 5 to 8
// in slot 4.
struct SlotRange
{
    int low;
    int high;
    int slot;
};

// How one family of chassis maps card titles to slots. A false hasInput or hasOutput sends such
// titles on to the card words.
struct SlotRule
{
    QStringList chassis;            // the rule applies when the chassis title contains one of these
    bool hasInput;                  // whether the row tests "Input"
    QList<SlotRange> input;
    bool hasOutput;                 // whether the row tests "Output"
    QList<SlotRange> output;
    QList<QPair<QStringList, int>> cards; // link and card-kind words, tested in order
};

// Built once, on the first call. The rules are tried from the top and the first whose word occurs
// in the chassis title decides alone, so a new entry that contains another entry's word has to
// stand above it.
const QList<SlotRule>& slotRules()
{
    static const QList<SlotRule> rules = {
        { { "QDC-50" }, true, { { 1, 4, 3 }, { 5, 8, 4 }, { 9, 12, 5 } }, true, { { 1, 4, 1 }, { 5, 8, 2 } },
          { { { "Torvane" }, 6 }, { { "Dante" }, 7 }, { { "VoIP" }, 9 }, { { "USB" }, 10 }, { { "PSTN" }, 11 } } },
        { { "QDX-20AD", "QDX-20A", "QDX-20" }, true, { { 1, 4, 1 }, { 5, 8, 3 } }, true, { { 1, 4, 2 }, { 5, 8, 4 } },
          { { { "Torvane", "QDXLink" }, 5 }, { { "Dante" }, 6 } } },
        { { "QDX-40AD", "QDX-40A", "QDX-40" }, true, { { 1, 4, 1 }, { 5, 8, 3 }, { 9, 12, 4 } }, true, { { 1, 4, 2 } },
          { { { "Torvane", "QDXLink" }, 5 }, { { "Dante" }, 6 } } },
        { { "QDX-70" }, true, { { 1, 4, 1 } }, true, { { 1, 4, 2 }, { 5, 8, 3 }, { 9, 12, 4 } },
          { { { "Torvane", "QDXLink" }, 5 } } },
        { { "QDX-90" }, true, { { 1, 4, 1 }, { 5, 8, 2 }, { 9, 12, 3 }, { 13, 16, 4 } }, false, {},
          { { { "Torvane", "QDXLink" }, 5 } } },
        { { "QDC-70C" }, true, { { 1, 4, 3 } }, true, { { 1, 4, 1 } },
          { { { "Torvane" }, 6 }, { { "Dante" }, 7 }, { { "VoIP" }, 9 }, { { "USB" }, 10 }, { { "PSTN" }, 11 } } },
        { { "QDC-5AEC" }, false, {}, false, {}, { { { "Dante" }, 7 } } },
    };
    return rules;
}

bool containsAny(const QString& text, const QStringList& words)
{
    for (const QString& word : words) {
        if (text.contains(word, Qt::CaseSensitive))
            return true;
    }
    return false;
}

int slotInRanges(const QList<SlotRange>& ranges, int n, int otherwise)
{
    for (const SlotRange& range : ranges) {
        if (n >= range.low && n <= range.high)
            return range.slot;
    }
    return otherwise;
}

} // namespace

// Combines the number in the card's title with the parent's title. "Input 6" under a QDC-50 gives
// n = 6, which lies in 5 to 8, so the slot is 4; "Output 3" there gives slot 1.
int HNode::getSlotIndex()
{
    if (!m_parent)
        return -1;

    int n = -1;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    const QStringList parts = m_title.split(whiteSpace);
    // A title of one word leaves n at -1, while a second word that is no number makes it 0.
    if (parts.size() >= 2)
        n = toInt(parts.at(1));

    const QString chassisTitle = m_parent->getTitle();
    for (const SlotRule& rule : slotRules()) {
        if (!containsAny(chassisTitle, rule.chassis))
            continue;
        // Input is tested before Output, and both before the card words, so a title with several
        // of these words follows the first test. A number outside the ranges is returned
        // unchanged.
        if (rule.hasInput && m_title.contains(QLatin1String("Input")))
            return slotInRanges(rule.input, n, n);
        if (rule.hasOutput && m_title.contains(QLatin1String("Output")))
            return slotInRanges(rule.output, n, n);
        for (const auto& card : rule.cards) {
            if (containsAny(m_title, card.first))
                return card.second;
        }
        // The chassis is known but no word fits: the number from the title stands, and neither
        // later rules nor the amplifier branch are tried.
        return n;
    }

    // Amplifiers number their cards by port: inputs are slot 1, outputs slot 2.
    if (chassisTitle.contains(QLatin1String("TRV")) || chassisTitle.contains(QLatin1String("KVE"))) {
        // Turns the zero-based port index into a one-based number, so index 3 becomes 4. A
        // negative index means no port, and the number from the title is kept.
        const auto byPort = [this](int current) { return m_portIndex >= 0 ? m_portIndex + 1 : current; };
        if (m_title.contains(QLatin1String("Analog In")) || m_title.contains(QLatin1String("Digital In"))) {
            n = byPort(n);
            if (n >= 1 && n <= 8)
                return 1;
        } else if (m_title.contains(QLatin1String("Output")) || chassisTitle.contains(QLatin1String("Out"))) {
            // Ports 1 to 8 share slot 2. Beyond that the port number itself falls through to the
            // final return: index 9 gives 10.
            n = byPort(n);
            if (n >= 1 && n <= 8)
                return 2;
        }
    }
    return n;
}

// --- reading ------------------------------------------------------------

QString HNode::getAttribute(const QString& name, const QXmlAttributes& attributes)
{
    // Compares local names, without a namespace prefix. A missing attribute gives an empty string,
    // just as one with an empty value does.
    for (int i = 0; i < attributes.count(); ++i) {
        if (attributes.localName(i) == name)
            return attributes.value(i);
    }
    return QString();
}

void HNode::storeGainLevels(const QString& key, const QXmlAttributes& attributes)
{
    // The order is maximum first: max 12 and min -60 are stored as "12,-60".
    m_gainLevels.insert(key, getAttribute(QStringLiteral("max"), attributes) + QLatin1Char(',')
                                 + getAttribute(QStringLiteral("min"), attributes));
}

QString HNode::getField(const QString& name)
{
    if (name == QLatin1String(FieldCategory))
        return getCategory();
    if (name == QLatin1String(FieldId))
        return m_ID;
    if (name == QLatin1String(FieldLabel))
        return m_label;
    if (name == QLatin1String(FieldTitle))
        return m_title;
    if (name == QLatin1String(FieldTypeNum))
        return m_typeNum;
    // An unknown field name reads as empty, so a search by such a field matches when the value
    // looked for is empty.
    return QString();
}

// The first branch that fits takes the property, so the general names at the top win over the
// title-dependent rows further down. Moving a branch can change which field a property ends up in.
void HNode::processProperty(const QXmlAttributes& attributes)
{
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    const QString value = getAttribute(QStringLiteral("value"), attributes);

    const auto readLevel = [&]() {
        m_max = getAttribute(QStringLiteral("max"), attributes);
        m_min = getAttribute(QStringLiteral("min"), attributes);
    };

    // The title-dependent rows use the title as read so far.
    if (name == QLatin1String("title")) {
        m_title = value;
    } else if (name == QLatin1String("label")) {
        m_label = value;
    } else if (name == QLatin1String("scriptFile")) {
        m_scriptFile = value;
    } else if (name == QLatin1String("module")) {
        m_module = toInt(value);
    } else if (name == QLatin1String("channel")) {
        m_channel = toInt(value);
    } else if (name == QLatin1String("actionCount")) {
        // Under any other title the property is dropped without notice.
        if (m_title.startsWith(QLatin1String("Virtual GPO")) || m_title.startsWith(QLatin1String("Logic Output"))) {
            m_actionCount = toInt(value);
            m_multipleChannels = true;
        }
    } else if (name == QLatin1String("controlCount")) {
        // The same property feeds two fields: the action count for inputs, but the control count
        // when the title is exactly "Logic".
        if (m_title.startsWith(QLatin1String("Virtual GPI")) || m_title.startsWith(QLatin1String("Logic Input"))) {
            m_actionCount = toInt(value);
            m_multipleChannels = true;
        } else if (m_title == QLatin1String("Logic")) {
            m_controlCount = toInt(value);
            m_multipleChannels = true;
        }
    } else if (name == QLatin1String("index")) {
        m_index = toInt(value);
    } else if (name == QLatin1String("nodeID")) {
        m_nodeID = toInt(value);
    } else if (m_title.left(3) == QLatin1String("RAZ")) {
        // A title starting with RAZ ends the chain here, so names handled further down, such as
        // level, are not read for it.
        if (name == QLatin1String("channelCount")) {
            m_channelCount = toInt(value);
            m_multipleChannels = true;
        }
    } else if (m_title == QLatin1String("Conference Room Router")
               || m_title == QLatin1String("General Purpose Room Combiner")
               || m_title == QLatin1String("Standard Room Combiner")) {
        static const QStringList roomLevels = { "bgmLevel", "inputLevel", "level" };
        static const QStringList routerLevels = { "masterVolume", "micMixLevel", "programMixLevel",
                                                  "preAecMicsLevel", "programLevel", "teleconLevel1" };
        // The three room titles share the numbers and the room levels; the counts, roomCombine and
        // the router levels are read for the router only. Here level goes to the gain levels, not
        // to m_max and m_min.
        const bool router = m_title == QLatin1String("Conference Room Router");
        if (name == QLatin1String("roomNumber")) {
            m_roomNumber = toInt(value);
        } else if (name == QLatin1String("rcGroupNumber")) {
            m_rcGroupNumber = toInt(value);
        } else if (roomLevels.contains(name)) {
            storeGainLevels(name, attributes);
        } else if (router) {
            if (name == QLatin1String("teleconInputs"))
                m_phoneCount = toInt(value);
            else if (name == QLatin1String("micInputs"))
                m_micCount = toInt(value);
            else if (name == QLatin1String("roomCombine"))
                m_roomCombine = value;
            else if (routerLevels.contains(name))
                storeGainLevels(name, attributes);
        }
    } else if (name == QLatin1String("level")) {
        readLevel();
    } else if (name == QLatin1String("low") || name == QLatin1String("mid") || name == QLatin1String("high")) {
        storeGainLevels(name, attributes);
    } else if (m_title.startsWith(QLatin1String("USB")) && name.startsWith(QLatin1String("level"))) {
        // The exact name "level" was already taken above; this catches names with something after
        // it, such as level2. Each one overwrites the limits, so the last one read stays.
        readLevel();
    } else if (m_title == QLatin1String("USB In") && name.startsWith(QLatin1String("outName"))) {
        m_portLabels.append(value);
    } else if (m_title == QLatin1String("USB Out") && name.startsWith(QLatin1String("label")) && name.size() == 6) {
        // Size 6 allows just one character after "label": label3 is taken, label10 is not.
        m_portLabels.append(value);
    }

    // Stands outside the chain so that titles which end it early, such as RAZ, still get their
    // input labels.
    if (name.startsWith(QLatin1String("inputLabel")))
        m_inputLabels.append(value);
}

// --- parameters -------------------------------------------------------------

CParameter* HNode::findParameter(const QString& text)
{
    // The first exact match wins, and null entries are passed over.
    for (CParameter* parameter : std::as_const(m_parameters)) {
        if (parameter && parameter->getText() == text)
            return parameter;
    }
    return nullptr;
}

void HNode::unloadParameterList()
{
    qDeleteAll(m_parameters);
    // Deleting leaves the old pointers in the list, so it must be emptied at once.
    m_parameters.clear();
}


// Cutting 5 parameters to 3 frees the last two. A negative n empties the list, and an n above the
// size changes nothing.
void HNode::truncateParameterList(int n)
{
    // The list owns its parameters: whatever is cut off is freed.
    while (m_parameters.size() > qMax(0, n))
        delete m_parameters.takeLast();
}

// --- phone names --------------------------------------------------------------

bool HNode::replacePhoneName(QString& text, bool reverse)
{
    // Going forward, the first phone placeholder is replaced and the text around it stays: if
    // Phone2 is named "Front Desk", "Phone2 Level" becomes "Front Desk Level".
    QString pattern = QStringLiteral("Phone[1-8]");
    if (reverse) {
        // The phone name comes from the design: match it literally, never as a pattern.
        const int lastSpace = text.lastIndexOf(QLatin1Char(' '));
        // Everything before the last space is taken as the phone name: "Front Desk Level" gives
        // "Front Desk". Without a space, or with the only one at the start, the whole text is the
        // name.
        pattern = QRegularExpression::escape(lastSpace >= 1 ? text.left(lastSpace) : text);
    }
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (!match.hasMatch())
        return false;
    const QString name = reverse ? getReverseTranslatedName(match.captured()) : getTranslatedName(match.captured());
    // No translation leaves the text untouched, and false tells the caller so.
    if (name.isEmpty())
        return false;
    // Replaces by position, so a second occurrence of the same name further on is kept.
    text.replace(match.capturedStart(), match.capturedLength(), name);
    return true;
}

QString HNode::getTranslatedName(const QString& key) const
{
    // The table may not exist; that reads the same as a key without an entry.
    return m_translatedNames ? m_translatedNames->value(key) : QString();
}

QString HNode::getReverseTranslatedName(const QString& key) const
{
    return m_reverseTranslatedNames ? m_reverseTranslatedNames->value(key) : QString();
}

// --- virtual tree operations (leaf behaviour) --------------------------------

void HNode::processAssignment(const QXmlAttributes&, bool)
{
}

void HNode::processAttributes(QString&, const QString&)
{
}

void HNode::terminateAttributes(const QString&)
{
}

bool HNode::completeNode()
{
    // Without a parent the node keeps the protocol it has.
    if (m_parent)
        m_protocol = m_parent->getProtocol();
    return true;
}

bool HNode::write(XmlWriter*, QList<QString>&)
{
    return true;
}

void HNode::updateFromReload(HNode*)
{
}

HNode* HNode::findNode(QString category)
{
    return getCategory() == category ? this : nullptr;
}

HNode* HNode::findNode(int id)
{
    // Ids are compared as they are, so looking for 0 finds a node whose id is 0.
    return m_nodeID == id ? this : nullptr;
}

HNode* HNode::findNode(const QString& category, int id)
{
    return (getCategory() == category && m_nodeID == id) ? this : nullptr;
}

HNode* HNode::findNode(const QString& field, const QString& value)
{
    return getField(field) == value ? this : nullptr;
}

HNode* HNode::findNode(const QString& category, const QString& field, const QString& value)
{
    return (getCategory() == category && getField(field) == value) ? this : nullptr;
}

bool HNode::remove(HNode*)
{
    return false;
}

bool HNode::removeEmptyNodes()
{
    // A node in the panel is kept even when it is empty.
    if (getFlag(NodeInPanel) || !getFlag(NodeEmpty))
        return false;
    // The node deletes itself, so it must live on the heap, and no member may be touched after
    // this. True tells the parent to drop the entry from its list.
    delete this;
    return true;
}

void HNode::releaseInPanel()
{
    if (getInPanel())
        setInPanel(false);
}

bool HNode::removeInPanel(bool inPanel)
{
    // The root has no parent and is never deleted this way.
    if (!m_parent)
        return false;
    // The argument names the state to delete: false removes nodes that are not in the panel, true
    // those that are.
    if (getInPanel() != inPanel)
        return false;
    delete this;
    return true;
}

void HNode::setInPanel(bool inPanel)
{
    if (!m_parent)
        return;
    if (inPanel) {
        setFlag(NodeInPanel);
        // Entering the panel also marks the parent for connection. Leaving it does not undo that
        // mark; resetConnectionFlag clears it.
        m_parent->setFlag(NodeConnect);
    } else {
        clrFlag(NodeInPanel);
    }
}

bool HNode::getInPanel()
{
    return getFlag(NodeInPanel);
}

void HNode::markAllNodesUnreferenced(bool)
{
    // A leaf clears its mark whatever the argument says.
    clrFlag(NodeReferenced);
}

bool HNode::getNodeList(QString category, QList<HNode*>* list)
{
    // The null check is made once here, so the collect methods can append without testing the
    // list.
    return list && collectNodeList(category, list);
}

bool HNode::collectNodeList(const QString& category, QList<HNode*>* list)
{
    if (getCategory() != category)
        return false;
    list->append(this);
    return true;
}

bool HNode::getNodeListForHealthDashBoard(QList<HNode*>* list)
{
    return list && collectHealthDashboardNodes(list);
}

bool HNode::collectHealthDashboardNodes(QList<HNode*>*)
{
    return false;
}

void HNode::sortNodeList(QList<HNode*>*)
{
}

bool HNode::getExpandedNodeList(QString category, QList<HNode*>* list)
{
    return list && collectExpandedNodeList(category, list);
}

bool HNode::collectExpandedNodeList(const QString& category, QList<HNode*>* list)
{
    // Names the base version on purpose of the call: an override of collectNodeList in a derived
    // class is not used here, and the node answers for itself by category.
    return HNode::collectNodeList(category, list);
}

void HNode::connect(MModel*)
{
}

void HNode::resetConnectionFlag()
{
    clrFlag(NodeConnect);
}

bool HNode::clear()
{
    // A node that is in the model survives and returns false, so the caller keeps its entry.
    if (getFlag(NodeInModel))
        return false;
    delete this;
    return true;
}

void HNode::trace()
{
}

bool HNode::getOnline()
{
    return false;
}

void HNode::adjustFilter(QString&)
{
}

bool HNode::qualifyLoad(const QString&, MModel*)
{
    return true;
}

void HNode::addNode(HNode*)
{
    // A leaf has no place for children: the call is only logged, and the node passed in is neither
    // stored nor deleted.
    qDebug() << "Adding node: " << m_label;
}

void HNode::reorderNodeList(HNode*)
{
}

HNode* HNode::getNode(int)
{
    return nullptr;
}

void HNode::gatherRCGroupInfo(HNode*)
{
}

void HNode::consolidateRCGroupInfo(HChassis*, QString)
{
}

void HNode::setUpRCGroupInfo(HRCGroupInfo&)
{
}

void HNode::setRCGroupName(int, const QString&)
{
}

void HNode::addRCRooms(HNodeFactory*, bool)
{
}

void HNode::processRoomControlClick()
{
}

QString HNode::getRoomColor(int)
{
    return QStringLiteral("black");
}

int HNode::getSelectedCombo()
{
    return 0;
}

void HNode::setSelectedCombo(int)
{
}

QStringList& HNode::getComboColorList()
{
    // The list is shared, so a change made through this reference would show up in the other nodes
    // that return it.
    return EmptyStringList;
}

void HNode::getCombinedRooms(int, QList<QString>&)
{
}

bool HNode::isQueryActive()
{
    return false;
}

QString HNode::getQueryMessage()
{
    return QString();
}

void HNode::setQueryResponse(const QString&)
{
}

QString HNode::getQueryResponse()
{
    return QString();
}

void HNode::setProtocol(PProtocol* protocol)
{
    m_protocol = protocol;
}

HNode* HNode::selectChassis(HNode*, HNode* activeChassis)
{
    // By default a node goes under the active chassis; HGroup overrides this to pick the main one.
    return activeChassis;
}

QString HNode::getChannelLabel(int)
{
    return QString();
}

int HNode::getCardPin(int)
{
    return -1;
}

QString HNode::getPath(const QString& control)
{
    // Title "Logic Input" with type number 0 on platform Veltrane gives
    // ":/data/Veltrane/LogicInput_0.xml". Title and type number must therefore be set first; the
    // control argument only appears in the log.
    QString name = m_title;
    name.remove(QLatin1Char(' '));
    const QString path = QStringLiteral(":/data/") + getPlatform() + QLatin1Char('/') + name + QLatin1Char('_')
                         + m_typeNum + QStringLiteral(".xml");
    qDebug() << "HNode::getPath returning " + path + ", control = " + control;
    return path;
}

QString HNode::getPlatform()
{
    // The question climbs until an ancestor overrides it; if none does, the platform is empty.
    return m_parent ? m_parent->getPlatform() : QString();
}

HNode* HNode::isNodeAlreadyPresent(HNode* root)
{
    if (!root)
        return nullptr;
    QList<HNode*> list;
    if (!root->getExpandedNodeList(getCategory(), &list))
        return nullptr;
    for (HNode* node : std::as_const(list)) {
        // Id, title, type number and index must all agree, and the first such node is returned.
        if (node && node->getNodeID() == m_nodeID && node->getTitle() == m_title && node->getTypeNum() == m_typeNum
            && node->getIndex() == m_index)
            return node;
    }
    return nullptr;
}

HNode* HNode::findTwinByIdOrLabel(HNode* root)
{
    if (!root)
        return nullptr;
    QList<HNode*> list;
    root->getExpandedNodeList(getCategory(), &list);
    HNode* remembered = nullptr;
    for (HNode* node : std::as_const(list)) {
        if (!node || node->getTitle() != m_title)
            continue;
        // An id below 1 identifies nothing, so the label decides and the first match is returned.
        // With a valid id the label is ignored and the loop runs on, so the last node with that id
        // wins.
        if (m_nodeID < 1) {
            if (node->getLabel() == m_label)
                return node;
        } else if (node->getNodeID() == m_nodeID) {
            remembered = node;
        }
    }
    return remembered;
}

QString HNode::getCategory()
{
    return QString();
}

void HNode::setParent(HNode* parent)
{
    // Sets the upward link only; the parent's list of children is not changed here.
    m_parent = parent;
}

bool HNode::getItemandIndexLists(QList<QString>&, QList<int>&)
{
    return false;
}

bool HNode::getBGMSourceList(QList<QString>&)
{
    return false;
}

int HNode::getChannelLabelCount()
{
    return 0;
}

int HNode::getChannelIndex(QString)
{
    return -1;
}

void HNode::detach()
{
}
