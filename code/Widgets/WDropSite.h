#pragma once

#include "WWidget.h"

// A place on a panel where a device parameter of one kind may be dropped.
class WDropSite : public WWidget
{
    Q_OBJECT
public:
    explicit WDropSite(QQuickItem* parent = nullptr);

    // The kind of parameter that may be dropped here.
    QString getControlType() const { return m_controlType; }
    void setControlType(const QString& type) { m_controlType = type; }

private:
    QString m_controlType;
};
