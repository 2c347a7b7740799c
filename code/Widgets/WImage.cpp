/*
 * Turns a picture's template keys into item properties and switches the item between its own
 * rectangle and the scene background. initialize() puts the defaults in through the same setters
 * that process() uses for the template. The four saved numbers hold the rectangle from the switch
 * to background until the switch back, which restores it once and clears them.
 */
#include "WImage.h"

#include "UArchive.h"

#include <QDebug>
#include <QtGlobal>

WImage::WImage(QQuickItem* parent)
    : WWidget(parent)
{
}

void WImage::initialize()
{
    // Cleared first, because the negative mode set below would otherwise put back a rectangle kept
    // from before.
    m_savedX = m_savedY = m_savedWidth = m_savedHeight = NoGeometry;
    setImage("path", QLatin1String(DefaultImage));
    setBackgroundFillMode(-1);
    // The setter clamps 100.0 to 1.0, which is full opacity.
    setImageOpacity(100.0);
    setMaxCachedImageWidth(2048);
}

bool WImage::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String(KeyPath))
        setImage("path", value);
    else if (key == QLatin1String(KeyImageSize))
        setImageSize(value.toFloat());
    else if (key == QLatin1String(KeyFillMode))
        setBackgroundFillMode(value.toInt());
    else if (key == QLatin1String(KeyOpacity))
        setImageOpacity(value.toFloat());
    else if (key == QLatin1String(KeyMaxCachedWidth))
        setMaxCachedImageWidth(value.toInt());
    else
        return false;
    return true;
}

QRectF WImage::getWidgetBounds()
{
    if (getProperty("backgroundFillMode").toInt() >= 0) {
        qDebug() << "Returning empty bounds for image";
        return QRectF(0, 0, 0, 0);
    }
    return WWidget::getWidgetBounds();
}

void WImage::setImage(const char* name, const QString& path)
{
    if (!m_pWidget)
        return;
    // fixPath() works on its argument in place, so it gets a copy of the caller's path.
    QString resolved = path;
    UArchive::instance()->fixPath(resolved);
    setProperty(name, resolved);
}

void WImage::setBackgroundFillMode(int mode)
{
    if (!m_pWidget)
        return;
    // Read before the new mode is written, so that the geometry kept is the one the item had until
    // now.
    if (mode >= 0) {
        m_savedX = getProperty("x").toInt();
        m_savedY = getProperty("y").toInt();
        m_savedWidth = getProperty("width").toInt();
        m_savedHeight = getProperty("height").toInt();
    }
    setProperty("backgroundFillMode", mode);
    if (mode < 0 && m_savedX != NoGeometry) {
        setProperty("x", m_savedX);
        setProperty("y", m_savedY);
        setProperty("width", m_savedWidth);
        setProperty("height", m_savedHeight);
        m_savedX = m_savedY = m_savedWidth = m_savedHeight = NoGeometry;
    }
}

void WImage::setImageOpacity(double opacity)
{
    if (m_pWidget)
        setProperty("imageOpacity", qBound(0.01, opacity, 1.0));
}

void WImage::setMaxCachedImageWidth(int width) { setProperty("maxCachedImageWidth", width); }

void WImage::setImageSize(float size) { setProperty("imageSize", size); }
