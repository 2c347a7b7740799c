#pragma once

#include "WWidget.h"

class WCmdButton : public WWidget
{
    Q_OBJECT
public:
    explicit WCmdButton(QQuickItem* parent = nullptr);
};
