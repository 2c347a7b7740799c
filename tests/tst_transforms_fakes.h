#pragma once

// Stand-ins for the panel control and the device node that the transform
// tests bind records and transforms to.

#include "CAttributes.h"
#include "HNode.h"
#include "TTransform.h"
#include "TTransformFactory.h"

#include <QList>
#include <QScopedPointer>
#include <QString>

// A panel control reduced to what a record and a transform ask of it. Every
// live fake is findable by id, as controls are through their tree's root.
class FakeControl : public CAttributesHost
{
public:
    explicit FakeControl(unsigned int controlId = 0) : id(controlId)
    {
        attributes.setControl(this);
        registry().append(this);
    }
    ~FakeControl() override { registry().removeAll(this); }

    HNode* hostNode() override { return node; }
    TTransform* hostTransform() override { return transform; }
    TTransform* hostFindTransform(unsigned int controlId) override
    {
        for (FakeControl* c : registry()) {
            if (c->id == controlId)
                return c->transform;
        }
        return nullptr;
    }

    /// What a control does when it takes a transform.
    void bind(TTransform* t)
    {
        transform = t;
        t->incrementReference();
        t->setAttributes(&attributes);
        t->setNode(node);
        t->init();
    }

    /// Feeds one key of a "list" group.
    void set(const QString& key, const QString& value) { attributes.process(QStringLiteral("list"), key, value); }

    static QList<FakeControl*>& registry()
    {
        static QList<FakeControl*> all;
        return all;
    }

    unsigned int id = 0;
    HNode* node = nullptr;           // not owned
    TTransform* transform = nullptr; // not owned
    CAttributes attributes;
};

// A node that answers channel labels and card pins per channel and remembers
// the channel it was asked for.
class ChannelNode : public HNode
{
public:
    QString getChannelLabel(int i) override
    {
        askedChannel = i;
        return i >= 0 && i < labels.size() ? labels.at(i) : QString();
    }
    int getCardPin(int i) override
    {
        askedChannel = i;
        return i >= 0 && i < pins.size() ? pins.at(i) : -1;
    }

    QStringList labels;
    QList<int> pins;
    int askedChannel = -99;
};

// A room-combining group reduced to its query bookkeeping.
class GroupNode : public HNode
{
public:
    bool isQueryActive() override { return queryActive; }
    QString getQueryMessage() override { return QStringLiteral("GRC 2\r"); }
    void setQueryResponse(const QString& response) override { responses.append(response); }
    QString getQueryResponse() override { return QStringLiteral("stored"); }

    bool queryActive = false;
    QStringList responses;
};

// One transform bound to one fake control, as a control built from a
// template with the given set and node kind would hold it.
struct TransformRig
{
    // Node kinds: "" none, "level" a level group, "selector" a selector
    // group (type number "3"), "bgm" a background-music source.
    TransformRig(const QString& name, const QString& set, const QString& nodeKind, const QString& format = QString(),
                 const QString& units = QString())
    {
        control.set(QStringLiteral("transform"), name);
        control.set(QStringLiteral("set"), set);
        control.set(QStringLiteral("format"), format);
        control.set(QStringLiteral("units"), units);
        control.attributes.terminate(QStringLiteral("list"));
        if (nodeKind == QLatin1String("level"))
            node.setTypeNum(QStringLiteral("1"));
        else if (nodeKind == QLatin1String("selector"))
            node.setTypeNum(QStringLiteral("3"));
        else if (nodeKind == QLatin1String("bgm"))
            node.setIsBGMSourceNode(true);
        if (!nodeKind.isEmpty())
            control.node = &node;
        transform.reset(TTransformFactory::getTransform(name));
        if (transform)
            control.bind(transform.data());
    }

    HNode node;
    FakeControl control;
    QScopedPointer<TTransform> transform;
};
