#include "IInterfaceFactory.h"

#include "IInterface.h"
#include "ITcpClient.h"
#include "IUDPClient.h"

IInterface* IInterfaceFactory::getInterface(const QString& platform)
{
    // Whole-string, case-sensitive: "vra60" or "VRA60 " get the TCP client.
    if (platform == QLatin1String("VRA60"))
        return new IUDPClient;
    // "KVEX" (an amplifier reached through its proxy) and every other platform.
    return new ITcpClient;
}
