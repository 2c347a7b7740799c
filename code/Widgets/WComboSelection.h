#pragma once

#include "WWidget.h"

#include <QStringList>

// The swatch row of a room-combining group (kind "comboselector"), bound to a group node: one coloured
// square per combination; the one picked is the combination that room clicks edit.
class WComboSelection : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList comboColors READ getComboColors NOTIFY comboColorsChanged)
    Q_PROPERTY(int count READ getCount NOTIFY comboColorsChanged)
    Q_PROPERTY(int selectedIndex READ getSelectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int sideMargins READ getSideMargins NOTIFY sideMarginsChanged)

public:
    static constexpr const char* KeySideMargins = "sideMargins";

    explicit WComboSelection(QQuickItem* parent = nullptr);

    void initialize() override;
    void destroy() override;
    /// The rectangle and "sideMargins".
    bool write(XmlWriter* writer) override;
    bool process(QString& key, const QString& value) override;
    void setState() override;
    /// The control keeps at least 15 by 40.
    void setParent(CControl* control) override;
    /// Takes the group's colours.
    void setNode(HNode* node) override;
    void disconnectNodeSignalSlots() override;

    QStringList getComboColors() const { return m_colors; }
    int getCount() const { return int(m_colors.size()); }
    /// The group's selected combination; 0 without a node.
    int getSelectedIndex() const;
    /// Changes the group's selected combination without notifying.
    void setSelectedIndex(int index);
    int getSideMargins() const { return m_sideMargins; }
    void setSideMargins(int margins);

    /// The swatch at the index; empty text outside the list.
    Q_INVOKABLE QString getComboColor(int index) const;
    /// A swatch was clicked: its combination becomes the selected one.
    Q_INVOKABLE void selectorClicked(int index);

public slots:
    void onUpdateComboColorList();

signals:
    void comboColorsChanged();
    void selectedIndexChanged();
    void sideMarginsChanged();

private:
    // Shown until the group's own list arrives with the node.
    QStringList m_colors = {QStringLiteral("crimson"), QStringLiteral("orange"), QStringLiteral("yellow"),
                            QStringLiteral("lime"),    QStringLiteral("skyblue"), QStringLiteral("orchid"),
                            QStringLiteral("sienna")};
    int m_sideMargins = 0;
};
