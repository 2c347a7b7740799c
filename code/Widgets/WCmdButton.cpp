/*
 * Turns the template keys of a command button into item properties, and a press into a command for
 * the linked widget, a posted system command, or both. process() offers each key to the shared
 * rectangle and data handlers before its own setters, and outputPressed() later uses the two texts
 * stored that way.
 */
#include "WCmdButton.h"

#include "MModel.h"
#include "UArchive.h"

#include <QTimer>

WCmdButton::WCmdButton(QQuickItem* parent)
    : WWidget(parent)
{
}

bool WCmdButton::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value))
        return true;
    if (key == QLatin1String(KeyCommand))
        setCommand(value);
    else if (key == QLatin1String(KeySystemCommand))
        setSystemCommand(value);
    else if (key == QLatin1String(WWidget::KeyTitle))
        setTitle(value);
    else if (key == QLatin1String(KeyOnImage))
        setImage("image", value);
    else if (key == QLatin1String(KeyImageSize))
        setImageSize(value.toFloat());
    else if (key == QLatin1String(KeyHasBorder))
        setProperty("hasBorder", value.toInt() != 0);
    else
        return false;
    return true;
}

void WCmdButton::setTitle(QString title)
{
    if (!m_pWidget)
        return;
    setProperty("text", title);
    setProperty("hasText", true);
}

void WCmdButton::setImage(const char* name, const QString& value)
{
    if (!m_pWidget)
        return;
    // Only the flag is cleared; a path set earlier stays in the item, unseen.
    if (value.isEmpty()) {
        setProperty("hasImage", false);
        return;
    }
    QString path = value;
    if (!value.contains(QLatin1Char('.')))
        path = QLatin1String("../images/") + value + QLatin1String(".png");
    // fixPath() changes the local copy in place, so it has to run before the path reaches the
    // item.
    UArchive::instance()->fixPath(path);
    setProperty(name, path);
    setProperty("hasImage", true);
}

void WCmdButton::setImageSize(float size) { setProperty("imageSize", size); }

void WCmdButton::outputPressed()
{
    // The command goes out even when it is empty; without a linked widget it is dropped.
    if (WWidget* link = getLinkedWidget())
        link->doCommand(m_command);
    if (m_systemCommand.isEmpty())
        return;
    // A system command may close the design this button belongs to ("Receive..." opens the design that
    // arrived), so it runs from the event loop once the press has been handled, and holds only the model.
    if (MModel* model = getModel())
        QTimer::singleShot(0, model, [model, text = m_systemCommand] { model->systemSettings(text); });
}
