#pragma once

#include "WPolygon.h"

#include <QMutex>

// The room polygon (kind "roomselector"), bound to a room node: shows whether the room is in a
// combination, and a press inside it moves the room into or out of the group's selected combination. The
// commands of the click come back from the node and go to the processor through the control's transform.
class WRoomSelection : public WPolygon
{
    Q_OBJECT
    Q_PROPERTY(bool isSelected READ getIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(float selectedOpacity READ getSelectedOpacity NOTIFY selectedOpacityChanged)
    Q_PROPERTY(float unselectedOpacity READ getUnselectedOpacity NOTIFY unselectedOpacityChanged)

public:
    static constexpr const char* KeySelectedOpacity = "selectedOpacity";
    static constexpr const char* KeyUnselectedOpacity = "unselectedOpacity";

    explicit WRoomSelection(QQuickItem* parent = nullptr);

    /// The rectangle, the two opacities and the shape's keys.
    bool write(XmlWriter* writer) override;
    /// The rectangle keys; "path" and "fieldcolor" taken and ignored (the fill follows the selection); the
    /// opacities; every other key as a polygon.
    bool process(QString& key, const QString& value) override;
    /// The room's colour as its node answers it.
    void setState() override;
    void setNode(HNode* node) override;
    void disconnectNodeSignalSlots() override;
    void setSGColor(QColor colour, int index, bool flag) override;

    /// Stores the colour; the room is selected while it is not the unselected colour.
    void setColor(const QString& colour, bool flag = false);
    QString getColor() const { return m_color; }
    bool getIsSelected() const { return m_isSelected; }
    float getSelectedOpacity() const { return m_selectedOpacity; }
    float getUnselectedOpacity() const { return m_unselectedOpacity; }

public slots:
    /// Starts the room's click unless the connection indicator is red; takes every press.
    bool outputPressed(float x, float y) override;
    void onQueryResponseReady();
    void onUpdateRoomColor(const QString& colour, int room);
    /// Sends the click's commands (each once).
    void onSendMessage(const QString& message, int room);
    /// Shows why the room could not join.
    void onShowErrorDialog(const QString& message, int room);

signals:
    void isSelectedChanged();
    void selectedOpacityChanged();
    void unselectedOpacityChanged();

private:
    void setIsSelected();

    QString m_color;
    QMutex m_colorLock;
    bool m_isSelected = false;
    float m_selectedOpacity = 0.3f;
    float m_unselectedOpacity = 0.3f;
    QMetaObject::Connection m_connections[4];
};
