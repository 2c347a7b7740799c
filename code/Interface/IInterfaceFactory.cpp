#include "IInterfaceFactory.h"

#include "IInterface.h"
#include "ITcpClient.h"

namespace {

// Stand-in for the UDP client while it is not part of the build: a null
// transport that answers the client's type name, so the platform choice can
// already be made and checked. Replaced by the real client.
class IPendingClient : public IInterface
{
public:
    explicit IPendingClient(const QString& name) : m_name(name) {}
    QString getInterfaceName() override { return m_name; }

private:
    QString m_name;
};

IInterface* makeUdpClient()
{
    return new IPendingClient(QStringLiteral("UDPClient Interface"));
}

} // namespace

IInterface* IInterfaceFactory::getInterface(const QString& platform)
{
    // Whole-string, case-sensitive: "vra60" or "VRA60 " get the TCP client.
    if (platform == QLatin1String("VRA60"))
        return makeUdpClient();
    // "KVEX" (an amplifier reached through its proxy) and every other platform.
    return new ITcpClient;
}
