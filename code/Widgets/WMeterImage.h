#pragma once

#include "WWidget.h"

class WMeterImage : public WWidget
{
    Q_OBJECT
public:
    explicit WMeterImage(QQuickItem* parent = nullptr);
};
