#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

class CParameter;
class HChassis;
class HNodeFactory;
class HRCGroupInfo;
class MModel;
class PProtocol;
class QStandardItem;
class QStandardItemModel;
class QXmlAttributes;
class XmlWriter;

// Base of every device-tree node: one element of a design's node sections.
// A plain HNode is a leaf; HComposite adds children and makes the tree
// operations recurse. Nodes have no Qt parent: the composites own their
// children, and a node may delete itself in the pruning operations (a true
// result from removeInPanel/removeEmptyNodes/clear means "I am gone").
class HNode : public QObject
{
    Q_OBJECT

public:
    // Node state bits.
    enum nodeFlags {
        NodeChassis = 1,    // the node is a chassis
        NodeEmpty = 2,      // the project file has not filled the node
        NodeInPanel = 4,    // a panel control uses the node
        NodeInModel = 8,    // the node has rows in a tree view
        NodeMain = 16,      // the chassis is the design's main processor
        NodeConnect = 32,   // a child is used by a panel, so the device must be connected
        NodeReferenced = 64 // the latest project load attached or merged the node
    };

    // Field names accepted by getField() and the findNode() overloads with a field.
    static constexpr const char* FieldCategory = "category";
    static constexpr const char* FieldId = "id";
    static constexpr const char* FieldLabel = "label";
    static constexpr const char* FieldTitle = "title";
    static constexpr const char* FieldTypeNum = "typenum";

    /// Shared empty list answered by nodes without combination colours.
    static QStringList EmptyStringList;

    HNode();
    ~HNode() override;

    // QObject::connect stays usable next to the tree's connect(MModel*).
    using QObject::connect;

    // --- identity --------------------------------------------------------
    HNode* getParent() const { return m_parent; }
    PProtocol* getProtocol() const { return m_protocol; }
    QString getLabel() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    QString getTitle() const { return m_title; }
    int getIndex() const { return m_index; }
    int getNodeID() const { return m_nodeID; }
    void setNodeID(int id) { m_nodeID = id; }
    QString getTypeNum() const { return m_typeNum; }
    void setTypeNum(const QString& typeNum) { m_typeNum = typeNum; }
    QString getID() const { return m_ID; }
    void setID(const QString& id) { m_ID = id; }
    QString getScriptFile() const { return m_scriptFile; }
    int getListOrder() const { return m_listOrder; }
    Qt::ItemFlags getItemFlags() const { return m_itemFlags; }

    // --- flags -----------------------------------------------------------
    void setFlag(nodeFlags f) { m_flags |= f; }
    void clrFlag(nodeFlags f) { m_flags &= ~static_cast<quint32>(f); }
    /// True when all bits of f are set.
    bool getFlag(nodeFlags f) const { return (m_flags & f) == static_cast<quint32>(f); }
    quint32 getFlags() const { return m_flags; }
    void clearEmpty() { clrFlag(NodeEmpty); }
    bool getEmpty() const { return getFlag(NodeEmpty); }
    bool isChassis() const { return getFlag(NodeChassis); }
    bool isMain() const { return getFlag(NodeMain) && getFlag(NodeChassis); }

    // --- per-node settings read from the project file ---------------------
    QString getItemList() const { return m_itemList; }
    int getControlCount() const { return m_controlCount; }
    int getChannelCount() const { return m_channelCount; }
    int getActionCount() const { return m_actionCount; }
    int getPhoneCount() const { return m_phoneCount; }
    int getMicCount() const { return m_micCount; }
    int getRoomNumber() const { return m_roomNumber; }
    void setRoomNumber(int room) { m_roomNumber = room; }
    int getRCGroupNumber() const { return m_rcGroupNumber; }
    QString getRoomCombine() const { return m_roomCombine; }
    bool getIsBGMSourceNode() const { return m_isBGMSource; }
    void setIsBGMSourceNode(bool b) { m_isBGMSource = b; }
    QString getMaxValue() const { return m_max; }
    QString getMinValue() const { return m_min; }
    /// The "max,min" text stored under the gain key; empty when none.
    QString getSliderLimits(const QString& key) const { return m_gainLevels.value(key); }
    bool getIsNodeWithMultipleChannels() const { return m_multipleChannels; }
    int getPortIndex() const { return m_portIndex; }
    void setPortIndex(int i) { m_portIndex = i; }
    int getPinIndex() const { return m_pinIndex; }
    void setPinIndex(int i) { m_pinIndex = i; }
    /// The i-th input label; empty out of range.
    QString getLabelName(int i) const;
    /// The i-th port label; "noPortLabel" out of range.
    QString getPortLabel(int i) const;

