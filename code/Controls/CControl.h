#pragma once

#include "CAttributes.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

class HNode;
class MModel;
class QByteArray;
class QStandardItem;
class QTreeView;
class TTransform;
class WWidget;
class XmlWriter;

// One control on a panel (a fader, a mute button, a label, a selector) and the base of the containers of the
// panel tree (CComposite). It ties together the widgets its template describes, the device-tree node whose
// parameter it shows, the attribute record of its template and the value transform that converts between
// the widgets' values and the device's protocol text.
//
// Ownership: the control owns its attribute record and its widget list (the widgets' QML items are released
// in term()). The transform is reference counted and shared by the controls that show the same parameter;
// the last holder deletes it. A node without a parent node belongs to the controls bound to it and is
// deleted by the last of them; nodes in the device tree belong to the tree.
class CControl : public QObject, public CAttributesHost
{
    Q_OBJECT
public:
    // Link phases run through the tree after a file is read: forward links first, then the chains' heads.
    enum linkphase { linkForward = 0, linkRoot = 1 };
    // What getData/setData read and write.
    enum dataParam { dataTitle = 0, dataLabel, dataType, dataLeft, dataTop, dataWidth, dataHeight };

    // Sections (element kinds) a control is made from.
    static constexpr const char* SectionControl = "Control";
    static constexpr const char* SectionScene = "Scene";
    static constexpr const char* SectionPanel = "Panel";
    // Types the tree compares against.
    static constexpr const char* TypeScenes = "Scenes";
    static constexpr const char* TypePanels = "Panels";
    static constexpr const char* TypeControls = "Controls";
    // Link ids above this one name a widget of a sibling control; this one names nothing.
    static constexpr unsigned int PeerLinkBase = 32768;

    CControl();
    ~CControl() override;

    // --- life cycle ----------------------------------------------------------------------------------------
    /// Links the widgets, loads the transform, hands out the protocol, polls once and shows the first state.
    virtual void init();
    /// Releases the node from the panel and the widgets' QML items.
    virtual void term();
    /// Deletes the widgets' QML items now, in this control and every control below it, where term() would
    /// only schedule their deletion: for a whole design that is closed, whose items run no handler then.
    virtual void deleteWidgetItems();
    /// The XML of the control; no writer exists in this application, so nothing is written.
    virtual bool write(XmlWriter* writer);
    /// One poll of the device value (every fourth visit queries); always true.
    virtual bool getState();

    // --- geometry ------------------------------------------------------------------------------------------
    /// Union of the widgets' bounds.
    virtual QRectF getBounds();
    virtual void setVisible(bool visible);
    /// Scales every widget by the first factor; the second is the panel size composites scale to.
    virtual void scaleControl(float factor, float size, bool multiply);
    /// Moves the control, unless it sits in a drop site.
    virtual void offsetControl(QPointF offset);
    /// Centres the control in width when its type is type.
    virtual bool centerHorizontal(const QString& type, float width);

    // --- links and searches --------------------------------------------------------------------------------
    virtual void link(CControl::linkphase phase);
    virtual WWidget* findWidget(unsigned int id);
    virtual WWidget* findWidget(const QString& name);
    virtual CControl* findControl(QString title);
    /// None for id 0.
    virtual CControl* findControl(unsigned int id);
    /// True when control is this one (a composite: one of its direct children).
    virtual bool findControl(CControl* control);

    // --- children (composites) -----------------------------------------------------------------------------
    virtual void addControl(CControl* control);
    virtual void removeControl(CControl* control, bool destroy);
    /// Terminates the control and takes it out of the list of transform creators.
    virtual void clearControls();
    /// Whether a sibling may take the title (asks the parent).
    virtual bool validTitle(const QString& title, CControl* control);
    virtual CControl* getActiveControl(const QString& type);
    virtual bool setActiveControl(const QString& type, const QString& title);
    /// Walks a backslash-separated path; the first segment must be this control's partial path. On success
    /// the segment is consumed and, when the walk ends here, the control is shown.
    virtual bool setActiveControl(QString& path);
    /// Number of controls with a transform (1 or 0 here).
    virtual int getActiveCount();

    // --- templates (composites) ----------------------------------------------------------------------------
    virtual CControl* loadControl(HNode* root, HNode* node, QString filter, QPointF position);
    virtual CControl* readControl(HNode* root, QByteArray& xml);
    virtual CControl* loadGraphic(QString name, QPointF position);
    virtual CControl* loadLink(CControl* target, QPointF position);
    virtual void buildModel(QStandardItem* parent, QTreeView* view);

    // --- texts -----------------------------------------------------------------------------------------------
    /// The properties title of the first widget with attributes; "" when none.
    virtual QString getToolTip();
    /// The title when control is this one, else "".
    virtual QString getPath(CControl* control);
    virtual void trace();

