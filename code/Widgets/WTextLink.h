#pragma once

#include "WWidget.h"

class WTextLink : public WWidget
{
    Q_OBJECT
public:
    explicit WTextLink(QQuickItem* parent = nullptr);
};
