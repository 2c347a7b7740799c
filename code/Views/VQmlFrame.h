#pragma once

#include "DQmlMessageDialog.h"

#include <QQuickView>

class CControl;
class MModel;
class MQmlInterface;
class MeterGaugeLocalization;
class QQmlComponent;

// The Qt Quick window of the panels. It registers the program's QML types, creates the bridge "intrf" from
// QmlInterface.qml, publishes it, and keeps the root item sized to the window.
class VQmlFrame : public QQuickView
{
    Q_OBJECT
public:
    explicit VQmlFrame(QWindow* parent = nullptr);
    ~VQmlFrame() override;

    // Registers the QML types once per process (also used by tests that load widget QML without a frame).
    static void registerTypes();

    void initialize(bool loadModel);
    void loadQmlInterface(QQmlEngine* engine);
    static void dumpErrors(QQmlComponent* component);
    void loadModel();
    void setModel(MModel* model);
    void loadSetupMenu(const QString& text);
    void updateView() {}
    // Dots per inch of the window's screen; 72 without a screen; the set resolution when one is set.
    float getScreenResolution() const;
    // Every frame takes this resolution in place of its screen's (0 gives the screen's back). A program that
    // draws the window without a display sets it: the offscreen platform's screen claims 100 dots per inch,
    // where a desktop screen has about 96, and a design's canvas is sized in inches.
    static void setScreenResolution(float dotsPerInch) { s_screenResolution = dotsPerInch; }
    // The resolution of a desktop screen, in dots per inch, as Xvfb's default screen gives it: 96 dots per inch
    // rounded to whole millimetres, 1280 x 1024 pixels on 339 x 271 mm, averaged over the two directions as Qt
    // does. Every example's window is 284x565 there.
    static constexpr float DesktopResolution = float((1280 / 339.0 + 1024 / 271.0) / 2 * 25.4);

    MQmlInterface* getInterface() const { return m_interface; }

signals:
    void addControl(CControl* control);
    void reloadCanvas();
    void resetCanvas();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWindow* m_parentWindow = nullptr;
    DQmlMessageDialog m_messageDialog;
    QQmlComponent* m_component = nullptr;
    MQmlInterface* m_interface = nullptr;
    MModel* m_model = nullptr;
    MeterGaugeLocalization* m_gauge = nullptr;
    static inline float s_screenResolution = 0.0f;
};
