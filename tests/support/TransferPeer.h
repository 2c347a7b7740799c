#pragma once

#include <QByteArray>

class QTcpSocket;

// The sending end of a design transfer, for tests of receive mode: a peer on the loopback interface.
namespace TransferPeer {

/// Connects peer to the transfer port on 127.0.0.1 (waiting at most patience ms) and writes bytes, flushed;
/// false when it did not connect. Call it while the receive waits, from the receive's own event loop.
bool send(QTcpSocket& peer, const QByteArray& bytes, int patience);

} // namespace TransferPeer
