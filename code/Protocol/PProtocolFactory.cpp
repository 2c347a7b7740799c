#include "PProtocolFactory.h"

#include "PFileProtocol.h"
#include "PProtocol.h"
#include "PVLDProtocol.h"
#include "PVRA60Protocol.h"

namespace {

// Stand-in for a device protocol class that is not part of the build yet: the
// base protocol answering the type name of the class it stands for, so the
// choice by platform can already be made and checked. Each is replaced by the
// real protocol class.
class PPendingProtocol : public PProtocol
{
public:
    explicit PPendingProtocol(const QString& name) : m_name(name) {}
    QString getProtocolName() override { return m_name; }

private:
    QString m_name;
};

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
    if (name == QLatin1String("File"))
        return makeFileProtocol();
    return nullptr;
}
