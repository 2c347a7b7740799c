/*
 * Maps the template keys of a frame to properties of its item, trying the inherited rectangle keys
 * first and answering false for a key it does not know.
 */
#include "WFrame.h"

WFrame::WFrame(QQuickItem* parent)
    : WWidget(parent)
{
}

bool WFrame::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value))
        return true;

    if (key == QLatin1String(KeyShape))
        setShape(value);
    else if (key == QLatin1String(KeyShadow))
        setShadow(value);
    else if (key == QLatin1String(KeyFieldColor))
        setColor("fieldColor", value);
    else if (key == QLatin1String(KeyBorderColor))
        setColor("borderColor", value);
    else if (key == QLatin1String(KeyBorderWidth))
        setProperty("borderWidth", value.toFloat());
    else if (key == QLatin1String(KeyHasBorder))
        setProperty("hasBorder", value.toInt() != 0);
    else
        return false;
    return true;
}

// The empty body still counts: process() answers true for the key, so a template that names a
// shape is not told the key is unknown.
void WFrame::setShape(const QString& value) { Q_UNUSED(value) }

void WFrame::setShadow(const QString& value) { Q_UNUSED(value) }
