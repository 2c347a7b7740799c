#pragma once

#include "WWidget.h"

class WDialer : public WWidget
{
    Q_OBJECT
public:
    explicit WDialer(QQuickItem* parent = nullptr);
};
