#include "DeviceStatusInterfaceObject.h"

DeviceStatusInterfaceObject::DeviceStatusInterfaceObject(QObject* parent)
    : QObject(parent)
{
}

bool DeviceStatusInterfaceObject::setDeviceType(const QString& type)
{
    if (type == QLatin1String("VRA60")) {
        m_deviceType = LoudspeakerArray;
        return true;
    }
    if (type == QLatin1String("KVEX")) {
        m_deviceType = KvexAmplifier;
        return true;
    }
    m_deviceType = Unknown;
    return false;
}
