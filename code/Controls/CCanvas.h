#pragma once

#include <QString>
#include <QVariant>

class CCanvasRecord;
class MModel;
class VQmlFrame;
class XmlWriter;

// The target device of the design (screen diagonal, aspect, orientation), its skin and accent, and the canvas
// size in pixels computed for this screen. The main window owns one for the whole run.
class CCanvas
{
public:
    CCanvas() = default;
    virtual ~CCanvas() = default;

    void setModel(MModel* model) { m_model = model; }
    bool load(VQmlFrame* frame);
    void computeCanvas();
    float getScreenResolution() const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    float getSize() const { return m_size; }
    float getAspect() const { return m_aspect; }
    int getOrientation() const { return m_orientation; }
    QString getDevice() const { return m_device; }
    QString getSkin() const { return m_skin; }
    QString getAccent() const { return m_accent; }
    QString getText() const { return m_text; }
    bool getCentered() const { return m_horizontalCentre; }
    bool getMultiplyorDivide() const { return m_multiplyOrDivide; }
    void setMultiplyorDivide(bool value) { m_multiplyOrDivide = value; }

    void setToDefault();
    void reset();
    void reload();
    void forceUpdate() {}
    void setSkin(const QString& name);
    void doSkin();

    // One key of the design's canvas section, and the end of an element inside it.
    void processAttributes(QString& key, const QString& value);
    void terminateAttributes(const QString& key);

    // Sane bounds of the design's target screen: a diagonal up to 100 inches, an aspect from 1:10 to 10:1.
    static constexpr float kDefaultSize = 6.0f;
    static constexpr float kDefaultAspect = 16.0f / 9.0f;
    static constexpr float kMaxSize = 100.0f;
    static constexpr float kMinAspect = 0.1f;
    static constexpr float kMaxAspect = 10.0f;
    // The size or aspect when it is a finite number inside the bounds, else the default; ok tells which.
    static float saneSize(float size, bool* ok = nullptr);
    static float saneAspect(float aspect, bool* ok = nullptr);

    // The scene objects a design may name as its top or bottom row: "?" or "" (no row), or a file below
    // the program's own "qrc:/qml/objects/" once every percent escape is decoded and every "." and ".."
    // segment resolved. A row holding "%" or a backslash is refused outright. allowed is the row to use.
    static bool isAllowedRow(const QString& row, QString* allowed = nullptr);

    QString getInterfaceProperty(const char* name) const;
    bool setInterfaceProperty(const char* name, const QVariant& value);

    void setSize(float size);
    void setAspect(float aspect);
    void setDevice(const QString& device);
    void decideControlSizing();
    /// Device, size and aspect from the record (null is ignored).
    void setFromRecord(const CCanvasRecord* record);
    /// The canvas section as the control-panel reader takes it back.
    bool write(XmlWriter* writer);
    void trace() {}

private:
    // Sets the top or bottom row the design names, or the program's default row when it is refused.
    void setRow(const char* name, const QString& value);

    QString m_device;
    float m_size = 6.0f;
    float m_aspect = 16.0f / 9.0f;
    int m_orientation = 1;
    int m_width = 200;
    int m_height = 300;
    bool m_horizontalCentre = true;
    QString m_skin = "Light";
    QString m_accent = "Blue";
    QString m_text;
    MModel* m_model = nullptr;
    QString m_previousDevice;
    float m_previousSize = 6.0f;
    float m_previousAspect = 16.0f / 9.0f;
    bool m_multiplyOrDivide = false;
    bool m_resizeOnDeviceChange = false;
    VQmlFrame* m_frame = nullptr;
};
