#include "WWidget.h"

WWidget::WWidget(QQuickItem* parent)
    : QQuickItem(parent)
{
}

WWidget::~WWidget() = default;