    // --- binding -----------------------------------------------------------------------------------------------
    virtual void setNode(HNode* node);
    virtual void setModel(MModel* model);

    // --- building (the control-panel reader) ---------------------------------------------------------------
    /// "Scene" and "Panel" also set the type ("Panels", "Controls") and a provisional title.
    void setFunction(const QString& function);
    void setTitle(QString title) { m_title = title; }
    void setType(QString type) { m_type = type; }
    void setSection(QString section) { m_section = section; }
    void setID(unsigned int id) { m_ID = id; }
    /// One leaf of a widget element; the first leaf creates the widget through the factory.
    bool processWidget(QString& element, QString& key, const QString& value);
    /// End of a widget element: the widget under construction joins the list.
    void terminateWidget(const QString& element);
    bool processAttributes(QString& section, QString& key, const QString& value);
    void terminateAttributes(const QString& section);
    /// Appends a widget (none is ignored).
    void addWidget(WWidget* widget);

    // --- accessors -------------------------------------------------------------------------------------------
    QString getTitle() const { return m_title; }
    QString getType() const { return m_type; }
    QString getSection() const { return m_section; }
    HNode* getNode() const;
    CControl* getParent() const { return m_parent.data(); }
    void setParent(CControl* parent) { m_parent = parent; }
    MModel* getModel() const { return m_model; }
    CAttributes* getAttributes() { return &m_attributes; }
    TTransform* getTransform() const;
    unsigned int getID() const { return m_ID; }
    /// index1 of the record, taken only while it is 0.
    void setIndex(int index) { m_attributes.setIndex1(index); }
    void setDropSite(CControl* dropSite) { m_dropSite = dropSite; }
    CControl* getDropSite() const { return m_dropSite.data(); }
    void setIsPollingEnabled(bool enabled) { m_pollingEnabled = enabled; }
    bool getIsPollingEnabled() const { return m_pollingEnabled; }
    void setSuppressSizeHint(bool suppress) { m_suppressSizeHint = suppress; }
    bool getSuppressSizeHint() const { return m_suppressSizeHint; }
    /// The top of the tree (the control without a parent).
    CControl* getRoot();
    /// The node's label; "" without a node.
    QString getLabel() const;
    /// The title; ".." for the root.
    QString getPartialPath() const;
    const QList<QPointer<WWidget>>& getWidgets() const { return m_widgets; }

    // --- transform -----------------------------------------------------------------------------------------------
    /// Takes the transform of a control showing the same parameter, or makes one.
    void loadTransform();
    /// Queries the device when the transform says it is time; true in every case.
    bool loadControlState();
    void incrementTransformReferenceCount();
    void decrementTransformReferenceCount();

    // --- widgets ---------------------------------------------------------------------------------------------------
    void moveControl(QPointF offset);
    /// Enables or disables the drop target of the drop site holding this control.
    void setDropSiteVisible(bool enable);
    void setProperties();
    bool enableProperties();
    /// Each of the minimum width and height is replaced only by a larger value.
    void updateMinimumWidthAndHeight(int width, int height);
    void resize(QRectF rect);
    void autoResize(QRectF rect);
    void reshape(QPointF point, int handle, bool keepRatio);
    QString getData(CControl::dataParam param);
    void setData(CControl::dataParam param, QString text);
    void connectModelSignalSlots(MModel* model);
    void traceLinks();

    // --- CAttributesHost ---------------------------------------------------------------------------------------------
    HNode* hostNode() override;
    TTransform* hostTransform() override;
    TTransform* hostFindTransform(unsigned int controlId) override;

protected:
    /// The path rule without showing anything: consumes this control's segment from path.
    bool consumePathSegment(QString& path) const;
    /// The widgets still alive, in list order.
    QList<WWidget*> liveWidgets() const;

    bool m_pollingEnabled = false;

private:
    enum class ItemRelease { Later, Now };
    void releaseWidgets(ItemRelease release);
    void bindNode(HNode* node);
    /// Unbinds the node; true when this control was the last one bound to it.
    bool releaseNode();

    QPointer<HNode> m_node;
    QPointer<CControl> m_parent;
    MModel* m_model = nullptr; // not owned
    QString m_title;
    QString m_type;
    QString m_section;
    unsigned int m_ID = 0;
    QPointer<CControl> m_dropSite;
    QPointer<WWidget> m_currentWidget;
    CAttributes m_attributes;
    QPointer<TTransform> m_transform;
    QList<QPointer<WWidget>> m_widgets; // items deleted in term() (deferred) or deleteWidgetItems()
    bool m_suppressSizeHint = false;
    int m_minimumHeight = 15;
    int m_minimumWidth = 15;
};
