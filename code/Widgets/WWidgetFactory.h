#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MModel;
class QQmlContext;
class QQuickItem;
class WWidget;

// Creates the widget of a control template's widget element: its QML item and the widget class behind it.
class WWidgetFactory
{
public:
    WWidgetFactory();
    virtual ~WWidgetFactory();

    // The item under which widget items are created; anything that is not a QQuickItem is stored as none.
    virtual void setParent(QObject* parent);
    QObject* getParent() const;
    void setContext(QQmlContext* context) { m_context = context; }
    QQmlContext* getContext() const { return m_context; }
    void setModel(MModel* model) { m_model = model; }
    MModel* getModel() const { return m_model; }

    // The widget for a widget element name; none for an unknown name or when its item cannot be made.
    virtual WWidget* getWidget(QString& name);

private:
    QPointer<QQuickItem> m_parent;
    QQmlContext* m_context = nullptr;
    MModel* m_model = nullptr;
};
