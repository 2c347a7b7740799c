#pragma once

// What the device-reply targets share: a dashboard record wired to a protocol as the device-status model
// wires it, with a documentation address (never contacted: the targets' transports are inert).
#include "DeviceStatusInterfaceObject.h"

#include <QObject>
#include <QString>

namespace VlrFuzz {

inline const QString DeviceAddress = QStringLiteral("192.0.2.1");

/// A record of the device type (owned by chassis) that has started its query cycle.
inline DeviceStatusInterfaceObject* startRecord(QObject* chassis, PProtocol* protocol, const QString& deviceType)
{
    auto* record = new DeviceStatusInterfaceObject(chassis);
    record->setDeviceType(deviceType);
    record->setProtocol(protocol);
    record->setDisplayTitle(deviceType);
    record->setIpAddress(DeviceAddress);
    record->fetchDataForInterfaceObject();
    return record;
}

} // namespace VlrFuzz
