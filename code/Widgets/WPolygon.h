#pragma once

#include "WWidget.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>

// Base of the panel widgets that are free polygons drawn over a panel picture (the region and the room
// polygon): it keeps the corners, reads them from the template, hands them to its QML item as JSON, takes
// them back, and decides whether a press lies inside.
class WPolygon : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* KeyPath = "path";
    static constexpr const char* KeyFieldColor = "fieldcolor";
    static constexpr const char* KeyBorderColor = "bordercolor";
    static constexpr const char* KeyBorderWidth = "borderwidth";
    static constexpr const char* KeyPolygon = "polygon";
    /// How long a corner move waits (reshape).
    static constexpr int ReshapeDelayMs = 100;

    explicit WPolygon(QQuickItem* parent = nullptr);

    void initialize() override;
    void destroy() override;
    void load(QObject* parentItem) override;
    /// The rectangle, "path", "fieldcolor" and the shape's keys.
    bool write(XmlWriter* writer) override;
    /// The rectangle keys, then "path", "fieldcolor", "bordercolor", "borderwidth" and "polygon".
    bool process(QString& key, const QString& value) override;
    /// The base's scaling, then the corners the same way (y by the factor, x by it or by its inverse).
    void scale(float factor, bool multiply) override;
    void autoResize(QRectF rect) override;
    /// Moves corner index to point when the reshape timer ends (ReshapeDelayMs after the first move that
    /// waits): the moves of a drag come faster than the shape is worth drawing again. A move of the same
    /// corner meanwhile replaces the waiting one; a move of another corner first puts the waiting one in
    /// place. An index outside the corners changes nothing. finished (a drag's last move) lands the same way.
    void reshape(QPointF point, int index, bool finished) override;
    void trace() override;
    /// Colours one part of the drawn shape; nothing here (the room polygon has its own).
    virtual void setSGColor(QColor colour, int index, bool flag);
    /// Repaints after a geometry change; nothing in the application calls it.
    virtual void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry);

    /// Whether (x, y), in the shape's coordinates, lies inside the polygon.
    bool inbounds(float x, float y) const;
    /// Appends the corners of a "x,y x,y ..." text.
    void loadPolygon(const QString& text);
    /// Splits the next blank-separated field off rest; false when nothing is left.
    static bool loadField(QString& rest, QString& field);
    /// Reads "x,y"; false for a field without a comma after its first character.
    static bool loadVertex(QString& field, QPointF& vertex);

    QList<QPointF> getVertices() const { return m_vertices; }
    /// The corners as the "polygon" key gives them: "x,y" pairs separated by single blanks.
    QString getPolygonText() const;
    QString getPath() const { return m_path; }

public slots:
    /// A press in the shape's coordinates; true when the widget took it. The base takes none.
    virtual bool outputPressed(float x, float y);
    /// The corners from QML: a JSON array of {"x", "y"} objects replaces the list.
    void saveVertices(QByteArray vertexJsonList);
    /// The corners as an indented JSON array of {"x", "y"} objects.
    QString getVertexJson() const;
    void setFieldColor(QColor colour);
    bool editWidget(float x, float y, uint keys, uint state);

protected:
    /// "bordercolor", "borderwidth" and "polygon": the keys every polygon kind writes.
    void writeShape(XmlWriter* writer);

    QList<QPointF> m_vertices;
    QString m_path;

private:
    /// Puts the waiting corner move in place and hands the corners to the item.
    void applyReshape();

    QTimer* m_reshapeTimer; // child, object name "reshapeTimer"
    QPointF m_reshapePoint;
    int m_reshapeIndex = -1; // the corner that waits for m_reshapePoint; -1 none
};
