#include "WWidgetFactory.h"

#include "WWidget.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace {
struct KindEntry
{
    const char* kind;
    const char* file;
};

// Tested in this order, exactly and case-sensitively ("Slider" and "levelbuttons" are no kinds).
constexpr KindEntry Kinds[] = {
    {"bounds", "QmlBounds.qml"},
    {"button", "QmlButton.qml"},
    {"cmdbutton", "QmlCmdButton.qml"},
    {"dialer", "QmlDialer.qml"},
    {"droplist", "QmlDroplist.qml"},
    {"image", "QmlImage.qml"},
    {"frame", "QmlFrame.qml"},
    {"label", "QmlLabel.qml"},
    {"region", "QmlRegion.qml"},
    {"panellink", "QmlPanelLink.qml"},
    {"slider", "QmlFader.qml"},
    {"textedit", "QmlTextEdit.qml"},
    {"textlink", "QmlTextLink.qml"},
    {"activeroomcombo", "QmlActiveRoomCombo.qml"},
    {"roomselector", "QmlRoomSelector.qml"},
    {"comboselector", "QmlComboSelector.qml"},
    {"levelbutton", "QmlLevelButtons.qml"},
    {"meter", "QmlMeter.qml"},
    {"meterimage", "QmlMeterImage.qml"},
};

// The native widget of a kind's item: the first descendant object that is a WWidget named "widget".
WWidget* findWidget(QObject* item)
{
    const QList<WWidget*> widgets = item->findChildren<WWidget*>(QString::fromLatin1(WWidgetFactory::WidgetObjectName));
    return widgets.isEmpty() ? nullptr : widgets.first();
}
} // namespace

WWidgetFactory::WWidgetFactory() = default;

WWidgetFactory::~WWidgetFactory() = default;

QString WWidgetFactory::qmlFileOf(const QString& kind)
{
    for (const KindEntry& entry : Kinds) {
        if (kind == QLatin1String(entry.kind))
            return QLatin1String(QmlFolder) + QLatin1String(entry.file);
    }
    return QString();
}

WWidget* WWidgetFactory::getWidget(QString& kind)
{
    const QString path = qmlFileOf(kind);
    return path.isEmpty() ? nullptr : loadWidget(path);
}

void WWidgetFactory::setParent(QObject* parent) { m_parent = qobject_cast<QQuickItem*>(parent); }

QObject* WWidgetFactory::getParent() const { return m_parent.data(); }

WWidget* WWidgetFactory::loadWidget(QString path)
{
    QQuickItem* item = loadQuickItem(path);
    if (!item)
        return nullptr;
    WWidget* widget = findWidget(item);
    if (!widget) {
        // Nothing refers to an item without its widget; left in the scene it would only pile up, once for
        // every further key of its element.
        qWarning() << "No widget named" << WidgetObjectName << "in the QML at path: " << path;
        delete item;
        return nullptr;
    }
    widget->setWidget(item);
    widget->initialize();
    return widget;
}

QQuickItem* WWidgetFactory::loadQuickItem(QString path)
{
    if (!m_context || !m_parent) {
        qDebug() << "Context and parent not ready for creation of quick item "
                 << "at path: " << path;
        return nullptr;
    }
    QQmlEngine* engine = m_context->engine();
    if (!engine) {
        qWarning() << "QQmlEngine not available for loading of quick item at "
                   << "path: " << path;
        return nullptr;
    }

    QQmlComponent component(engine, QUrl(path), QQmlComponent::PreferSynchronous);
    // The item is put under its parent before its bindings first run, so that bindings to "parent" (a
    // background image filling the scene) see it from the start.
    QObject* object = component.isError() ? nullptr : component.beginCreate(m_context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item)
        item->setParentItem(m_parent);
    if (object)
        component.completeCreate();

    if (component.isError()) {
        const QList<QQmlError> errors = component.errors();
        for (const QQmlError& error : errors)
            qWarning() << "Error loading QML at path: " << path << " Error message: " << error.toString();
        delete object;
        return nullptr;
    }
    if (!item) {
        qWarning() << "Creation of QML component yielded null at path: " << path;
        delete object;
        return nullptr;
    }
    // The control deletes the item when it terminates; the script engine's collector must never.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}
