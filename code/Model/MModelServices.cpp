// MModel: services of the model that the window does not use (QML items made on request, the active control,
// rewiring the widget factory, the application's state, the model's timers).

#include "MModel.h"

#include "CComposite.h"
#include "HRoot.h"
#include "MQmlInterface.h"
#include "WDelegate.h"
#include "WWidgetFactory.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>

QQuickItem* MModel::loadQuickItem(const QUrl& url, QObject* parent)
{
    if (!parent || !m_context || !m_context->engine())
        return nullptr;
    auto* component = new QQmlComponent(m_context->engine(), url, parent);
    QObject* object = component->create(m_context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        if (component->isError())
            qWarning() << "Cannot make a QML item of" << url << component->errors();
        // Anything but an item is of no use to the caller and would be lost.
        delete object;
    }
    return item;
}

CControl* MModel::getActiveControl(const QString& type)
{
    return m_scenes ? m_scenes->getActiveControl(type) : nullptr;
}

void MModel::reInitModel()
{
    if (!m_delegate || !m_userInterface)
        return;
    if (WWidgetFactory* factory = m_delegate->getFactory()) {
        factory->setParent(m_userInterface->getQMLView());
        factory->setContext(m_context);
        factory->setModel(this);
    }
}

void MModel::trace()
{
    if (m_root)
        m_root->trace();
}

QTimer* MModel::getTimer(const QString& name)
{
    return findChild<QTimer*>(name);
}

void MModel::setupSlots(const QObject* application)
{
    if (!application)
        return;
    connect(application, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
            SLOT(applicationStateChanged(Qt::ApplicationState)), Qt::UniqueConnection);
    // The slot leaves the model alone: the main window owns it and deletes it.
    connect(application, SIGNAL(aboutToQuit()), this, SLOT(aboutToQuit()), Qt::UniqueConnection);
}
