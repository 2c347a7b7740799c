#pragma once

#include "WButton.h"

// A clickable text or picture that stands for one numbered choice, such as one parameter set (kind
// "textlink"). A click sends the link's number; the device's answer tells every link bound to the same
// value which choice is current, and the one whose number it is draws itself highlighted. The highlight
// moves only when the device answers, never on the click itself.
class WTextLink : public WButton
{
    Q_OBJECT

public:
    static constexpr const char* KeyText = "text";
    static constexpr const char* KeyIndex = "index";
    static constexpr const char* KeyParamIndex = "paramidx";
    static constexpr const char* KeyScale = "scale";
    static constexpr const char* KeyButtonMode = "buttonmode";
    // The text that stands for the node's label.
    static constexpr const char* NodeLabelMark = "?";
    static constexpr const char* ButtonView = "Button";

    explicit WTextLink(QQuickItem* parent = nullptr);

    void destroy() override;
    bool process(QString& key, const QString& value) override;
    /// The device's current choice into the item.
    void setState() override;
    void setNode(HNode* node) override { WWidget::setNode(node); }
    void setTransform(TTransform* transform) override;
    bool hasAttributes() override { return true; }
    void disconnectNodeSignalSlots() override {}

    /// The caption: the value, or the node's label for "?".
    void loadParamText(const QString& value);
    /// The number becomes the node's index, whatever the value.
    void loadNodeIndex();
    /// The number becomes the value read as a decimal integer.
    void loadParamIndex(const QString& value);
    /// Older templates: text only.
    void loadLegacy();
    void setView(const QString& view);

    int getIndex() const { return m_index; }
    int getCurrent() const { return m_current; }

public slots:
    /// The item was clicked: the link's number goes to the device.
    void outputClicked();

private:
    // -1 until a key gives one; a link without one sends -1, as it always has.
    int m_index = -1;
    int m_current = -1;
};
