#include "WDelegate.h"

#include "WWidgetFactory.h"

#include <QDateTime>

WDelegate* WDelegate::s_instance = nullptr;

WDelegate::WDelegate()
    : m_idCounter(static_cast<unsigned int>(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu))
{
}

WDelegate* WDelegate::instance()
{
    if (!s_instance)
        s_instance = new WDelegate();
    return s_instance;
}

WDelegate::~WDelegate()
{
    delete m_factory;
    // The model deletes the delegate at the end of its life; a later model starts with a fresh one.
    if (s_instance == this)
        s_instance = nullptr;
}

void WDelegate::setFactory(WWidgetFactory* factory)
{
    if (factory == m_factory)
        return;
    delete m_factory;
    m_factory = factory;
}
