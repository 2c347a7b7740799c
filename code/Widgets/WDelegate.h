#pragma once

#include <QString>

class QWidget;
class WWidgetFactory;

// Process-wide holder of what controls and widgets need without a path to the central model: the widget
// factory, the path of the control-panel file being read, the view's scale and aspect, the main window, and
// the counter that hands out control ids.
class WDelegate
{
public:
    /// The one delegate, made on the first call.
    static WDelegate* instance();
    virtual ~WDelegate();

    void setMainWindow(QWidget* window) { m_mainWindow = window; }
    QWidget* getMainWindow() const { return m_mainWindow; }

    /// The delegate owns the factory from here on (an earlier one is deleted).
    void setFactory(WWidgetFactory* factory);
    WWidgetFactory* getFactory() const { return m_factory; }

    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }
    void setAspect(float aspect) { m_aspect = aspect; }
    float getAspect() const { return m_aspect; }

    /// The control-panel file being read; the drop list finds its item files next to it.
    void setPath(const QString& path) { m_path = path; }
    QString getPath() const { return m_path; }

    /// Counts one up (modulo 2^32) and answers the new id. The count starts from the clock, so ids of
    /// different runs rarely meet.
    unsigned int getNewID() { return ++m_idCounter; }

private:
    WDelegate();
    static WDelegate* s_instance;

    WWidgetFactory* m_factory = nullptr;
    QString m_path;
    float m_scale = 1.0f;
    QWidget* m_mainWindow = nullptr;
    unsigned int m_idCounter = 0;
    float m_aspect = 16.0f / 9.0f;
};
