#pragma once

#include <QString>

class PProtocol;

// Chooses the protocol class from a chassis platform word (or "File").
class PProtocolFactory
{
public:
    PProtocolFactory() = default;
    virtual ~PProtocolFactory() = default;

    /// A new protocol (owned by the caller), or null for a word it does not know.
    PProtocol* getProtocol(const QString& name);
};
