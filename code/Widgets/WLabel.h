#pragma once

#include "WWidget.h"

class WLabel : public WWidget
{
    Q_OBJECT
public:
    explicit WLabel(QQuickItem* parent = nullptr);
};
