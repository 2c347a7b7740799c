#pragma once

#include "WWidget.h"

class WMeter : public WWidget
{
    Q_OBJECT
public:
    explicit WMeter(QQuickItem* parent = nullptr);
};
