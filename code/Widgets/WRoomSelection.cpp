#include "WRoomSelection.h"

WRoomSelection::WRoomSelection(QQuickItem* parent)
    : WWidget(parent)
{
}
