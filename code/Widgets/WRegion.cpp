#include "WRegion.h"

#include "ULogger.h"

WRegion::WRegion(QQuickItem* parent)
    : WWidget(parent)
{
    // The logger writes nothing; the line is kept so the logger's start-up stays exercised.
    ULogger::instance()->logInfo(QStringLiteral("Test Log Write Success"));
}
