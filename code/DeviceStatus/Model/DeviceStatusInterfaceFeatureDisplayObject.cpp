/*
 * Translates the numeric kind and colour of a dashboard row into the words the views work with.
 * Both are worked out from the row's public fields at each call, so nothing has to be updated when
 * a field changes.
 */
#include "DeviceStatusInterfaceFeatureDisplayObject.h"

DeviceStatusInterfaceFeatureDisplayObject::DeviceStatusInterfaceFeatureDisplayObject(QObject* parent)
    : QObject(parent)
{
}

QString DeviceStatusInterfaceFeatureDisplayObject::getItemDisplayType() const
{
    // The field is a plain int, so a number outside the enum can get here.
    switch (itemDisplayType) {
    case typeIndicator: return QStringLiteral("typeIndicator");
    case typeText: return QStringLiteral("typeText");
    case typeError: return QStringLiteral("typeError");
    case typeWarning: return QStringLiteral("typeWarning");
    case typeHeader: return QStringLiteral("typeHeader");
    default: return QString();
    }
}

QString DeviceStatusInterfaceFeatureDisplayObject::getIndicatorColorValue() const
{
    switch (indicatorColor) {
    case red: return QStringLiteral("red");
    case orange: return QStringLiteral("orange");
    case yellow: return QStringLiteral("yellow");
    case gray: return QStringLiteral("gray");
    case green: return QStringLiteral("green");
    default: return QStringLiteral("black");
    }
}
