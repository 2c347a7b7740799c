/*
 * Works out from item properties, without rendering, which item a scene point shows. topmostAt
 * walks the tree from front to back, asks paintsAt about an item's own content and stops at the
 * first hit. It takes scene coordinates, which samplePoints returns, while paintsAt takes the
 * item's own. Item kinds are told by class name and their properties read by name.
 */
#include "ScenePaint.h"

#include <QColor>
#include <QQuickItem>
#include <QRectF>

#include <algorithm>

namespace ScenePaint {

namespace {

QRectF areaOf(const QQuickItem* item) { return QRectF(0, 0, item->width(), item->height()); }

// Where a text's glyphs lie in its item, by its alignment.
QRectF glyphBox(const QQuickItem* item)
{
    // A text 40 wide in an item 100 wide starts at 60 when aligned right and at 30 when centred;
    // left and top alignment keep 0.
    const qreal w = item->property("contentWidth").toReal();
    const qreal h = item->property("contentHeight").toReal();
    // The effective alignment already takes layout mirroring into account, unlike the one set on
    // the item.
    const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
    const int vertical = item->property("verticalAlignment").toInt();
    qreal x = 0;
    if (horizontal & Qt::AlignRight)
        x = item->width() - w;
    else if (horizontal & Qt::AlignHCenter)
        x = (item->width() - w) / 2;
    qreal y = 0;
    if (vertical & Qt::AlignBottom)
        y = item->height() - h;
    else if (vertical & Qt::AlignVCenter)
        y = (item->height() - h) / 2;
    return QRectF(x, y, w, h);
}

} // namespace

bool paintsAt(QQuickItem* item, const QPointF& point)
{
    // Such an item only groups its children, which topmostAt still visits by themselves.
    if (!(item->flags() & QQuickItem::ItemHasContents))
        return false;
    if (item->inherits("QQuickRectangle")) {
        if (!areaOf(item).contains(point))
            return false;
        if (item->property("color").value<QColor>().alpha() > 0)
            return true;
        QObject* border = item->property("border").value<QObject*>();
        const qreal width = border ? border->property("width").toReal() : 0;
        const bool borderShown = border && width > 0 && border->property("color").value<QColor>().alpha() > 0;
        // With no visible fill only the frame counts: inside the area but outside the area shrunk
        // by the border. In a 100 by 50 item with border 2, (1, 25) paints and (50, 25) does not.
        return borderShown && !areaOf(item).adjusted(width, width, -width, -width).contains(point);
    }
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return !item->property("text").toString().isEmpty() && glyphBox(item).contains(point);
    // Status 1 is Image.Ready, so an image that is still loading or failed to load hides nothing.
    if (item->inherits("QQuickImage"))
        return item->property("status").toInt() == 1 && areaOf(item).contains(point);
    return areaOf(item).contains(point);
}

QQuickItem* topmostAt(QQuickItem* root, const QPointF& scenePoint)
{
    if (!root || !root->isVisible() || root->opacity() <= 0)
        return nullptr;
    const QPointF local = root->mapFromScene(scenePoint);
    // Returning here also rules out the children, which the clip cuts off at the same edge.
    if (root->clip() && !areaOf(root).contains(local))
        return nullptr;
    QList<QQuickItem*> children = root->childItems();
    // The sort must be stable, so that children of equal z keep their order and the later one
    // stays on top.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    // From the last painted back: the children over the item's content, the content, the children under it.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        // In ascending order walked backwards, the first negative z means that the rest lie under
        // the content too.
        if ((*it)->z() < 0)
            break;
        if (QQuickItem* hit = topmostAt(*it, scenePoint))
            return hit;
    }
    if (paintsAt(root, local))
        return root;
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->z() >= 0)
            continue;
        if (QQuickItem* hit = topmostAt(*it, scenePoint))
            return hit;
    }
    return nullptr;
}

QList<QPointF> samplePoints(QQuickItem* item)
{
    QList<QPointF> points;
    const qreal y = item->height() / 2;
    points.append(item->mapToScene(QPointF(item->width() / 2, y)));
    // At a width of 200 these lie at 20, 60, 140 and 180, all at half the height.
    for (const qreal fraction : {0.1, 0.3, 0.7, 0.9})
        points.append(item->mapToScene(QPointF(item->width() * fraction, y)));
    return points;
}

QString describe(QQuickItem* item)
{
    if (!item)
        return QStringLiteral("nothing");
    QStringList parts;
    // The item comes first and the root last, as in "QQuickText(Save) < QQuickItem".
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        QString part = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty())
            part += QLatin1Char('"') + p->objectName() + QLatin1Char('"');
        const QString text = p->property("text").toString();
        if (!text.isEmpty())
            part += QLatin1Char('(') + text.left(30) + QLatin1Char(')');
        parts.append(part);
    }
    return parts.join(QLatin1String(" < "));
}

} // namespace ScenePaint
