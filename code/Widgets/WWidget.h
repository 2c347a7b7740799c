#pragma once

#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariant>

class CAttributes;
class CControl;
class HChassis;
class HNode;
class MModel;
class PProtocol;
class TTransform;
class XmlWriter;

// The native half of every panel widget. Each widget kind is a QML file whose root item holds one object of
// the kind's class named "widget"; the factory binds that object to the root item (the "QML item" below),
// and from then on the widget is its control's handle on the item: it writes and reads the item's
// properties by name, and the item calls the widget's slots by name.
//
// The QML engine creates the widget as a child of its item, so the widget lives exactly as long as the
// item; the control deletes the item (deferred) when it terminates. A widget owns nothing it points to:
// control, node, transform, protocol and link are watched, so one that goes away reads as none.
class WWidget : public QQuickItem
{
    Q_OBJECT

public:
    // Template keys that every kind may take (compared exactly, case-sensitively).
    static constexpr const char* KeyX = "x";
    static constexpr const char* KeyY = "y";
    static constexpr const char* KeyWidth = "width";
    static constexpr const char* KeyHeight = "height";
    static constexpr const char* KeyZ = "z";
    static constexpr const char* KeyId = "id";
    static constexpr const char* KeyLink = "link";
    static constexpr const char* KeyXFract = "xfract";
    static constexpr const char* KeyYFract = "yfract";
    static constexpr const char* KeyWidthFract = "widthfract";
    static constexpr const char* KeyHeightFract = "heightfract";
    static constexpr const char* KeyTitle = "title";

    // Link ids from here up name a widget of a sibling control; this one names nobody.
    static constexpr unsigned int PeerLinkBase = 32768;

    explicit WWidget(QQuickItem* parent = nullptr);
    ~WWidget() override;

    // --- binding to the QML item -------------------------------------------------------------------------
    /// Stores the QML root item; set once by the factory.
    void setWidget(QObject* item);
    /// The QML root item; none while unbound.
    QObject* getWidget() const { return m_pWidget.data(); }
    /// Stores the kind name (the template element's name, "slider", "label", ...).
    void setType(const QString& type) { m_type = type; }
    QString getType() const { return m_type; }
    /// True when the name equals the kind name exactly.
    virtual bool isWidget(const QString& name);
    /// Called once by the factory right after it has bound the item.
    virtual void initialize();
    /// Kept for the editor's interface; nothing calls it.
    virtual void destroy();
    /// Called once by the control after creation with the factory's parent item; no kind uses it.
    virtual void load(QObject* parentItem);
    /// The widget's keys as an element named after the kind, in the form the control-panel reader takes back;
    /// false when nothing was written. The base writes nothing: only the kinds that have keys to keep do.
    virtual bool write(XmlWriter* writer);

    // --- template keys -----------------------------------------------------------------------------------
    /// One key of the widget's element; true when taken. The base takes rectangle, data and geometry keys and "title".
    virtual bool process(QString& key, const QString& value);
    /// "x", "y", "width", "height" (float) and "z" (integer) into the item.
    bool processRect(QString& key, const QString& value);
    /// "id" and "link" (unsigned decimal, 0 when not a number).
    bool processData(QString& key, const QString& value);
    /// The fractional geometry keys; also marks a label inside a fader control as the fader's caption.
    bool processGeometry(QString& key, const QString& value);

    // --- identity and links ------------------------------------------------------------------------------
    unsigned int getID() const { return m_ID; }
    /// The link id: the ID of the widget that this one forwards its values to.
    unsigned int getLink() const { return m_linkID; }
    void setLink(WWidget* link) { m_pLink = link; }
    /// The widget that this one forwards its values to; none when unlinked.
    WWidget* getLinkedWidget() const { return m_pLink.data(); }
    /// Kept for the editor's interface; nothing calls it.
    virtual void setLink(CControl* control);
    /// A widget of the link chain reports a value that it stored in the shared transform.
    virtual void linkValue(WWidget* source);
    /// The control whose id equals this widget's ID; the base ignores it.
    virtual void setChild(CControl* control);
    virtual CControl* getChild();

    // --- control, node, transform and protocol -------------------------------------------------------------
    virtual void setParent(CControl* control);
    CControl* getParentControl() const;
    virtual void setNode(HNode* node);
    HNode* getNode() const;
    /// Stores the control's transform (shared, not owned); kinds that show device values also connect its reply.
    virtual void setTransform(TTransform* transform);
    TTransform* getTransform() const;
    /// Stores the node's protocol and connects its online signal; every call adds one more connection.
    void setProtocol(PProtocol* protocol);
    PProtocol* getProtocol() const;
    /// Reads range, format and set list from the control's attributes; the base reads nothing.
    virtual void configure(CAttributes* attributes);
    /// Last step of the control's initialisation: the first value or caption.
    virtual void initialUpdate();
    /// Called by the control after setProtocol; nothing to do.
    void showWidget() {}
    /// The transform has a device reply: show it.
    virtual void setState();
    /// The central model, through the parent control; none without one.
    MModel* getModel() const;
    virtual void connectModelSignalSlots(MModel* model);
    virtual void disconnectNodeSignalSlots();

