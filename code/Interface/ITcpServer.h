#pragma once

#include "IInterface.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// The receiving side of a design transfer: a listening TCP server that serves exactly one peer and hands
// every byte that peer sends to its protocol. It stops listening as soon as the peer is accepted, and it
// announces the peer's close with connectionClose().
//
// A peer that stalls is not waited for forever: after the idle time without a byte the transfer is
// reported as failed (transferFailed), as is a connection that breaks with a socket error.
class ITcpServer : public IInterface
{
    Q_OBJECT

public:
    ITcpServer();
    ~ITcpServer() override;

    // --- IInterface -------------------------------------------------------
    /// Starts listening on the listen address and port; true when listening.
    bool open() override;
    /// Drops the peer and the listener; true.
    bool close() override;
    /// Writes at once to the peer; 0 without one (nothing in the program writes through the server).
    int writeData(const char* data, uint length, WaitType type, const char* expectedReply, int timeoutMs) override;
    int readData(char* buffer, uint size, char* expected, uint expectedSize) override;
    void trace() override;
    QString getInterfaceName() override;
    void setPort(uint port) override;

    // --- listener -----------------------------------------------------------
    /// Where to listen: every IPv4 address of the host unless set (tests use the loopback address).
    void setListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    bool isListening() const;
    /// The port listened on (the one the system chose when the port is 0); 0 when not listening.
    quint16 serverPort() const;
    /// The address of the accepted peer; the null address before one connected.
    QHostAddress getPeerAddress() const { return m_peerAddress; }
    void debugMessage(const QString& text);

    /// Time without a byte from the peer after which the transfer counts as cut (30 s).
    static constexpr int DefaultIdleTimeoutMs = 30000;
    /// Seam: the idle time of servers made from now on; 0 or less restores the default.
    static void setIdleTimeout(int ms);
    static int idleTimeout();

signals:
    /// The transfer broke off: the peer fell silent or the connection failed. The text says why.
    void transferFailed(QString reason);

public slots:
    void newConnection();
    void error(QAbstractSocket::SocketError socketError);
    void serverror(QAbstractSocket::SocketError socketError);
    void stateChanged(QAbstractSocket::SocketState socketState);
    void connected();
    void disconnected();
    void readyRead();
    void readChannelFinished();
    void aboutToClose();

private:
    bool openServer();
    void onIdle();

    QTcpServer* m_server = nullptr; // made by open, dropped by close
    QTcpSocket* m_socket = nullptr; // the one peer, dropped by close
    uint m_port = 0;
    QHostAddress m_listenAddress{QHostAddress::AnyIPv4};
    QHostAddress m_peerAddress;
    QTimer m_idleTimer;
};
