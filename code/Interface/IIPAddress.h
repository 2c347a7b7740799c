#pragma once

#include <QHostAddress>

// An IPv4 address edited octet by octet: the address dialog of a design transfer shows one field per octet
// and builds the address back from them.
class IIPAddress
{
public:
    IIPAddress() = default;
    virtual ~IIPAddress() = default;

    /// A copy of the address (the null address until one is set).
    QHostAddress getHostAddress() const { return m_address; }
    void setHostAddress(const QHostAddress& address) { m_address = address; }

    /// Always 4: the octets of an IPv4 address.
    int getFieldCount() const { return 4; }
    /// Octet i, 0 being the most significant (the first number of the dotted form); 255 for i outside 0 to 3.
    int getField(int i) const;
    /// Replaces octet i (0 to 3) and keeps the result as an IPv4 address; any other i changes nothing.
    void setField(int i, unsigned char value);

private:
    QHostAddress m_address;
};
