#pragma once

#include "WWidget.h"

#include <QStringList>

// The text strip of a room (kind "activeroomcombo"), bound to a room node: "Combined w/ " and the names of
// the rooms its combination joins it with, refreshed after each answer of the processor.
class WActiveCombo : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList roomNames READ getRoomNames NOTIFY otherRoomNamesChanged)
    Q_PROPERTY(int count READ getCount NOTIFY otherRoomNamesChanged)
    Q_PROPERTY(QString separator READ getSeparator NOTIFY separatorChanged)
    Q_PROPERTY(int sideMargins READ getSideMargins NOTIFY sideMarginsChanged)

public:
    static constexpr const char* KeyColor = "color";
    static constexpr const char* KeyScale = "scale";
    static constexpr const char* KeyBorderColor = "bordercolor";
    static constexpr const char* KeyBorderWidth = "borderwidth";
    static constexpr const char* KeySeparator = "separator";
    static constexpr const char* KeySideMargins = "sideMargins";
    static constexpr const char* KeyAutoSize = "autosize";

    explicit WActiveCombo(QQuickItem* parent = nullptr);

    void initialize() override;
    void destroy() override;
    void load(QObject* parentItem) override;
    /// The rectangle and every key of the strip: text colour and scale, border, separator, margins, autosize.
    bool write(XmlWriter* writer) override;
    bool process(QString& key, const QString& value) override;
    /// Reads the names of the combined rooms; notifies when their text changed.
    void setState() override;
    /// The control keeps at least 15 by 40.
    void setParent(CControl* control) override;
    void setNode(HNode* node) override;
    void disconnectNodeSignalSlots() override;

    QStringList getRoomNames() const { return m_roomNames; }
    int getCount() const { return int(m_roomNames.size()); }
    QString getSeparator() const { return m_separator; }
    int getSideMargins() const { return m_sideMargins; }
    void setScale(float scale);
    void setSideMargins(int margins);
    void setAutoSize(bool autoSize);

public slots:
    void onQueryResponseReady();

signals:
    void otherRoomNamesChanged();
    void separatorChanged();
    void sideMarginsChanged();

private:
    QStringList m_roomNames;
    // The names at the last notification; the first reading always notifies.
    QString m_lastNames = QStringLiteral("NOT_EMPTY");
    QString m_separator;
    int m_sideMargins = 0;
    QMetaObject::Connection m_replyConnection;
};
