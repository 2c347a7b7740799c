#pragma once

#include "WWidget.h"

class WPanelLink : public WWidget
{
    Q_OBJECT
public:
    explicit WPanelLink(QQuickItem* parent = nullptr);
};
