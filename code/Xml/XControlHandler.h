#pragma once

#include "XmlHandler.h"

#include <QHash>
#include <QPointer>
#include <QString>

class CCanvas;
class CComposite;
class CControl;
class HChassis;
class HNode;
class MProject;

// Reads a design's control-panel file (".cpf") or a control template into a tree of panel controls.
//
// A control-panel file holds the file version, the project information, the canvas settings, the scenes with
// their panels and controls, and one connection per chassis the panels use. The reader builds scenes, panels
// and controls below the root panel, hands each control its widget and attribute keys, binds it to the
// device-tree node it names (finding or creating the chassis and the block), and fills the canvas and the
// project record. A template holds only controls, which go straight into the root panel.
//
// Values reach their targets when their element ends, so a text the parser delivers in pieces arrives whole.
class XControlHandler : public XmlHandler
{
public:
    // Element names, compared case-sensitively.
    static constexpr const char* ElementControl = "Control";
    static constexpr const char* ElementControls = "Controls";
    static constexpr const char* ElementVersion = "Version";
    static constexpr const char* ElementScene = "Scene";
    static constexpr const char* ElementScenes = "Scenes";
    static constexpr const char* ElementPanel = "Panel";
    static constexpr const char* ElementPanels = "Panels";
    static constexpr const char* ElementConnection = "Connection";
    static constexpr const char* ElementConnections = "Connections";
    static constexpr const char* ElementProject = "Project";
    static constexpr const char* ElementCanvas = "Canvas";
    static constexpr const char* ElementProperty = "Property";
    // Property names and the leaves of a control and of the version.
    static constexpr const char* PropertyWidget = "widget";
    static constexpr const char* PropertyAttributes = "attributes";
    static constexpr const char* LeafBlock = "block";
    static constexpr const char* LeafNodeId = "nodeID";
    static constexpr const char* LeafNodeCategory = "nodeCategory";
    static constexpr const char* LeafId = "id";
    static constexpr const char* LeafConnection = "connection";
    static constexpr const char* LeafFileVersion = "fileVersion";
    // A chassis reference "Chassis|||<node id>"; any other text is a chassis label.
    static constexpr const char* ChassisCategory = "Chassis";
    static constexpr const char* ChassisSeparator = "|||";

    XControlHandler();
    ~XControlHandler() override;

    // --- what the parse fills --------------------------------------------------------------------------
    void setRootPanel(CComposite* panel) { m_rootPanel = panel; }
    void setRootNode(HNode* root) { m_rootNode = root; }
    /// When set, every control read is bound to this node (a template read for one device node).
    void setSourceNode(HNode* node) { m_sourceNode = node; }
    /// When not empty, only the control of that name is read.
    void setFilter(const QString& filter) { m_filter = filter; }
    void setProject(MProject* project) { m_project = project; }
    void setCanvas(CCanvas* canvas) { m_canvas = canvas; }

    /// The node of that category named by text ("Chassis|||<id>" or a label) under root; none when absent.
    static HNode* findNode(HNode* root, const QString& category, const QString& text);
    /// The text a reader keeps of an element's content: blanks survive as written (also at the ends and in
    /// runs), other white space is trimmed at the ends and collapsed to one blank inside.
    static QString cleanText(const QString& text);

    // --- SAX callbacks (the other document callbacks and the error report are the base's) -------------------
    bool startDocument() override;
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;

private:
    void openBlock(const char* name);
    /// Hands the text gathered since the last tag to its target.
    void flushText();
    void handleValue(const QString& value);
    void handleControlLeaf(const QString& leaf, const QString& value);
    void endAttributeGroup(const QString& name);
    /// Binds the current control to its block on the chassis named by connection.
    void bindControl(const QString& connection);
    /// findNode for the chassis named by connection, remembered for the rest of the parse.
    HNode* connectionChassis(const QString& connection);
    /// The block of the chassis that findNode(category, id), or with no category findNode("label", label),
    /// would find; looked up in an index of the chassis made once per parse.
    HNode* chassisBlock(HNode* chassis, const QString& category, int id, const QString& label);
    /// A block the reader added to chassis, so that later controls find it in the index.
    void addToBlockIndex(HNode* chassis, HNode* block);
    void startConnection(const QString& name);

    HNode* m_rootNode = nullptr;
    HNode* m_sourceNode = nullptr;
    CComposite* m_rootPanel = nullptr;
    CControl* m_pActiveControl = nullptr;
    HChassis* m_chassis = nullptr;
    CComposite* m_scene = nullptr;
    CComposite* m_container = nullptr;
    QString m_filter;
    QString m_propertyName;
    QString m_blockLabel = QStringLiteral("uninitialized");
    int m_nodeId = -1;
    QString m_nodeCategory;
    MProject* m_project = nullptr;
    CCanvas* m_canvas = nullptr;
    QString m_text; // content of the innermost element since its last tag
    // Every control names its chassis, and finding one walks the whole device tree; a large design has
    // thousands of controls on a few chassis. Only chassis found are kept: the reader adds nodes at the end
    // of the tree and removes none, so a chassis found stays the first match of its name.
    QHash<QString, QPointer<HNode>> m_chassisByConnection;
    // The same holds for the blocks below each chassis, which many controls name and the reader may add by
    // the thousand: each chassis's nodes by label and by category and id, first match in search order.
    struct BlockIndex
    {
        QHash<QString, QPointer<HNode>> byLabel;
        QHash<QPair<QString, int>, QPointer<HNode>> byId;
    };
    QHash<HNode*, BlockIndex> m_blocks;
};
