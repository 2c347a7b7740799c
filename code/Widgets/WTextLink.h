#pragma once

#include "WButton.h"

class WTextLink : public WButton
{
    Q_OBJECT
public:
    explicit WTextLink(QQuickItem* parent = nullptr);
};
