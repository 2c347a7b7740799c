#pragma once

#include "WWidget.h"

// A caption on a panel (kind "label"): rich text with the control's label put in for "*LABEL*", its
// alignment, face, colour, rotation and size. The fader puts its caption here; the panel link builds on it.
class WLabel : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* KeyText = "text";
    static constexpr const char* KeyAlign = "align";
    static constexpr const char* KeyFace = "face";
    static constexpr const char* KeyColor = "color";
    static constexpr const char* KeyRotation = "rotation";
    static constexpr const char* KeyScale = "scale";
    static constexpr const char* KeyEdit = "edit";
    static constexpr const char* KeySelect = "select";
    static constexpr const char* KeyAutoSize = "autosize";
    // Stands for the label of the control's node.
    static constexpr const char* LabelPlaceholder = "*LABEL*";
    // A control of this title shows the room part of a "group-room" node label.
    static constexpr const char* RoomNameTitle = "Room Name";

    explicit WLabel(QQuickItem* parent = nullptr);

    bool process(QString& key, const QString& value) override;
    /// Shows the text as rich text.
    void setTitle(QString title) override;

    /// Shows the text as rich text; false without item.
    bool setTextType(const QString& text);
    /// "center" and "right" (any letter case) centre or right-align; anything else aligns left.
    void setAlign(const QString& value);
    /// "bold", "italic" or "underline" wraps the text shown so far; other faces change nothing.
    void setFace(const QString& value);
    void setRotation(const QString& value);
    void setScale(const QString& value);
    void setEdit(const QString& value);
    void setSelEnable(const QString& value);
    void setAutoSize(const QString& value);
    void makeBold(QObject* item);
    void makeItalic(QObject* item);
    void makeUnderline(QObject* item);

private:
    /// The template text with "*LABEL*" replaced by the control's label.
    QString substituteLabel(const QString& text) const;
    void wrapText(QObject* item, const char* open, const char* close);
};
