/*
 * Hands the parent to WWidget; the accepted kind starts empty.
 */
#include "WDropSite.h"

WDropSite::WDropSite(QQuickItem* parent)
    : WWidget(parent)
{
}
