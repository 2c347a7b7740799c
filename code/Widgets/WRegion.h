#pragma once

#include "WWidget.h"

class WRegion : public WWidget
{
    Q_OBJECT
public:
    explicit WRegion(QQuickItem* parent = nullptr);
};
