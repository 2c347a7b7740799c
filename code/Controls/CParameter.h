#pragma once

#include <QString>

class QStandardItem;

// One entry of a device node's parameter list ("Level" shown by a slider, "Mute" by a button), read from the
// node's control template. The node that holds the list owns its parameters.
class CParameter
{
public:
    CParameter() = default;
    virtual ~CParameter() = default;

    // --- identity ----------------------------------------------------------------------------------------
    const QString& getText() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    const QString& getType() const { return m_type; }

    // --- tree view ---------------------------------------------------------------------------------------
    // The parameter's row in the device-tree view model; not owned.
    void setItem(QStandardItem* item) { m_pItem = item; }
    QStandardItem* getItem() const { return m_pItem; }
    // Icon resource of the control type; "" (with a debug line) for a type without an icon.
    QString getIconPath() const;

    // --- reading -----------------------------------------------------------------------------------------
    // One leaf of a "parameter" element: "text" and "type" are taken, other keys ignored. Always true.
    bool process(const QString& section, const QString& key, const QString& value);

    void trace() const;

private:
    QString m_text;
    QString m_type;
    QStandardItem* m_pItem = nullptr;
};
