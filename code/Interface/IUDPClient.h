#pragma once

#include "IInterface.h"
#include "UDPMessageItem.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QQueue>

class IUDPClientThread;
class QSemaphore;
class QUdpSocket;

// The transport of a loudspeaker array: no connection, one local UDP socket.
// Each message goes out as one datagram to the device's address and port, and
// each datagram that comes back is one reply for the worker (IUDPClientThread).
//
// Only datagrams whose sender is the device's own address are taken: any other
// host on the network could otherwise answer a query, fake a reboot outcome or
// a fault state. The sender's port is not compared, because nothing fixes the
// port an array answers from.
//
// The client never goes online: getStatus() stays false for a loudspeaker.
class IUDPClient : public IInterface
{
    Q_OBJECT

public:
    IUDPClient();
    ~IUDPClient() override;

    // --- IInterface -------------------------------------------------------
    /// Binds a new socket to any IPv4 address on a free port; true when bound.
    bool open() override;
    /// Stops message processing and drops the socket; false when there was none.
    bool close() override;
    void attach() override;
    void release() override;
    /// Queues a message for the worker (returns 0) or, for SendImmediate, sends it now
    /// (returns the bytes sent). Without a socket the message is lost.
    int writeData(const char* data, uint length, WaitType type, const char* expectedReply, int timeoutMs) override;
    QString getStatusLabel() override;
    void trace() override;
    QString getInterfaceName() override;
    QString getAddressString() override;
    void setAddress(const QHostAddress& address) override;
    void setPort(uint port) override;
    void setProtocol(PProtocol* protocol) override;

    /// A socket exists.
    bool isOpen() const { return m_pUDPSocket != nullptr; }
    /// Sets the online flag and emits interfaceStateChanged (no operation of the application calls it).
    void announceInterfaceChanged(bool online);
    /// The local port the socket is bound to; 0 without a socket.
    quint16 localPort() const;
    /// Messages waiting for the worker to send them.
    int queuedMessageCount() const { return m_messages ? int(m_messages->size()) : 0; }
    /// Datagrams received and not yet read by the worker.
    int queuedReplyCount() const { return m_replies ? int(m_replies->size()) : 0; }
    /// A message went out and the worker still waits for its answer (or is about to send it again).
    bool isAwaitingReply() const;

signals:
    void startMessageProcessing();
    void quitMessageProcessing();
    void replyReady();
    /// Declared for symmetry with the TCP client; never emitted.
    void connectionActive();
    /// close() dropped the socket: no message sent or queued before it will ever be answered.
    void closed();

public slots:
    void dataReady();
    void error(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void onMessageSendError(QByteArray bytes);
    /// Sends bytes as one datagram; reports the count sent (a failure never equals the size).
    void onSendMessage(const QByteArray& bytes, uint& bytesWritten);

private:
    bool isFromDevice(const QHostAddress& sender) const;

    QUdpSocket* m_pUDPSocket = nullptr; // child; made by open, dropped by close
    QHostAddress m_address;
    uint m_port = 0;
    IUDPClientThread* m_worker = nullptr; // child
    QQueue<UDPMessageItem>* m_messages = nullptr;
    QSemaphore* m_messageCount = nullptr;
    QQueue<QByteArray>* m_replies = nullptr;
    QSemaphore* m_replyCount = nullptr;
};
