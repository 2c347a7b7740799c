/*
 * Turns a platform word into a new protocol object by testing case-sensitive prefixes in a fixed
 * order. Several prefixes lead to the same processor protocol, and a word that fits no test gives
 * null, which the caller has to handle.
 */
#include "PProtocolFactory.h"

#include "PFileProtocol.h"
#include "PProtocol.h"
#include "PVLDProtocol.h"
#include "PVRA60Protocol.h"

namespace {

PProtocol* makeProcessorProtocol()
{
    return new PVLDProtocol;
}

PProtocol* makeLoudspeakerProtocol()
{
    return new PVRA60Protocol;
}

PProtocol* makeFileProtocol()
{
    return new PFileProtocol;
}

bool beginsWith(const QString& name, const char* word)
{
    return name.startsWith(QLatin1String(word), Qt::CaseSensitive);
}

} // namespace

PProtocol* PProtocolFactory::getProtocol(const QString& name)
{
    // First match wins; "KVEX..." passes the "KVE" test.
    if (beginsWith(name, "Veltrane") || beginsWith(name, "QDX"))
        return makeProcessorProtocol();
    if (beginsWith(name, "VRA60"))
        return makeLoudspeakerProtocol();
    if (beginsWith(name, "TRV") || beginsWith(name, "KVE"))
        return makeProcessorProtocol();
    // Compared whole, unlike the prefixes above: "File2" gives null.
    if (name == QLatin1String("File"))
        return makeFileProtocol();
    return nullptr;
}
