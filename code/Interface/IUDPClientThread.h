#pragma once

#include "IMessageWorker.h"
#include "UDPMessageItem.h"

class IUDPClient;

// The message worker of a UDP client. It takes one queued message at a time,
// has the client send it as one datagram, waits for the datagram that answers
// it, matches its lines against the expected reply prefixes, hands every line
// to the protocol with its tag, and sends a failed message again: four sends at
// most, after which the protocol gets "Timeout occoured" with the
// network-error marker.
//
// The life cycle (start, stop, the dispatch tick, the queues) is the one of
// every message worker (IMessageWorkerBase): like the TCP worker it derives
// from QThread only to run an idle event loop, and lives on the main thread.
class IUDPClientThread : public IMessageWorker<UDPMessageItem>
{
    Q_OBJECT

public:
    explicit IUDPClientThread(IUDPClient* client);

    /// Never used by the loudspeaker protocol: its replies are texts, not ACK bytes.
    bool checkACK() { return false; }

    /// Sends per message before the protocol is told of a network error.
    static constexpr int MaxSends = 4;

private:
    void sendCurrentMessage() override;
    bool checkForReply() override;
    /// A datagram answers the query in flight or fails it: an announced reply ends the wait.
    bool isEveryReplyDecisive() const override { return true; }
    bool checkQueryResponse();
    void receiveErrorDetected();
    void processNetworkErrorAfterRetryLmitReached();
    void checkAndStopMessageProcessing();

    IUDPClient* m_client = nullptr; // the parent
};
