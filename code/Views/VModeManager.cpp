#include "VModeManager.h"

#include <QObject>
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
