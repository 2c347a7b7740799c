#pragma once

// A scene for the dashboard's view, as the frame gives it: a Qt Quick window whose content item is the
// canvas the mode manager holds, and a context with the bridge's colours the dashboard reads ("intrf").
#include "DQmlDeviceStatusDialog.h"
#include "VModeManager.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>

#include <type_traits>

namespace DashboardTest {

// The first visible item of this name at or under the item (a hidden page's items are passed over).
inline QQuickItem* findVisible(QQuickItem* under, const QString& name)
{
    if (!under || !under->isVisible())
        return nullptr;
    if (under->objectName() == name)
        return under;
    const QList<QQuickItem*> children = under->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

struct Scene
{
    QQmlEngine engine;
    QQuickWindow window;
    QQmlPropertyMap bridge;
    DQmlDeviceStatusDialog dialog;

    explicit Scene(int width = 1280, int height = 800)
    {
        bridge.insert(QStringLiteral("statusBarColor"), QColor(QStringLiteral("#F3F3F3")));
        bridge.insert(QStringLiteral("statusBarShadow"), QColor(QStringLiteral("#19231F20")));
        engine.rootContext()->setContextProperty(QStringLiteral("intrf"), &bridge);
        engine.rootContext()->setContextProperty(QStringLiteral("deviceStatusController"), &dialog);
        window.resize(width, height);
        window.contentItem()->setSize(QSizeF(width, height));
        VModeManager::instance()->setQMLCanvas(window.contentItem());
        dialog.setPath(QStringLiteral("qrc:/qml/objects/deviceStatusObjects/QmlDeviceStatusRootView.qml"));
        dialog.setContext(engine.rootContext());
        window.show();
    }

    ~Scene()
    {
        dialog.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VModeManager::instance()->setQMLCanvas(nullptr);
    }

    QObject* root() const { return dialog.getRootItem(); }
    template <typename T = QObject*> T find(const char* name) const
    {
        return root() ? root()->findChild<std::remove_pointer_t<T>*>(QString::fromLatin1(name)) : nullptr;
    }
};

} // namespace DashboardTest
