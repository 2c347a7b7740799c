#include "WRegion.h"

WRegion::WRegion(QQuickItem* parent)
    : WWidget(parent)
{
}
