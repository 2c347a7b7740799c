#pragma once

#include <QString>

class IInterface;

// Chooses the transport class of a chassis by its platform word.
class IInterfaceFactory
{
public:
    IInterfaceFactory() = default;
    virtual ~IInterfaceFactory() = default;

    /// A new transport for the platform (owned by the caller, never null):
    /// exactly "VRA60" gives the UDP client, anything else the TCP client.
    IInterface* getInterface(const QString& platform);
};
