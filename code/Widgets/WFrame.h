#pragma once

#include "WWidget.h"

class WFrame : public WWidget
{
    Q_OBJECT
public:
    explicit WFrame(QQuickItem* parent = nullptr);
};
