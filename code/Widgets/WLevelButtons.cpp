#include "WLevelButtons.h"

WLevelButtons::WLevelButtons(QQuickItem* parent)
    : WWidget(parent)
{
}
