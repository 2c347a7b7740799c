#pragma once

#include "WWidget.h"

class WButton : public WWidget
{
    Q_OBJECT
public:
    explicit WButton(QQuickItem* parent = nullptr);
};
