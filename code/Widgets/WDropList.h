#pragma once

#include "WWidget.h"

class WDropList : public WWidget
{
    Q_OBJECT
public:
    explicit WDropList(QQuickItem* parent = nullptr);
};
