/*
 * Snaps points to a square grid and turns arrow keys into displacements, both from the one step
 * size.
 */
#include "VGrid.h"

#include <QtMath>
#include <cmath>

void VGrid::gridPoint(QPointF& point) const
{
    // fmod keeps the sign of the coordinate: with a step of 5, 13 becomes 10 and -13 becomes -10.
    point.setX(point.x() - std::fmod(point.x(), double(m_step)));
    point.setY(point.y() - std::fmod(point.y(), double(m_step)));
}

QPointF VGrid::nudge(int key, bool useGrid) const
{
    const qreal step = useGrid ? m_step : 1.0;
    switch (key) {
    case Qt::Key_Left: return {-step, 0};
    case Qt::Key_Up: return {0, -step};
    case Qt::Key_Right: return {step, 0};
    case Qt::Key_Down: return {0, step};
    default: return {0, 0};
    }
}
