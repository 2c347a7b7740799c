#pragma once

#include "WLabel.h"

class WPanelLink : public WLabel
{
    Q_OBJECT
public:
    explicit WPanelLink(QQuickItem* parent = nullptr);
};