    // --- amplifier line ----------------------------------------------------
    bool getIsKvexComponent() const { return m_isKvexComponent; }
    void setIsKvexComponent() { m_isKvexComponent = true; }
    /// The design's main processor chassis (not owned; null once it is deleted).
    HChassis* getMainChassis() const;
    void setMainChassis(HChassis* chassis);
    bool getIsKvexUsePcProxy() const { return m_usePcProxy; }
    void setIsKvexUsePcProxy(bool b) { m_usePcProxy = b; }
    void setPcProxyIp(const QString& ip) { m_pcProxyIp = ip; }
    /// The PC-proxy address: the stored "kvexIp" of the per-user store, else the design's.
    QString getPcProxyIp() const;
    /// On a chassis: its nodes titled "Analog In" or "Amp Output" (nodes not owned;
    /// a node leaves the lists of its ancestors when it is destroyed).
    QList<HNode*>* getMeteredNodeList() { return &m_meteredNodes; }

    // --- lookups up the parent chain ----------------------------------------
    /// This node when it is a chassis object, else the nearest chassis above; null (and a warning) without one.
    HChassis* getChassisObj();
    /// As getChassisObj(), answering the node.
    HNode* getChassisNode();
    /// Label of the nearest node with NodeChassis (this one first); "???" without one.
    QString getChassis();
    /// "Chassis|||<id>" of the nearest chassis, or its label when its id is below 1; "???" without one.
    QString getChassisNodeIDString();
    /// Nearest node (this one first) with the flag set; null when none.
    HNode* getNodeType(nodeFlags flag);
    /// Topmost node of the parent chain.
    HNode* getRoot();
    /// Slot number of an input or output card inside its chassis (used by meter queries).
    int getSlotIndex();

    // --- reading ----------------------------------------------------------
    /// Value of the attribute with that local name; empty when absent.
    static QString getAttribute(const QString& name, const QXmlAttributes& attributes);
    /// Stores "max,min" of the element under the key.
    void storeGainLevels(const QString& key, const QXmlAttributes& attributes);
    /// "category", "id", "label", "title" or "typenum"; empty for any other name.
    QString getField(const QString& name);

    // --- parameters --------------------------------------------------------
    CParameter* findParameter(const QString& text);
    void unloadParameterList();
    void truncateParameterList(int n);
    QList<CParameter*>& getParameterList() { return m_parameters; }

    // --- phone names (no translation table is loaded: texts stay unchanged) --
    bool replacePhoneName(QString& text, bool reverse);
    QString getTranslatedName(const QString& key) const;
    QString getReverseTranslatedName(const QString& key) const;

