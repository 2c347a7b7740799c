#pragma once

// Stand-ins shared by the panel tests: a widget kind that records what its control asks of it, a factory
// that makes it over a plain Qt Quick item (no QML file needed), and a protocol that counts queries.

#include "CControl.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "WDelegate.h"
#include "WWidget.h"
#include "WWidgetFactory.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

// A widget that remembers the control's calls.
class RecordingWidget : public WWidget
{
    Q_OBJECT
public:
    explicit RecordingWidget(QQuickItem* parent = nullptr) : WWidget(parent) {}

    void setChild(CControl* control) override { child = control; }
    CControl* getChild() override { return child; }
    void setLink(CControl* control) override { linkTarget = control; }
    using WWidget::setLink;
    void configure(CAttributes*) override { ++configured; }
    void initialUpdate() override { ++initialUpdates; }
    void setTitle(QString title) override { setProperty("text", title); }
    bool hasAttributes() override { return !propertiesTitle.isEmpty(); }
    bool hasProperties() override { return !propertiesTitle.isEmpty(); }
    QString getPropertiesTitle() override { return propertiesTitle; }

    QPointer<CControl> child;
    QPointer<CControl> linkTarget;
    int configured = 0;
    int initialUpdates = 0;
    QString propertiesTitle;
};

// Makes RecordingWidgets for the element names it knows, each bound to a new item under the factory's parent.
class RecordingWidgetFactory : public WWidgetFactory
{
public:
    explicit RecordingWidgetFactory(QQuickItem* scene) { setParent(scene); }

    WWidget* getWidget(QString& name) override
    {
        static const QStringList known = {"slider", "textedit", "button", "label", "frame", "bounds",
                                          "dropsite", "panellink", "droplist"};
        ++requests;
        if (!known.contains(name))
            return nullptr;
        auto* item = new QQuickItem(qobject_cast<QQuickItem*>(getParent()));
        auto* widget = new RecordingWidget(item);
        widget->setObjectName(QStringLiteral("widget"));
        widget->setWidget(item);
        widget->initialize();
        items.append(item);
        return widget;
    }

    int requests = 0;
    QList<QPointer<QQuickItem>> items;
};

// Counts the queries the controls send.
class CountingProtocol : public PProtocol
{
    Q_OBJECT
public:
    bool receive(TTransform* transform) override
    {
        queried.append(transform);
        return true;
    }
    using PProtocol::receive;

    QList<TTransform*> queried;
};

// A widget of a control by element name, as the recording kind.
inline RecordingWidget* recordingWidget(CControl* control, const QString& name)
{
    return control ? qobject_cast<RecordingWidget*>(control->findWidget(name)) : nullptr;
}
