#pragma once

#include "IQueuedClient.h"

// Holds every link's wait for a reply, while it lives, far past anything a test waits for: a device that
// answers is then asked once, however late a loaded machine reads its answer, and what the device sees is what
// the program asked. A test whose device stays silent, and which needs the wait to run out, lets it go.
class ReplyTimeoutHold
{
public:
    static constexpr int HeldMs = 60000;

    ReplyTimeoutHold() { IQueuedClientBase::setReplyTimeoutOverride(HeldMs); }
    ~ReplyTimeoutHold() { IQueuedClientBase::setReplyTimeoutOverride(0); }
    ReplyTimeoutHold(const ReplyTimeoutHold&) = delete;
    ReplyTimeoutHold& operator=(const ReplyTimeoutHold&) = delete;

    /// Messages queued from now on wait the time-out their sender asked for again.
    void release() { IQueuedClientBase::setReplyTimeoutOverride(0); }
};
