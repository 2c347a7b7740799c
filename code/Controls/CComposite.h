#pragma once

#include "CControl.h"

#include <QHash>
#include <QList>
#include <QTimer>

#include <memory>

class QStandardItem;

// A container of the panel tree: the root of a design's controls, a scene (its panels) or a panel (its
// controls). It reads a control-panel file or a control template into itself, polls its children for their
// device values one child every 5 ms, lays its panel out (scaling, offsets, centring), keeps an active child
// for navigation by type and by path, and answers bounds, tool tips, paths and a panel type.
//
// The composite owns its children: clearControls() and the destructor terminate and delete them.
class CComposite : public CControl
{
    Q_OBJECT
public:
    // Panel types of the design ("complete", "template", "custom"); 0 is none.
    enum panelType { panelNone = 0, panelComplete = 1, panelTemplate = 2, panelCustom = 3 };

    // The child composites poll their own children on this beat.
    static constexpr int PollStepMs = 5;

    CComposite();
    ~CComposite() override;

    // --- opening a file ----------------------------------------------------------------------------------
    /// Opens a design's control-panel file into this composite with the model. False when the file cannot be
    /// read or is not well formed; what the failed read had added is removed again.
    bool open(QString path, HNode* root, HNode* source, MModel* model);
    /// Reads a control-panel file or template into this composite; with a model only. On success the whole
    /// subtree is initialised and linked. On failure the controls this read added are removed and false
    /// is answered.
    bool loadControl(HNode* root, HNode* source, QString path, QString filter);

    // --- children --------------------------------------------------------------------------------------------
    int getCount() const { return int(m_children.size()); }
    /// None outside 0 .. getCount() - 1.
    CControl* getControl(int i) const;
    /// -1 when control is not a child.
    int controlIndex(CControl* control) const;
    using CControl::moveControl;
    /// Swaps a child with the one delta places away; the new place becomes active.
    bool moveControl(CControl* control, int delta);
    int getActiveIndex() const { return m_activeIndex; }
    void setActiveIndex(int index) { m_activeIndex = index; }

    // --- panel --------------------------------------------------------------------------------------------
    /// "complete", "template", "custom" or "".
    QString getPanelType() const;
    /// Only on a panel (type "Controls"); an empty text derives the type from the panel's content.
    void setPanelType(const QString& type);
    QString getPanelLabel();
    void setPanelLabel(const QString& text);
    QString getIconPath() const;
    void buildModel(QStandardItem* parent);

    // --- layout ----------------------------------------------------------------------------------------------
    /// Scales the panel so that its height (on a screen at least twice as tall as wide: its width) becomes
    /// size. A panel without extent is left as it is.
    void scalePanel(float size, bool multiply);
    /// Centres a custom panel's controls when the design asks for centring.
    void justifyPanel(float width);
    /// Bounds of the controls, without frames; drop-down selectors extend it only downwards.
    QRectF getControlBounds();
    /// Turns a graphic's display name into its template name; false for an unknown name.
    bool findGraphic(QString& name);

    // --- CControl ---------------------------------------------------------------------------------------------
    void init() override;
    void term() override;
    void deleteWidgetItems() override;
    bool write(XmlWriter* writer) override;
    bool getState() override;
    QRectF getBounds() override;
    void setVisible(bool visible) override;
    void scaleControl(float factor, float size, bool multiply) override;
    void offsetControl(QPointF offset) override;
    bool centerHorizontal(const QString& type, float width) override;
    void link(CControl::linkphase phase) override;
    WWidget* findWidget(unsigned int id) override;
    WWidget* findWidget(const QString& name) override;
    CControl* findControl(QString title) override;
    CControl* findControl(unsigned int id) override;
    bool findControl(CControl* control) override;
    void addControl(CControl* control) override;
    void removeControl(CControl* control, bool destroy) override;
    void clearControls() override;
    bool validTitle(const QString& title, CControl* control) override;
    CControl* getActiveControl(const QString& type) override;
    bool setActiveControl(const QString& type, const QString& title) override;
    bool setActiveControl(QString& path) override;
    int getActiveCount() override;
    CControl* loadControl(HNode* root, HNode* node, QString filter, QPointF position) override;
    CControl* readControl(HNode* root, QByteArray& xml) override;
    CControl* loadGraphic(QString name, QPointF position) override;
    CControl* loadLink(CControl* target, QPointF position) override;
    void buildModel(QStandardItem* parent, QTreeView* view) override;
    QString getToolTip() override;
    QString getPath(CControl* control) override;
    void trace() override;
    void setModel(MModel* model) override;

public slots:
    /// One step of the poll sweep.
    void onGetStateTimerTimeout();

private:
    /// When the composite has grown past before: moves the last child so its bounds start at position and
    /// gives it the node's index. None when nothing was added.
    CControl* placeNewControl(int before, QPointF position, HNode* node);
    /// Deletes the children from index first on.
    void removeControlsFrom(int first);

    // The controls and widgets below this composite by id, first in search order, as findControl(id) and
    // findWidget(id) would find them. Built once when init() starts and dropped when it ends: every child
    // links itself to its peers by id, and a search over all children for each of them would make reading
    // a design quadratic in its number of controls.
    struct IdIndex
    {
        QHash<unsigned int, CControl*> controls;
        QHash<unsigned int, WWidget*> widgets;
    };
    void indexIds(IdIndex& index) const;

    QList<CControl*> m_children; // owned
    std::unique_ptr<IdIndex> m_idIndex;
    int m_activeIndex = 0;
    int m_panelType = panelNone;
    int m_pollIndex = 0;
    QTimer m_getStateTimer;
};
