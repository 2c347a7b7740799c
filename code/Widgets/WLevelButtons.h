#pragma once

#include "WSlider.h"

class WLevelButtons : public WSlider
{
    Q_OBJECT
public:
    explicit WLevelButtons(QQuickItem* parent = nullptr);
};
