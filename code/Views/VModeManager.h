#pragma once

#include <QPointer>

class QObject;

// Process-wide holder of the QML canvas item and of the modal QML object shown now (a popup menu or a
// message dialog). Cancelling sets the modal object's "cancel" property, and the object closes itself.
class VModeManager
{
public:
    static VModeManager* instance();
    virtual ~VModeManager();

    void setQMLCanvas(QObject* canvas) { m_canvas = canvas; }
    QObject* getQMLCanvas() const { return m_canvas.data(); }

    void setObject(QObject* object) { m_modal = object; }
    QObject* getObject() const { return m_modal.data(); }
    void cancelObject();
    /// Makes object the modal object and, when it is a QML item and there is a canvas, lays it on the canvas
    /// and gives it the keyboard; whether it lies on the canvas.
    bool showModal(QObject* object);

private:
    VModeManager() = default;
    static VModeManager* s_instance;

    // Both are QML items that the scene may destroy at any time, so they are held as guarded pointers.
    QPointer<QObject> m_canvas;
    QPointer<QObject> m_modal;
};
