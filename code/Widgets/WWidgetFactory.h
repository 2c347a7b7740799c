#pragma once

#include <QPointer>
#include <QString>

class MModel;
class QObject;
class QQmlContext;
class QQuickItem;
class WWidget;

// Turns the name of a widget element of a control template ("slider", "label", ...) into a live widget: it
// creates the QML item of the kind's file inside the scene, finds the native widget declared in it, binds the
// two and hands the widget to the control. It owns nothing: the items belong to the scene and are deleted by
// their controls; it keeps no list of what it made.
class WWidgetFactory
{
public:
    // Where each kind's QML file lives in the resources.
    static constexpr const char* QmlFolder = "qrc:/qmlcontrol/";
    // Object name of the native widget inside a kind's QML file.
    static constexpr const char* WidgetObjectName = "widget";

    WWidgetFactory();
    virtual ~WWidgetFactory();

    /// The widget of a kind (exact, case-sensitive name); none for an unknown kind or when its QML cannot be made.
    virtual WWidget* getWidget(QString& kind);
    /// The item under which widget items are created; anything that is not a QQuickItem is stored as none.
    virtual void setParent(QObject* parent);
    virtual QObject* getParent() const;
    virtual QQmlContext* getContext() const { return m_context; }
    virtual MModel* getModel() const { return m_model; }
    void setContext(QQmlContext* context) { m_context = context; }
    void setModel(MModel* model) { m_model = model; }

    /// The QML file of a kind ("qrc:/qmlcontrol/..."); empty for a name outside the table.
    static QString qmlFileOf(const QString& kind);
    /// Creates the item of a QML file and binds the widget named "widget" inside it; none on any failure.
    WWidget* loadWidget(QString path);
    /// Creates the item of a QML file under the parent item, in the factory's context; none on any failure.
    QQuickItem* loadQuickItem(QString path);

private:
    QPointer<QQuickItem> m_parent;
    QQmlContext* m_context = nullptr; // not owned
    MModel* m_model = nullptr;        // not owned
};
