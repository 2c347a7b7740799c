#pragma once

#include <QString>

class QWidget;
class WWidgetFactory;

// Process-wide holder of the widget factory and of the values that every widget reads (view scale, canvas
// aspect, the folder of the file being read) and source of unique widget ids.
class WDelegate
{
public:
    static WDelegate* instance();
    virtual ~WDelegate();

    void setMainWindow(QWidget* window) { m_mainWindow = window; }
    QWidget* getMainWindow() const { return m_mainWindow; }

    // The delegate owns the factory from here on.
    void setFactory(WWidgetFactory* factory);
    WWidgetFactory* getFactory() const { return m_factory; }

    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }
    void setAspect(float aspect) { m_aspect = aspect; }
    float getAspect() const { return m_aspect; }

    void setPath(const QString& path) { m_path = path; }
    QString getPath() const { return m_path; }

    // Counts up and returns the next id; the first id handed out is 1.
    unsigned int getNewID() { return ++m_idCounter; }

private:
    WDelegate() = default;
    static WDelegate* s_instance;

    WWidgetFactory* m_factory = nullptr;
    QString m_path;
    float m_scale = 1.0f;
    QWidget* m_mainWindow = nullptr;
    unsigned int m_idCounter = 0;
    float m_aspect = 16.0f / 9.0f;
};
