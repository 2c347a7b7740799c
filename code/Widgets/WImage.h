#pragma once

#include "WWidget.h"

// A picture on a panel (kind "image"), either in its own rectangle or, with a fill mode of 0 or more, as
// the background of the whole scene; then it gives its control no bounds, and its own rectangle is kept
// to be put back when it stops being the background.
class WImage : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* KeyPath = "path";
    static constexpr const char* KeyImageSize = "imagesize";
    static constexpr const char* KeyFillMode = "backgroundFillMode";
    static constexpr const char* KeyOpacity = "imageOpacity";
    static constexpr const char* KeyMaxCachedWidth = "maxCachedImageWidth";
    static constexpr const char* DefaultImage = "../images/default.png";
    // No rectangle is kept.
    static constexpr int NoGeometry = -999;

    explicit WImage(QQuickItem* parent = nullptr);

    /// Default picture, own rectangle, full opacity, 2048-pixel cache width.
    void initialize() override;
    bool process(QString& key, const QString& value) override;
    /// Empty for a background image, so that it does not widen its control's bounds.
    QRectF getWidgetBounds() override;

    /// Sets the item property to the path, or to the extracted copy of the open archive's member of that name.
    void setImage(const char* name, const QString& path);
    /// 0 or more: the mode of a background image (the rectangle is kept); negative: an image in its own
    /// rectangle (a kept rectangle is put back).
    void setBackgroundFillMode(int mode);
    /// Clamped to 0.01 .. 1.0.
    void setImageOpacity(double opacity);
    void setMaxCachedImageWidth(int width);
    void setImageSize(float size);

private:
    int m_savedX = NoGeometry;
    int m_savedY = NoGeometry;
    int m_savedWidth = NoGeometry;
    int m_savedHeight = NoGeometry;
};
