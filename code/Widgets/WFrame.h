#pragma once

#include "WWidget.h"

// A filled, bordered rectangle behind a group of controls (kind "frame"), or the invisible rectangle that
// gives a composite its bounds (kind "bounds"). It takes the clicks on it, so they reach nothing below.
class WFrame : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* KeyShape = "shape";
    static constexpr const char* KeyShadow = "shadow";
    static constexpr const char* KeyFieldColor = "fieldcolor";
    static constexpr const char* KeyBorderColor = "bordercolor";
    static constexpr const char* KeyBorderWidth = "borderwidth";
    static constexpr const char* KeyHasBorder = "hasBorder";

    explicit WFrame(QQuickItem* parent = nullptr);

    bool process(QString& key, const QString& value) override;
    // Shapes and shadows of the design tool are accepted and not drawn.
    void setShape(const QString& value);
    void setShadow(const QString& value);
};
