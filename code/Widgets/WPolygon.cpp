#include "WPolygon.h"

#include "XmlWriter.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {
// Half the width of the band around the press's lines inside which a corner counts as on the line.
constexpr float Band = 1e-5f;
} // namespace

WPolygon::WPolygon(QQuickItem* parent)
    : WWidget(parent), m_reshapeTimer(new QTimer(this))
{
    m_reshapeTimer->setObjectName(QStringLiteral("reshapeTimer"));
    m_reshapeTimer->setSingleShot(true);
    m_reshapeTimer->setInterval(ReshapeDelayMs);
    connect(m_reshapeTimer, &QTimer::timeout, this, &WPolygon::applyReshape);
}

void WPolygon::initialize()
{
    WWidget::initialize();
    setFlag(QQuickItem::ItemHasContents);
}

void WPolygon::destroy() {}

void WPolygon::load(QObject*) {}

bool WPolygon::write(XmlWriter* writer)
{
    if (!beginWrite(writer))
        return false;
    writer->writeValue(QLatin1String(KeyPath), m_path);
    writer->writeValue(QLatin1String(KeyFieldColor), getColorText("fieldColor"));
    writeShape(writer);
    return endWrite(writer);
}

void WPolygon::writeShape(XmlWriter* writer)
{
    writer->writeValue(QLatin1String(KeyBorderColor), getColorText("borderColor"));
    writer->writeValue(QLatin1String(KeyBorderWidth), getProperty("borderWidth").toFloat());
    writer->writeValue(QLatin1String(KeyPolygon), getPolygonText());
}

bool WPolygon::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value))
        return true;
    if (key == QLatin1String(KeyPath)) {
        m_path = value;
        return true;
    }
    if (key == QLatin1String(KeyFieldColor)) {
        setColor("fieldColor", value);
        return true;
    }
    if (key == QLatin1String(KeyBorderColor)) {
        setColor("borderColor", value);
        return true;
    }
    if (key == QLatin1String(KeyBorderWidth)) {
        setProperty("borderWidth", value.toFloat());
        return true;
    }
    if (key == QLatin1String(KeyPolygon)) {
        loadPolygon(value);
        setProperty("polygon", getVertexJson());
        return true;
    }
    return false;
}

void WPolygon::scale(float factor, bool multiply)
{
    WWidget::scale(factor, multiply);
    for (QPointF& vertex : m_vertices) {
        vertex.setY(vertex.y() * factor);
        vertex.setX(multiply ? vertex.x() * factor : vertex.x() / factor);
    }
    // The shape is drawn from the item's copy of the corners: it must follow, or the press would be tested
    // against corners other than the ones drawn.
    if (m_pWidget && !m_vertices.isEmpty())
        setProperty("polygon", getVertexJson());
}

void WPolygon::autoResize(QRectF) {}

void WPolygon::reshape(QPointF point, int index, bool)
{
    if (index < 0 || index >= m_vertices.size())
        return;
    // Only the latest place of a corner is worth drawing, but a move of another corner is not to be lost.
    if (m_reshapeIndex >= 0 && m_reshapeIndex != index)
        applyReshape();
    m_reshapePoint = point;
    m_reshapeIndex = index;
    // Not restarted by later moves: a corner dragged without pause still follows every ReshapeDelayMs.
    if (!m_reshapeTimer->isActive())
        m_reshapeTimer->start();
}

void WPolygon::applyReshape()
{
    const int index = m_reshapeIndex;
    m_reshapeIndex = -1;
    // The item may have handed back fewer corners meanwhile (saveVertices).
    if (index < 0 || index >= m_vertices.size())
        return;
    m_vertices[index] = m_reshapePoint;
    // The shape is drawn from the item's copy of the corners.
    if (m_pWidget)
        setProperty("polygon", getVertexJson());
}

void WPolygon::trace() { WWidget::trace(); }

void WPolygon::setSGColor(QColor, int, bool) {}

void WPolygon::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    update();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

bool WPolygon::outputPressed(float, float) { return false; }

// A crossing count to the right of the point. A corner on the point's horizontal line counts as above it
// (half-open), so the two edges that meet there count once between them, not twice: a press level with a
// corner (the room shape's (90,60), say) is judged like any other. A press on a vertical edge touches it;
// exactly one touch is inside.
bool WPolygon::inbounds(float x, float y) const
{
    const qsizetype n = m_vertices.size();
    if (n == 0)
        return false;
    QList<float> dxs(n);
    QList<float> dys(n);
    QList<int> sides(n);
    for (qsizetype i = 0; i < n; ++i) {
        dxs[i] = float(m_vertices.at(i).x()) - x;
        dys[i] = float(m_vertices.at(i).y()) - y;
        sides[i] = dys.at(i) < -Band ? -1 : 1;
    }
    int crossings = 0;
    int touches = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype j = (i + 1) % n;
        if (sides.at(i) == sides.at(j))
            continue;
        const float dxi = dxs.at(i);
        const float dxj = dxs.at(j);
        if (dxi > Band && dxj > Band) {
            ++crossings;
        } else if (dxi > -Band && dxj > -Band) {
            ++touches;
        } else if (dxi > 0 || dxj > 0) {
            const QPointF& a = m_vertices.at(i);
            const QPointF& b = m_vertices.at(j);
            const float slope = float((b.x() - a.x()) / (b.y() - a.y()));
            if (dxi > slope * dys.at(i))
                ++crossings;
        }
    }
    return (crossings % 2) == 1 || touches == 1;
}

void WPolygon::loadPolygon(const QString& text)
{
    QString rest = text;
    QString field;
    while (loadField(rest, field)) {
        QPointF vertex;
        if (loadVertex(field, vertex))
            m_vertices.append(vertex);
    }
}

bool WPolygon::loadField(QString& rest, QString& field)
{
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank >= 1) {
        field = rest.left(blank);
        rest = rest.mid(blank + 1);
        return true;
    }
    if (rest.isEmpty())
        return false;
    field = rest;
    rest.clear();
    return true;
}

bool WPolygon::loadVertex(QString& field, QPointF& vertex)
{
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    if (comma < 1)
        return false;
    vertex = QPointF(field.left(comma).toFloat(), field.mid(comma + 1).toFloat());
    return true;
}

QString WPolygon::getPolygonText() const
{
    // The corners are read as floats; written as the design writer writes every other number.
    QString text;
    QTextStream out(&text);
    for (qsizetype i = 0; i < m_vertices.size(); ++i) {
        if (i > 0)
            out << ' ';
        out << float(m_vertices.at(i).x()) << ',' << float(m_vertices.at(i).y());
    }
    out.flush();
    return text;
}

void WPolygon::saveVertices(QByteArray vertexJsonList)
{
    const QJsonArray array = QJsonDocument::fromJson(vertexJsonList).array();
    QList<QPointF> vertices;
    for (const QJsonValue& value : array) {
        const QJsonObject vertex = value.toObject();
        vertices.append(QPointF(vertex.value(QLatin1String("x")).toDouble(), vertex.value(QLatin1String("y")).toDouble()));
    }
    m_vertices = vertices;
}

QString WPolygon::getVertexJson() const
{
    QJsonArray array;
    for (const QPointF& vertex : m_vertices)
        array.append(QJsonObject{{QStringLiteral("x"), vertex.x()}, {QStringLiteral("y"), vertex.y()}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

void WPolygon::setFieldColor(QColor) {}

bool WPolygon::editWidget(float, float, uint, uint) { return false; }
