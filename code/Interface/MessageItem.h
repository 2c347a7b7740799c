#pragma once

#include "IInterface.h"

#include <QByteArray>

// One message queued for a TCP client's worker: what to write, and how to
// judge the answer. Copied into and out of the queue by value.
struct MessageItem
{
    /// What the worker does after writing the bytes.
    WaitType type = NoWait;
    /// The bytes to write, exactly as the protocol built them.
    QByteArray data;
    /// The text a reply must begin with (WaitForResponse); empty matches every reply.
    QByteArray expectedReply;
    /// How long the worker waits for the reply, in milliseconds.
    int timeoutMs = 0;
};
