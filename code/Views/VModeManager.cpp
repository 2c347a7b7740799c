#include "VModeManager.h"

#include <QObject>
#include <QQuickItem>
#include <QVariant>

VModeManager* VModeManager::s_instance = nullptr;

VModeManager* VModeManager::instance()
{
    if (!s_instance)
        s_instance = new VModeManager();
    return s_instance;
}

VModeManager::~VModeManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void VModeManager::cancelObject()
{
    if (m_modal)
        m_modal->setProperty("cancel", true);
}

bool VModeManager::showModal(QObject* object)
{
    m_modal = object;
    auto* item = qobject_cast<QQuickItem*>(object);
    auto* canvas = qobject_cast<QQuickItem*>(m_canvas.data());
    if (!item || !canvas)
        return false;
    item->setParentItem(canvas);
    // The keyboard is taken only now that the item is in the window, so that Escape reaches it: taken while
    // the item was made, outside the window, it is lost on entering it to whatever item had it last (the
    // loader of a dialog keeps it after its dialog has gone).
    item->forceActiveFocus();
    return true;
}
