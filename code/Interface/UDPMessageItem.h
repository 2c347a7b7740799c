#pragma once

#include "IInterface.h"

#include <QByteArray>

// One message queued for a UDP client's worker: one datagram and how to judge
// the datagram that answers it. Copied into and out of the queue by value.
struct UDPMessageItem
{
    /// WaitForResponse (one query) or WaitForMultiResponse (a batch of CR-terminated queries).
    WaitType type = NoWait;
    /// The datagram's bytes, exactly as the protocol built them.
    QByteArray data;
    /// The reply prefix; for a batch every query's prefix followed by CR.
    QByteArray expectedReply;
    /// How long one attempt waits for its reply, in milliseconds.
    int timeoutMs = 0;
};
