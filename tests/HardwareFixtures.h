#pragma once

#include "HNode.h"

#include <QPointer>
#include <QStringList>
#include <QXmlAttributes>

// Small builders for device-tree tests.
namespace HardwareFixtures {

// A property element as the project file gives it: "name=value", or
// "name:max:min" for a gain property.
inline QXmlAttributes property(const QString& text)
{
    QXmlAttributes attributes;
    const auto add = [&attributes](const QString& name, const QString& value) {
        attributes.append(name, QString(), name, value);
    };
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        add(QStringLiteral("name"), text.left(equals));
        add(QStringLiteral("value"), text.mid(equals + 1));
    } else {
        const QStringList parts = text.split(QLatin1Char(':'));
        add(QStringLiteral("name"), parts.value(0));
        add(QStringLiteral("max"), parts.value(1));
        add(QStringLiteral("min"), parts.value(2));
    }
    return attributes;
}

// Any element's attributes, from name/value pairs.
inline QXmlAttributes attributes(const QList<QPair<QString, QString>>& pairs)
{
    QXmlAttributes result;
    for (const auto& pair : pairs)
        result.append(pair.first, QString(), pair.first, pair.second);
    return result;
}

// Feeds property elements to a node in order.
inline void applyProperties(HNode* node, const QStringList& properties)
{
    for (const QString& text : properties)
        node->processProperty(property(text));
}

} // namespace HardwareFixtures
