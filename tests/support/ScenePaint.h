#pragma once

#include <QList>
#include <QPointF>
#include <QString>

class QQuickItem;

// What a Qt Quick scene shows at a point, as the scene graph paints it: an item's children are painted in
// order of z, those of equal z in the order they were added; children of negative z under the item's own
// content, the others over it. An invisible or fully transparent item hides its subtree, and a clipping item
// hides what lies outside it. Tests ask which item a user sees on top.
namespace ScenePaint {

/// The item below root (root included) painted last at the scene point; null when nothing paints there.
QQuickItem* topmostAt(QQuickItem* root, const QPointF& scenePoint);

/// Whether item paints at the point (in its own coordinates): a rectangle with a colour, or on its border;
/// the glyphs' box of a non-empty text; a loaded image; any other item that has content, over its area.
bool paintsAt(QQuickItem* item, const QPointF& point);

/// Points of item's area in the scene where a covering item would show: the centre and, on the line through
/// it, the points at a tenth, three tenths, seven tenths and nine tenths of the width.
QList<QPointF> samplePoints(QQuickItem* item);

/// Class, object name and text of an item and its ancestors, for failure messages.
QString describe(QQuickItem* item);

} // namespace ScenePaint
