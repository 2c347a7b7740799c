#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

class HNode;
class PProtocol;

// How a transport's worker treats a message after writing it.
enum WaitType
{
    WaitForAck = 0,          // the reply must begin with ACK (0x06)
    WaitForResponse = 1,     // the reply must begin with the expected text
    NoWait = 2,              // done once written
    SendImmediate = 3,       // written at once within the call, no queue, no reply
    WaitForMultiResponse = 4 // a batch: reply lines matched one to one with the CR-separated expected texts
};

// Base of every transport. A plain IInterface is the null transport: every
// operation does nothing, open() fails and writeData() accepts nothing, so a
// protocol bound to it sends nothing. Subclasses (TCP/UDP clients, TCP server)
// override what they support.
class IInterface : public QObject
{
    Q_OBJECT

public:
    IInterface();
    ~IInterface() override;

    // While true the TCP client drops processor meter requests. Set by an
    // amplifier-line chassis whenever it goes online or offline.
    bool meterRequestsBlocked = false;

    // --- state -----------------------------------------------------------
    /// Whether the link is up (only the TCP client ever changes it).
    bool getStatus() const { return m_online; }
    /// Failed message attempts counted by the client; reset when the online flag is announced.
    int getErrorCount() const { return m_errorCount; }

    // --- wiring ----------------------------------------------------------
    /// The chassis node that owns this transport (not owned).
    void setOwner(HNode* owner) { m_owner = owner; }
    HNode* getOwner() const { return m_owner; }
    /// The protocol that receives this transport's replies (not owned).
    PProtocol* getProtocol() const { return m_protocol; }
    /// How long a client's open() waits for its connection, in milliseconds (default 100).
    void setConnectTime(int ms) { m_connectWait = ms; }
    int getConnectTime() const { return m_connectWait; }

    // --- virtual operations (base behaviour = null transport) ------------
    virtual bool open();
    virtual bool close();
    virtual void attach();
    virtual void release();
    /// Queues (or with SendImmediate writes) a message; returns the count of bytes written at once.
    virtual int writeData(const char* data, uint length, WaitType type, const char* expectedReply, int timeoutMs);
    virtual int readData(char* buffer, uint size, char* expected, uint expectedSize);
    virtual bool waitOnWrite(int ms);
    /// Emits interfaceStateChanged with the current online flag.
    virtual void sendStatus();
    virtual QString getStatusLabel();
    virtual void trace();
    /// Type name, e.g. "TcpClient Interface"; "Null Interface" here.
    virtual QString getInterfaceName();
    virtual QString getAddressString();
    virtual void setAddress(const QHostAddress& address);
    virtual void setPort(uint port);
    virtual int getConnectionState();
    virtual void setProtocol(PProtocol* protocol);
    virtual bool isSubscriptionStateKnown();
    virtual void clearSubscriptions();
    virtual bool supportsSubscriptions();
    virtual void setSupportsSubscriptions(bool supported);
    virtual void startStatusTimer();

signals:
    /// The link went up or down, or a listener asked for the state (sendStatus).
    void interfaceStateChanged(bool isConnected);
    /// The TCP server's peer closed the connection.
    void connectionClose();

protected:
    /// Stores the online flag; subclasses announce it themselves.
    void setOnlineFlag(bool online) { m_online = online; }

    PProtocol* m_protocol = nullptr; // not owned
    HNode* m_owner = nullptr;        // not owned
    bool m_online = false;
    int m_errorCount = 0;
    int m_connectWait = 100;
};
