#pragma once

#include "WWidget.h"

class WSlider : public WWidget
{
    Q_OBJECT
public:
    explicit WSlider(QQuickItem* parent = nullptr);
};
