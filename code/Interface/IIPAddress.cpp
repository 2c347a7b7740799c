#include "IIPAddress.h"

namespace {
constexpr int FieldCount = 4;
// A field that does not exist reads as the broadcast octet, never as part of a real address.
constexpr int NoField = 255;

int shiftOf(int i) { return 8 * (FieldCount - 1 - i); }
} // namespace

int IIPAddress::getField(int i) const
{
    // Negative indexes are treated like the ones past the end: no caller means them.
    if (i < 0 || i >= FieldCount)
        return NoField;
    return int((m_address.toIPv4Address() >> shiftOf(i)) & 0xFF);
}

void IIPAddress::setField(int i, unsigned char value)
{
    if (i < 0 || i >= FieldCount)
        return;
    quint32 ip = m_address.toIPv4Address();
    ip &= ~(quint32(0xFF) << shiftOf(i));
    ip |= quint32(value) << shiftOf(i);
    m_address = QHostAddress(ip);
}
