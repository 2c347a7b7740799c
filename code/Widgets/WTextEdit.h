#pragma once

#include "WWidget.h"

// The read-only text beside a fader (kind "textedit"): it shows the value that the widget it is linked
// from stored in their shared transform, formatted by the transform.
class WTextEdit : public WWidget
{
    Q_OBJECT

public:
    explicit WTextEdit(QQuickItem* parent = nullptr);

    /// Records the control's format and decimals.
    void configure(CAttributes* attributes) override;
    bool process(QString& key, const QString& value) override;
    /// Shows the transform's display text and passes the report on along the chain.
    void linkValue(WWidget* source) override;

    QString getShownText() const { return m_text; }

private:
    QString m_text;
    QString m_format;
    int m_decimals = 0;
    // Set while a report travels on from here: a chain of links that comes back here ends.
    bool m_isForwarding = false;
};
