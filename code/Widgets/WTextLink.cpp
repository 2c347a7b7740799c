#include "WTextLink.h"

WTextLink::WTextLink(QQuickItem* parent)
    : WWidget(parent)
{
}
