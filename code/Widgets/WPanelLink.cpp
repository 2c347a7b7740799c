/*
 * Adds a jump target and picture settings to a label. process() takes the link's own keys and
 * leaves the rest to WLabel. A click arrives at selectPanel(), which starts the single-shot timer,
 * and onJumpTimerTimeout() then asks the model for the panel stored in m_targetPath.
 */
#include "WPanelLink.h"

#include "MModel.h"
#include "UArchive.h"

WPanelLink::WPanelLink(QQuickItem* parent)
    : WLabel(parent)
{
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setInterval(JumpDelayMs);
    connect(&m_jumpTimer, &QTimer::timeout, this, &WPanelLink::onJumpTimerTimeout);
}

bool WPanelLink::process(QString& key, const QString& value)
{
    if (key == QLatin1String(KeyKeepImageInBounds)) {
        // The key's presence is what counts; designs write it with various values.
        setProperty("keepImageInBounds", true);
    } else if (key == QLatin1String(KeyPath)) {
        m_targetPath = value;
    } else if (key == QLatin1String(KeyImagePath)) {
        setImage(value);
    } else if (key == QLatin1String(KeyImageValid)) {
        setMode(value);
    } else if (key == QLatin1String(KeyButtonMode)) {
        setView(value);
    } else if (key == QLatin1String(KeyHasBorder)) {
        // Text that is not a whole number parses as 0 and so gives no border.
        setProperty("hasBorder", value.toInt() != 0);
    } else {
        return WLabel::process(key, value);
    }
    return true;
}

void WPanelLink::setTransform(TTransform* transform)
{
    setTransformShowingReplies(transform, nullptr);
}

void WPanelLink::setImage(const QString& path)
{
    if (!m_pWidget || path.isEmpty())
        return;
    QString resolved = path;
    UArchive::instance()->fixPath(resolved);
    setProperty("imagePath", resolved);
}

void WPanelLink::setMode(const QString& mode)
{
    // Case matters: "text" shows the picture.
    setProperty("imageValid", mode != QLatin1String(TextMode));
}

void WPanelLink::setView(const QString& view)
{
    setProperty("buttonMode", view == QLatin1String(ButtonView));
}

// start() on a running timer begins the delay again, so the jump comes 5 ms after the last click
// of a burst.
void WPanelLink::selectPanel() { m_jumpTimer.start(); }

void WPanelLink::onJumpTimerTimeout()
{
    // A path that names no panel, the empty one included, is the model's to report.
    if (MModel* model = getModel())
        model->selectPanel(m_targetPath);
}
