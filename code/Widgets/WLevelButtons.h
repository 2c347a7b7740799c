#pragma once

#include "WWidget.h"

class WLevelButtons : public WWidget
{
    Q_OBJECT
public:
    explicit WLevelButtons(QQuickItem* parent = nullptr);
};