    // --- virtual tree operations -------------------------------------------
    virtual void processProperty(const QXmlAttributes& attributes);
    virtual void processAssignment(const QXmlAttributes& attributes, bool reload);
    virtual void processAttributes(QString& name, const QString& value);
    virtual void terminateAttributes(const QString& name);
    /// End of the node's element; false makes the reader drop the node.
    virtual bool completeNode();
    virtual bool write(XmlWriter* writer, QList<QString>& written);
    virtual void updateFromReload(HNode* parsed);
    virtual HNode* findNode(QString category);
    virtual HNode* findNode(int id);
    virtual HNode* findNode(const QString& category, int id);
    virtual HNode* findNode(const QString& field, const QString& value);
    virtual HNode* findNode(const QString& category, const QString& field, const QString& value);
    virtual bool remove(HNode* node);
    virtual bool removeEmptyNodes();
    virtual void releaseInPanel();
    virtual bool removeInPanel(bool inPanel);
    virtual void setInPanel(bool inPanel);
    virtual bool getInPanel();
    virtual void markAllNodesUnreferenced(bool keepSelf);
    /// Nodes of the category; a composite empties the list first (only at the outermost call).
    virtual bool getNodeList(QString category, QList<HNode*>* list);
    virtual bool getNodeListForHealthDashBoard(QList<HNode*>* list);
    virtual void sortNodeList(QList<HNode*>* list);
    virtual bool getExpandedNodeList(QString category, QList<HNode*>* list);
    virtual void connect(MModel* model);
    virtual void resetConnectionFlag();
    virtual bool clear();
    virtual void trace();
    virtual bool getOnline();
    virtual void adjustFilter(QString& filter);
    virtual bool qualifyLoad(const QString& path, MModel* model);
    virtual void addNode(HNode* node);
    virtual void reorderNodeList(HNode* node);
    virtual HNode* getNode(int i);
    virtual void gatherRCGroupInfo(HNode* node);
    virtual void consolidateRCGroupInfo(HChassis* target, QString groupNumber);
    virtual void setUpRCGroupInfo(HRCGroupInfo& state);
    virtual void setRCGroupName(int group, const QString& name);
    virtual void addRCRooms(HNodeFactory* factory, bool reload);
    virtual void processRoomControlClick();
    virtual QString getRoomColor(int room);
    virtual int getSelectedCombo();
    virtual void setSelectedCombo(int combo);
    virtual QStringList& getComboColorList();
    virtual void getCombinedRooms(int room, QList<QString>& rooms);
    virtual bool isQueryActive();
    virtual QString getQueryMessage();
    virtual void setQueryResponse(const QString& response);
    virtual QString getQueryResponse();
    virtual void setProtocol(PProtocol* protocol);
    virtual HNode* selectChassis(HNode* mainChassis, HNode* activeChassis);
    virtual QString getChannelLabel(int i);
    virtual int getCardPin(int i);
    /// Panel template: ":/data/<platform>/<title without blanks>_<type number>.xml".
    virtual QString getPath(const QString& control);
    /// Device family of the node: its parent's; empty without a parent.
    virtual QString getPlatform();
    /// The node of the tree under root that a reloaded copy of this node stands for.
    virtual HNode* isNodeAlreadyPresent(HNode* root);
    virtual QString getCategory();
    virtual void setParent(HNode* parent);
    virtual bool getItemandIndexLists(QList<QString>& items, QList<int>& indexes);
    virtual bool getBGMSourceList(QList<QString>& list);
    virtual int getChannelLabelCount();
    virtual int getChannelIndex(QString label);

