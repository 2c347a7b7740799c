#pragma once

// A QML scene for widget tests, offscreen: the real bridge object "intrf", a window whose content item is
// the parent of the widget items, and a widget factory handed to the delegate, so that panel controls build
// their widgets exactly as the control-panel reader makes them do.

#include "CCanvas.h"
#include "CControl.h"
#include "HNode.h"
#include "IInterface.h"
#include "MModel.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "VQmlFrame.h"
#include "WDelegate.h"
#include "WWidget.h"
#include "WWidgetFactory.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QXmlAttributes>
#include <QtTest>

namespace WidgetTest {

using Keys = QList<QPair<QString, QString>>;

// One widget element of a control template: its name and its keys in file order.
struct WidgetElement
{
    QString element;
    Keys keys;
};

// A protocol that records every transform handed to send(), as the text the device would receive, and
// when (nanoseconds since the recorder was made).
class SendRecorder : public PProtocol
{
public:
    struct Sent
    {
        QString text;
        qint64 atNs;
    };

    SendRecorder() { clock.start(); }

    using PProtocol::send;
    bool send(TTransform* transform) override
    {
        QString text;
        transform->getData(text);
        sent.append({text, clock.nsecsElapsed()});
        return true;
    }
    bool isSubscriptionSupported() override { return subscriptions; }

    QStringList texts() const
    {
        QStringList result;
        for (const Sent& s : sent)
            result.append(s.text);
        return result;
    }

    QList<Sent> sent;
    bool subscriptions = false;
    QElapsedTimer clock;
};

// A transport whose link state the test sets.
class FakeTransport : public IInterface
{
public:
    void setOnline(bool online) { setOnlineFlag(online); }
};

// Runs the event loop for a while (timers, replies, animations).
inline void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A node read from property elements "name=value".
inline HNode* makeNode(const QStringList& properties, PProtocol* protocol = nullptr, HNode* node = nullptr)
{
    if (!node)
        node = new HNode();
    for (const QString& property : properties) {
        const int equals = property.indexOf(QLatin1Char('='));
        QXmlAttributes attributes;
        attributes.append(QStringLiteral("name"), QString(), QStringLiteral("name"), property.left(equals));
        attributes.append(QStringLiteral("value"), QString(), QStringLiteral("value"), property.mid(equals + 1));
        node->processProperty(attributes);
    }
    node->setProtocol(protocol);
    return node;
}

// A central model whose canvas has a skin and an accent, as after opening a design.
struct SkinnedModel
{
    explicit SkinnedModel(const QString& skin = QStringLiteral("Light"), const QString& accent = QStringLiteral("Blue"))
    {
        QString key = QStringLiteral("device");
        canvas.processAttributes(key, QStringLiteral("Desktop"));
        key = QStringLiteral("skin");
        canvas.processAttributes(key, skin);
        key = QStringLiteral("accent");
        canvas.processAttributes(key, accent);
        model.setCanvas(&canvas);
    }
    ~SkinnedModel() { model.setCanvas(nullptr); }

    CCanvas canvas;
    MModel model;
};

class WidgetScene
{
public:
    WidgetScene()
    {
        VQmlFrame::registerTypes();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/QmlInterface.qml")));
        intrf = component.create();
        if (!intrf)
            qWarning() << component.errors();
        engine.rootContext()->setContextProperty(QStringLiteral("intrf"), intrf);
        engine.rootContext()->setContextProperty(QStringLiteral("setupMenuData"),
                                                 QStringList{QStringLiteral("About"), QStringLiteral("Exit")});
        window.resize(800, 600);
        factory = new WWidgetFactory();
        factory->setContext(engine.rootContext());
        factory->setParent(window.contentItem());
        WDelegate::instance()->setFactory(factory);
    }

    ~WidgetScene()
    {
        qDeleteAll(controls);
        for (const QPointer<QObject>& item : std::as_const(items))
            delete item.data();
        WDelegate::instance()->setFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete intrf;
    }

    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // A widget straight from the factory, outside any control.
    WWidget* make(const QString& kind)
    {
        QString name = kind;
        WWidget* widget = factory->getWidget(name);
        if (widget) {
            widget->setType(kind);
            items.append(widget->getWidget());
        }
        return widget;
    }

    // A control built as the control-panel reader builds it, then initialised.
    CControl* makeControl(HNode* node, const QString& title, const QString& type, const QList<WidgetElement>& widgets,
                          const Keys& attributes, MModel* model = nullptr, bool initialise = true)
    {
        auto* control = new CControl();
        control->setModel(model);
        control->setFunction(QString::fromLatin1(CControl::SectionControl));
        control->setTitle(title);
        control->setType(type);
        control->setNode(node);
        for (const WidgetElement& widget : widgets) {
            for (const auto& key : widget.keys) {
                QString element = widget.element;
                QString name = key.first;
                control->processWidget(element, name, key.second);
            }
            control->terminateWidget(widget.element);
        }
        QString section = QStringLiteral("list");
        for (const auto& key : attributes) {
            QString name = key.first;
            control->processAttributes(section, name, key.second);
        }
        control->terminateAttributes(section);
        if (initialise)
            control->init();
        controls.append(control);
        return control;
    }

    // Where a QML item's centre is in the window.
    static QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    QQmlEngine engine;
    QQuickWindow window;
    QObject* intrf = nullptr;
    WWidgetFactory* factory = nullptr; // owned by the delegate
    QList<CControl*> controls;
    QList<QPointer<QObject>> items;
};

// A test-only QML item that watches one property of a widget's item and, while the widget writes it, calls
// the widget back as a careless item would (the text is the body of a function of the widget "widget" and
// the watched item "watched"). Tests of the echo guards: what the widget writes must not go out again.
inline QObject* makeEchoItem(QQmlEngine& engine, QObject* watched, WWidget* widget, const char* property,
                             const QString& callBack)
{
    QString name = QString::fromLatin1(property);
    name[0] = name[0].toUpper();
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\n"
                                     "Item {\n"
                                     "    property QtObject watched\n"
                                     "    property QtObject widget\n"
                                     "    property int calls: 0\n"
                                     "    property bool busy: false\n"
                                     "    Connections {\n"
                                     "        target: watched\n"
                                     "        function on%1Changed() {\n"
                                     "            calls++\n"
                                     "            if (busy) return\n"
                                     "            busy = true; %2; busy = false\n"
                                     "        }\n"
                                     "    }\n"
                                     "}\n")
                          .arg(name, callBack)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/test/EchoItem.qml")));
    QObject* echo = component.create(engine.rootContext());
    if (!echo) {
        qWarning() << component.errors();
        return nullptr;
    }
    echo->setProperty("watched", QVariant::fromValue(watched));
    echo->setProperty("widget", QVariant::fromValue<QObject*>(widget));
    return echo;
}

// The widget of a control whose kind is the name.
template <typename T> T* widgetOf(CControl* control, const QString& kind)
{
    return qobject_cast<T*>(control->findWidget(kind));
}

// The item of that object name below root in the visual tree, which also holds what views and
// repeaters create (their delegates have no QObject parent); none when there is none.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == name)
            return child;
    }
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem* itemOf(WWidget* widget) { return widget ? qobject_cast<QQuickItem*>(widget->getWidget()) : nullptr; }

} // namespace WidgetTest
