/*
 * Stores the arguments of each call in lists that tests read. A reply is recorded before the
 * callback runs, so the callback already finds it there.
 */
#include "RecordingProtocol.h"

bool RecordingProtocol::readData(const QByteArray& reply, QString tag)
{
    lines.append(reply);
    tags.append(tag);
    if (onLine)
        onLine(reply);
    return false;
}

void RecordingProtocol::checkForSubscriptionResponseTimeout(QString expected)
{
    timeouts.append(expected);
}

void RecordingProtocol::clearSubscriptions()
{
    ++clearSubscriptionsCalls;
}

bool RecordingProtocol::onOnlineStateChanged(bool online)
{
    onlineChanges.append(online);
    emit onlineStateChanged(online);
    return false;
}
