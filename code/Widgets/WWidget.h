#pragma once

#include <QQuickItem>

// Base of every panel widget: a Qt Quick item that QML can create with no arguments.
class WWidget : public QQuickItem
{
    Q_OBJECT
public:
    explicit WWidget(QQuickItem* parent = nullptr);
    ~WWidget() override;
};
