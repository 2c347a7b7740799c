/*
 * Plays the sender over TCP; on success the connection stays open, and closing the socket is left
 * to the caller.
 */
#include "TransferPeer.h"

#include "PFileProtocol.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace TransferPeer {

bool send(QTcpSocket& peer, const QByteArray& bytes, int patience)
{
    peer.connectToHost(QHostAddress::LocalHost, PFileProtocol::transferPort());
    if (!peer.waitForConnected(patience))
        return false;
    peer.write(bytes);
    peer.flush();
    return true;
}

} // namespace TransferPeer
