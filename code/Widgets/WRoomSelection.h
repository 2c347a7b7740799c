#pragma once

#include "WWidget.h"

class WRoomSelection : public WWidget
{
    Q_OBJECT
public:
    explicit WRoomSelection(QQuickItem* parent = nullptr);
};
