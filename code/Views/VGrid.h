#pragma once

#include <QPointF>

// Grid arithmetic for placing points.
class VGrid
{
public:
    VGrid() = default;
    explicit VGrid(float scale)
        : m_step(5.0f * scale)
    {
    }
    virtual ~VGrid() = default;

    // Moves each coordinate towards zero onto the grid.
    void gridPoint(QPointF& point) const;
    // The displacement of an arrow key: one grid step, or one pixel without the grid.
    QPointF nudge(int key, bool useGrid) const;

private:
    float m_step = 5.0f;
};
