#pragma once

#include "WWidget.h"

class WComboSelection : public WWidget
{
    Q_OBJECT
public:
    explicit WComboSelection(QQuickItem* parent = nullptr);
};
