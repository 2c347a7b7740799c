#pragma once

#include "WWidget.h"

class WTextEdit : public WWidget
{
    Q_OBJECT
public:
    explicit WTextEdit(QQuickItem* parent = nullptr);
};
