#pragma once

#include "XmlHandler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QString>

class HChassis;
class HComposite;
class HNode;
class HNodeFactory;
class HParameterSetList;
class MProject;

// Reads a design's project file (".vlp") into the device tree and the project information.
//
// The file lists the devices (chassis) and, after each, the cards and blocks that belong to it, all as flat
// Node siblings under Nodes; then groups, room-combining groups, parameter sets and panel lists; then an
// Assignment section that names them again by id. Each Node (and each definition) is read as one block:
// the node is made by the node factory at its start tag, filled from its Property children, completed at its
// end tag and attached under the chassis read most recently (or the one the node selects).
//
// A reload reads the same design again into an existing tree: a node found again is merged into its twin and
// the parsed copy deleted, so references to tree nodes stay valid.
//
// A parse that stops (malformed XML, a project version the reader does not accept) tells the user in a box and
// takes the chassis it added out of the tree again, so no half-read design is left behind.
class XVLPHandler : public XmlHandler
{
    Q_DECLARE_TR_FUNCTIONS(XVLPHandler)

public:
    // Element names of the project file.
    static constexpr const char* kRunProxyOnPc = "RunKVEXProxyOnPC";
    static constexpr const char* kProxyIpOnPc = "KVEXProxyIpOnPC";
    static constexpr const char* kProject = "Project";
    static constexpr const char* kProjectInfo = "ProjectInfo";
    static constexpr const char* kNodes = "Nodes";
    static constexpr const char* kNode = "Node";
    static constexpr const char* kLogicView = "LogicView";
    static constexpr const char* kGroup = "Group";
    static constexpr const char* kGroups = "Groups";
    static constexpr const char* kRCGroup = "RCGroup";
    static constexpr const char* kRCGroups = "RCGroups";
    static constexpr const char* kParameterSet = "ParameterSet";
    static constexpr const char* kParameterSets = "ParameterSets";
    static constexpr const char* kPanelList = "PanelList";
    static constexpr const char* kPanelLists = "ParameterSetLists";
    static constexpr const char* kAssignment = "Assignment";
    static constexpr const char* kProperty = "Property";
    static constexpr const char* kAssign = "Assign";

    // Oldest design-tool file version the reader accepts.
    static constexpr double kMinimumVersion = 4.2;
    // Where the refusal of an old file sends the user for the current design tool.
    static constexpr const char* kDesignerDownloadUrl = "https://www.quorvan.com/downloads";

    XVLPHandler();
    ~XVLPHandler() override;

    // Reads the project file at path into root and project. False when the file cannot be opened or the
    // parse stops; then nothing of this file stays in the tree.
    static bool load(const QString& path, HComposite* root, MProject* project, bool reload);
    // Reads the project file at path as opening it would, into a device tree and a project record of its own
    // that go again, without a box, without reading or seeding this computer's amplifier-proxy settings and
    // without starting a link to any device it names: whether an open would refuse it. False with the text of
    // the box the open would show in reason.
    static bool check(const QString& path, QString* reason);

    // --- set before the parse -------------------------------------------------------------------------------
    void setRoot(HComposite* root) { m_root = root; }
    void setProject(MProject* project) { m_project = project; }
    void setReloadActive(bool reload) { m_reload = reload; }
    // The file's bytes (kept for diagnostics; the parse reads the input source).
    void setRawData(const QByteArray& data) { m_rawData = data; }
    // The file the user chose (an archive, not the project file unpacked from it), named at the end of each
    // box this reader shows; "" names none.
    void setChosenFile(const QString& path) { m_chosenFile = path; }

    // --- SAX callbacks -------------------------------------------------------------------------------------
    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;
    bool processingInstruction(const QString& target, const QString& data) override;
    bool fatalError(const QXmlParseException& exception) override;

private:
    enum State { StateNone = 0, StateNode = 1, StateProjectInfo = 2, StatePanelList = 3 };

    // Start tags by kind.
    bool processProject(const QString& name, const QXmlAttributes& atts);
    void processProxySetting(const QString& name, const QXmlAttributes& atts);
    void processNode(const QXmlAttributes& atts);
    void processGroup(const QXmlAttributes& atts);
    void processRCGroup(const QXmlAttributes& atts);
    void processParamSet(const QXmlAttributes& atts);
    void processParamSetList(const QXmlAttributes& atts);
    // Elements inside a block, by state.
    bool parseNode(const QString& name, const QXmlAttributes& atts);
    bool parseProject(const QString& name, const QXmlAttributes& atts);
    bool parsePanelList(const QString& name, const QXmlAttributes& atts);

    // Opens a block whose end tag is blockName.
    void openBlock(State state, const char* blockName);
    void closeBlock();
    // A definition (group, parameter set, panel list) under its own parent: a new node of that type.
    HNode* makeDefinition(const char* typeName, const QXmlAttributes& atts, State state);
    // A group or parameter-set entry of the assignment section: its Assign children go to the named node.
    void openAssignment(const char* category, const QXmlAttributes& atts);
    // An assignment entry: the existing node of that category and the element's id.
    HNode* findAssigned(const char* category, const QXmlAttributes& atts);
    bool activeChassisIsKvex() const;

    // End of a node's block: attach the completed node (or merge it into its twin on a reload).
    void addActiveNode(HNode* node);
    void addChassis(HChassis* parsed);
    void attachToChassis(HNode* parsed);
    // Main chassis and amplifier-proxy settings that every attached node gets.
    void applyDesignSettings(HNode* node) const;
    // Adds node (once) to the metered nodes of the active chassis when its title asks for it.
    void addMeteredNode(HNode* node);
    // Takes the chassis this parse added out of the tree again (when the parse stops).
    void discardParsedNodes();
    void refuseVersion(const QString& version);
    // Shows why the parse stopped, or, for a check, keeps the first such text.
    void report(const QString& title, const QString& text);
    // load() and check(): a check (quiet) keeps its report in reason.
    static bool read(const QString& path, HComposite* root, MProject* project, bool reload, QString* reason);

    QPointer<HChassis> m_activeChassis;
    QPointer<HChassis> m_mainChassis;
    HComposite* m_root = nullptr;
    MProject* m_project = nullptr;
    HNodeFactory* m_factory = nullptr;            // owned
    HNode* m_currentNode = nullptr;               // owned until attached
    QPointer<HNode> m_assignmentTarget;
    QPointer<HParameterSetList> m_currentPanelList;
    bool m_inLogicView = false;
    int m_logicViewLevel = 0;                     // section level of the open LogicView element
    bool m_reload = false;
    int m_state = StateNone;
    bool m_pcProxy = false;
    QString m_pcProxyIp;
    QList<QPointer<HChassis>> m_chassisList;      // every chassis attached or merged in this parse
    QList<QPointer<HChassis>> m_addedChassis;     // the ones this parse added to the root
    bool m_versionRefused = false;
    bool m_quiet = false;                         // a check: nothing shown, nothing stored, no link started
    QString m_report;                             // what a check would have shown
    QString m_chosenFile;                         // named in the boxes
    QByteArray m_rawData;
};
