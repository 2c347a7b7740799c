#pragma once

#include "WWidget.h"

class WActiveCombo : public WWidget
{
    Q_OBJECT
public:
    explicit WActiveCombo(QQuickItem* parent = nullptr);
};
