#pragma once

#include "WLabel.h"

#include <QTimer>

// A caption or picture that makes another panel the current one when clicked (kind "panellink"). The jump
// runs from the event loop a few milliseconds after the click, so the QML click handler has returned before
// the scene it belongs to is hidden; a burst of clicks within that time gives one jump.
class WPanelLink : public WLabel
{
    Q_OBJECT

public:
    static constexpr const char* KeyKeepImageInBounds = "keepImageInBounds";
    static constexpr const char* KeyPath = "path";
    static constexpr const char* KeyImagePath = "imagepath";
    static constexpr const char* KeyImageValid = "imagevalid";
    static constexpr const char* KeyButtonMode = "buttonmode";
    static constexpr const char* KeyHasBorder = "hasBorder";
    // A mode of this text shows the caption; any other shows the picture.
    static constexpr const char* TextMode = "Text";
    static constexpr const char* ButtonView = "Button";
    static constexpr int JumpDelayMs = 5;

    explicit WPanelLink(QQuickItem* parent = nullptr);

    bool process(QString& key, const QString& value) override;
    /// Connects the transform's replies to a setState() that shows nothing: a link shows no device value.
    void setTransform(TTransform* transform) override;
    void setState() override {}

    /// The picture: a member of the open design archive resolves to its unpacked copy; empty changes nothing.
    void setImage(const QString& path);
    /// "Text" shows the caption, anything else the picture.
    void setMode(const QString& mode);
    /// Declared on the item for the designer's sake; the link looks the same either way.
    void setView(const QString& view);
    QString getTargetPath() const { return m_targetPath; }
    bool isJumpPending() const { return m_jumpTimer.isActive(); }

public slots:
    /// The item was clicked: the jump follows shortly.
    void selectPanel();
    void onJumpTimerTimeout();

private:
    QString m_targetPath;
    QTimer m_jumpTimer;
};
