#pragma once

#include "WWidget.h"

// A button that carries a command text and hands it to its linked widget when pressed (kind "cmdbutton").
// It sends nothing to a device itself; the item flashes on each press. A button given a system command
// (key "system", one of the texts the application's own menus post, such as "Receive...") posts it on each
// press, so that a design can offer what the desktop's setup menu does not.
class WCmdButton : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* KeyCommand = "command";
    static constexpr const char* KeyOnImage = "onimage";
    static constexpr const char* KeyImageSize = "imagesize";
    static constexpr const char* KeyHasBorder = "hasBorder";
    static constexpr const char* KeySystemCommand = "system";

    explicit WCmdButton(QQuickItem* parent = nullptr);

    bool process(QString& key, const QString& value) override;
    /// The caption, shown from now on.
    void setTitle(QString title) override;
    bool hasAttributes() override { return true; }

    void setCommand(const QString& command) { m_command = command; }
    QString getCommand() const { return m_command; }
    void setSystemCommand(const QString& command) { m_systemCommand = command; }
    QString getSystemCommand() const { return m_systemCommand; }
    /// An image name without "." is one of the program's images ("mute" is "../images/mute.png"); empty hides it.
    void setImage(const char* name, const QString& value);
    void setImageSize(float size);

public slots:
    /// The item was pressed: the command goes to the linked widget, the system command to the model.
    void outputPressed();

private:
    QString m_command;
    QString m_systemCommand;
};
