#pragma once

#include "WWidget.h"

class WImage : public WWidget
{
    Q_OBJECT
public:
    explicit WImage(QQuickItem* parent = nullptr);
};