    // --- device-tree view model (no window of this application shows it) ---------
    /// Data role of category, parameter and whole-template rows: the address of their node.
    static constexpr int NodeRole = Qt::UserRole + 1;
    /// Flag bits beyond Qt's that tell a parameter row from a whole-template row.
    static constexpr int ParameterRowFlag = 0x400;
    static constexpr int TemplateRowFlag = 0x800;
    /// Icon of the single row of a template without parameters.
    static constexpr const char* CompletePanelIcon = ":/images/CompletePanel.png";
    /// Results of loadParameterList().
    enum ParameterLoad { NoTemplate = 0, NoParameters = 1, ParametersLoaded = 2 };
    /// Adds this node's rows (node row, parameter rows) under its category row.
    virtual void buildModel(QStandardItemModel* model);
    /// The category row with that text that this node's parent added; null when there is none.
    virtual QStandardItem* findCategory(QStandardItemModel* model, QString text);
    /// Reads the parameter list of the node's template into the (already emptied) list.
    int loadParameterList();
    /// Trims the parameter list of a conference room router to its phones and microphones.
    void adjustCrrParameters();
    /// Puts translated phone names into the parameter texts.
    void replacePhoneNames();
    /// The channel number of a parameter text ("Mic 3" gives 2); -1 (and a warning) without one.
    int extractChannelIndex(const QString& text);
    /// Appends a category row under parentItem that refers to this node.
    void addModelItem(QStandardItemModel* model, QStandardItem* parentItem, const QString& text);
    /// The node an item's NodeRole refers to; null for rows without one.
    static HNode* nodeOfItem(const QStandardItem* item);

signals:
    void queryResponseReady();
    void updateComboColorList();
    void updateRoomColor(const QString& color, int id);
    void sendMessage(const QString& message, int id);
    void showErrorDialog(const QString& message, int id);

protected:
    // Accumulating walks behind getNodeList / getExpandedNodeList /
    // getNodeListForHealthDashBoard: they only append, so what one sibling
    // collected is never emptied by the next one. A leaf appends itself when
    // its category matches.
    virtual bool collectNodeList(const QString& category, QList<HNode*>* list);
    virtual bool collectExpandedNodeList(const QString& category, QList<HNode*>* list);
    virtual bool collectHealthDashboardNodes(QList<HNode*>* list);

    /// Called on a composite taken out of the tree by removeEmptyNodes (kept
    /// alive until the tree is cleared): stop timers and device traffic.
    virtual void detach();

    static int toInt(const QString& text);
    /// A node's reference as the view model's rows carry it.
    QVariant nodeReference();
    /// Frees every parameter whose type begins with "Meter" (from the last one).
    void removeMeterParameters();
    /// A parameter's row (its text and icon, dragable, bit 1024, this node's reference); the parameter
    /// remembers it.
    QStandardItem* newParameterRow(CParameter* parameter);
    /// The single row of a template without parameters (complete-panel icon, dragable, bit 2048).
    QStandardItem* newTemplateRow(const QString& text);
    /// The one item of the model with exactly that text (searched through the whole tree); null when there
    /// is none or more than one.
    static QStandardItem* findUniqueItem(QStandardItemModel* model, const QString& text);
    /// The reload twin of a node that is known by its node id, or by its label while it has none: among the
    /// nodes of its category under root with its title, the first of the same label (no id) or the last of
    /// the same id.
    HNode* findTwinByIdOrLabel(HNode* root);
    /// The nearest chassis object up the chain (this one first); topmost is where the walk ended.
    HChassis* nearestChassisObject(HNode*& topmost);

    HNode* m_parent = nullptr;       // not owned
    PProtocol* m_protocol = nullptr; // not owned
    QString m_label;
    QString m_title;
    QString m_scriptFile;
    int m_module = 0;
    int m_channel = 0;
    int m_index = 0;
    int m_nodeID = 0;
    QString m_typeNum;
    QString m_ID;
    quint32 m_flags = NodeEmpty;
    int m_listOrder = -1;
    Qt::ItemFlags m_itemFlags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    QString m_itemList;
    int m_controlCount = 0;
    int m_channelCount = -1;
    int m_actionCount = 0;
    int m_phoneCount = -1;
    int m_micCount = -1;
    QMap<QString, QString>* m_translatedNames = nullptr;        // owned
    QMap<QString, QString>* m_reverseTranslatedNames = nullptr; // owned
    int m_roomNumber = -1;
    int m_rcGroupNumber = -1;
    QString m_roomCombine;
    QList<CParameter*> m_parameters; // owned
    bool m_isBGMSource = false;
    QString m_max;
    QString m_min;
    QMap<QString, QString> m_gainLevels;
    QStringList m_inputLabels;
    bool m_multipleChannels = false;
    int m_portIndex = -1;
    int m_pinIndex = -1;
    QStringList m_portLabels;
    bool m_isKvexComponent = false;
    QPointer<HChassis> m_mainChassis; // not owned
    bool m_usePcProxy = false;
    QString m_pcProxyIp;
    QList<HNode*> m_meteredNodes; // nodes not owned

    friend class HComposite;
};
