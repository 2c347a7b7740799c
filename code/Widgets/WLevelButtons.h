#pragma once

#include "WSlider.h"

// The compact level control (kind "levelbutton"): a "+" and a "-" button with the caption and the value
// between them. It shares the fader's range, step and units, but every press is sent at once (no
// throttle), and the value is shown as text. The caption is the item's own text, with the control's label
// or a digital-link channel's label put in for a placeholder.
class WLevelButtons : public WSlider
{
    Q_OBJECT

public:
    static constexpr const char* KeyText = "text";
    static constexpr const char* KeyHasBorder = "hasBorder";
    static constexpr const char* KeyCircular = "isCircularEnabled";
    static constexpr const char* LabelPlaceholder = "*LABEL*";

    explicit WLevelButtons(QQuickItem* parent = nullptr);

    bool process(QString& key, const QString& value) override;
    /// The starting value into the transform and the value text; the caption's placeholder resolved.
    void initialUpdate() override;
    void setNode(HNode* node) override { WWidget::setNode(node); }
    void setTransform(TTransform* transform) override;
    void disconnectNodeSignalSlots() override {}

    // A device reply and a linked widget's value are shown as the fader shows them; the fader's reply
    // handling also writes the value text, through getLinkValue().

    /// The value shown for a position (percent of travel, or units), also written as the item's value text.
    float getLinkValue(float position) const override;

public slots:
    /// A press (or a repeat while held): the value is sent at once.
    void outputValue(int position) override;

protected:
    void sendNextValue() override;

private:
    /// Resolves "*LABEL*" and "*TITLE*" in the caption.
    void setLabel();
    /// The label of the channel that the control's title numbers ("Level 3" is channel index 2); the text
    /// unchanged when the title numbers no channel.
    QString channelLabel(const QString& text) const;
};
