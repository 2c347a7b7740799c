#pragma once

#include "WWidget.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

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
};
