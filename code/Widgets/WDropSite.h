#pragma once

#include "WWidget.h"

class WDropSite : public WWidget
{
    Q_OBJECT
public:
    explicit WDropSite(QQuickItem* parent = nullptr);
};
