#pragma once

#include "IQueuedClient.h"
#include "IUDPClientThread.h"

#include <QAbstractSocket>
#include <QByteArray>

class QUdpSocket;

// The transport of a loudspeaker array: no connection, one local UDP socket.
// Each message goes out as one datagram to the device's address and port, and
// each datagram that comes back is one reply for the worker (IUDPClientThread).
// The address, port, worker and queues are kept as in every queued client
// (IQueuedClient).
//
// Only datagrams whose sender is the device's own address are taken: any other
// host on the network could otherwise answer a query, fake a reboot outcome or
// a fault state. The sender's port is not compared, because nothing fixes the
// port an array answers from.
//
// The client never goes online: getStatus() stays false for a loudspeaker.
class IUDPClient : public IQueuedClient<IUDPClientThread>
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
    QString getInterfaceName() override;

    /// A socket exists.
    bool isOpen() const { return m_pUDPSocket != nullptr; }
    /// The local port the socket is bound to; 0 without a socket.
    quint16 localPort() const;
    /// A message went out and the worker still waits for its answer (or is about to send it again).
    bool isAwaitingReply() const;

signals:
    /// close() dropped the socket: no message sent or queued before it will ever be answered.
    void closed();

public slots:
    void dataReady();
    void error(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void onMessageSendError(QByteArray bytes) override;
    /// Sends bytes as one datagram; reports the count sent (a failure never equals the size).
    void onSendMessage(const QByteArray& bytes, uint& bytesWritten) override;

private:
    bool isFromDevice(const QHostAddress& sender) const;

    QUdpSocket* m_pUDPSocket = nullptr; // child; made by open, dropped by close
};
