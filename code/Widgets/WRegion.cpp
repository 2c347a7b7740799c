#include "WRegion.h"

#include "ULogger.h"
#include "MModel.h"

WRegion::WRegion(QQuickItem* parent)
    : WPolygon(parent)
{
    // The logger writes nothing; the line is kept so the logger's start-up stays exercised.
    ULogger::instance()->logInfo(QStringLiteral("Test Log Write Success"));
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setInterval(JumpDelayMs);
    connect(&m_jumpTimer, &QTimer::timeout, this, &WRegion::onJumpTimerTimeout);
}

bool WRegion::outputPressed(float x, float y)
{
    if (!inbounds(x, y))
        return false;
    m_jumpTimer.start();
    return true;
}

void WRegion::onJumpTimerTimeout()
{
    if (MModel* model = getModel())
        model->selectPanel(m_path);
}
