// The amplifier side of a dashboard record: rows from the amplifier line's last status record.
#include "DeviceStatusInterfaceObject.h"

void DeviceStatusInterfaceObject::populateFromAmplifierProtocol()
{
}