    // --- item properties -----------------------------------------------------------------------------------
    /// The item's property; an invalid value without item.
    QVariant getProperty(const char* name) const;
    /// Sets an item property when bound (a name the item does not declare becomes a dynamic property).
    void setProperty(const char* name, const QVariant& value);
    /// The item's "text"; empty without item.
    QString getText() const;
    void setText(const QString& text);
    /// Parses the text as a colour ("#rrggbb", "#aarrggbb" or a name) into the item property.
    void setColor(const char* name, const QString& colour);
    /// The item's colour property as the text setColor reads back: "#rrggbb", or "#aarrggbb" when not opaque.
    QString getColorText(const char* name) const;
    /// A caption given by the control (the fader's label, the meter image); the base ignores it.
    virtual void setTitle(QString title);
    /// Shows or hides the item.
    virtual void setVisible(bool visible);

    // --- geometry ------------------------------------------------------------------------------------------
    /// The item's rectangle, or an empty one without item; what the control unites into its bounds.
    virtual QRectF getWidgetBounds();
    /// The item's "x", "y", "width" and "height" read as floats.
    QRectF getBounds() const;
    /// Scales y and height by the factor, x and width by it (multiply) or by its inverse.
    virtual void scale(float factor, bool multiply);
    virtual void offset(QPointF point);
    // Proportional layout and shape editing belong to the editor; the application never calls them.
    virtual void autoResize(QRectF rect);
    virtual void resize(QRectF oldRect, QRectF newRect);
    virtual void reshape(QPointF point, int index, bool finished);
    QRectF getGeometryRatio() const { return m_geometryRatio; }

    // --- editor hooks (kept in the interface; the application never uses them) ------------------------------
    virtual bool dropQualify(HNode* node, const QString& text);
    virtual void doCommand(QString command);
    virtual bool hasProperties();
    virtual void setProperties(CAttributes* attributes);
    virtual bool hasAttributes();
    virtual QString getPropertiesTitle();
    virtual void trace();
    virtual void traceLinks();

    // --- amplifier-line lookups of the meters --------------------------------------------------------------
    HNode* _getTransformNode();
    /// The chassis above the transform's node, cached after the first hit.
    HChassis* _getParentChassis();
    bool _isThisKvexWidget();
    int getMeterIndex(HNode* node);
    bool isInputMeter(HNode* node);
    bool isOutputMeter(HNode* node);

public slots:
    /// The protocol's link went up or down.
    virtual void onOnlineStateChanged(bool online);
    // What QML may call to hand over a user value; kinds that send declare their own.
    virtual void outputValue(int value);
    virtual void outputChecked(bool checked);
    virtual void outputCurrentIndex(int index);
    virtual void outputCurrentText(const QString& text);
    virtual void onTextChanged();
    QString getToolTip(bool full);

protected:
    /// Opens the element named after the kind and writes the item's rectangle ("x", "y", "width", "height",
    /// "z"), the start of every kind's write; false, with nothing written, without writer, item or kind name.
    bool beginWrite(XmlWriter* writer);
    /// Closes the element that beginWrite opened.
    bool endWrite(XmlWriter* writer);
    /// Stores the transform and has its replies shown through setState(); a null one is logged with the text, if any.
    void setTransformShowingReplies(TTransform* transform, const char* nullWarning);
    /// The second word of a text, words being separated by runs of white space; empty when there is none.
    static QString secondWord(const QString& text);

    QPointer<QObject> m_pWidget;
    QString m_type;
    QRectF m_geometryRatio{0.0, 0.0, 1.0, 1.0};
    unsigned int m_ID = 0;
    unsigned int m_linkID = 0;
    // True only while a value received from a linked widget is written into the item.
    bool m_isLinking = false;
    // False only while a device reply is written into the item, so change handlers send nothing back.
    bool m_isOutputEnabled = true;
    QPointer<WWidget> m_pLink;
    QPointer<TTransform> m_pTransform;
    QPointer<PProtocol> m_pProtocol;
    QPointer<HNode> m_pNode;
    QPointer<CControl> m_pParent;
    QPointer<HChassis> m_pParentChassis;
};
