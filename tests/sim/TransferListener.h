#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The receiving end of a design transfer, for tests: a TCP server on 127.0.0.1 that accepts peers, keeps
// every byte they send (in arrival order, all peers together) and notes when they close.
class TransferListener : public QObject
{
    Q_OBJECT

public:
    explicit TransferListener(QObject* parent = nullptr);
    ~TransferListener() override;

    /// Listens on 127.0.0.1 and the port (0: one the system chooses); false when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;

    QByteArray received() const { return m_received; }
    int connectionCount() const { return m_connections; }
    int closedCount() const { return m_closed; }
    /// Called once per arrival, with all bytes received so far (tests react to the transfer's progress).
    void onArrival(std::function<void(const QByteArray&)> callback) { m_onArrival = std::move(callback); }

private:
    void accept();

    QTcpServer* m_server = nullptr;
    QByteArray m_received;
    int m_connections = 0;
    int m_closed = 0;
    std::function<void(const QByteArray&)> m_onArrival;
};

// A free loopback port: bound for a moment and released, so nothing listens there afterwards, and kept from the
// picks of the test programs that run beside this one; 0 when none was found.
quint16 unusedLoopbackPort();
