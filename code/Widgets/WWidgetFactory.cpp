#include "WWidgetFactory.h"

#include "WWidget.h"

#include <QQuickItem>

WWidgetFactory::WWidgetFactory() = default;
WWidgetFactory::~WWidgetFactory() = default;

void WWidgetFactory::setParent(QObject* parent) { m_parent = qobject_cast<QQuickItem*>(parent); }

QObject* WWidgetFactory::getParent() const { return m_parent.data(); }

WWidget* WWidgetFactory::getWidget(QString& name)
{
    Q_UNUSED(name)
    return nullptr;
}
