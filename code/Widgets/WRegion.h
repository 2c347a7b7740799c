#pragma once

#include "WPolygon.h"

#include <QTimer>

// A region (kind "region"): a polygon over a panel picture that, pressed inside, jumps to the panel its
// "path" names.
class WRegion : public WPolygon
{
    Q_OBJECT

public:
    /// The jump waits this long, so that the press handler returns before the panel changes.
    static constexpr int JumpDelayMs = 5;

    explicit WRegion(QQuickItem* parent = nullptr);

public slots:
    /// Inside: starts the jump and takes the press.
    bool outputPressed(float x, float y) override;
    void onJumpTimerTimeout();

private:
    QTimer m_jumpTimer;
};
