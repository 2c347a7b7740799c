#pragma once

// A dashboard record of a VRA60 array wired as the application wires it (record -> PVRA60Protocol ->
// IUDPClient) and aimed at a loopback array simulator.
#include "DeviceStatusInterfaceObject.h"
#include "IKvexEndpoint.h"
#include "IUDPClient.h"
#include "IWebSocketClient.h"
#include "KvexAmpSimulator.h"
#include "PKVEXProtocol.h"
#include "PVRA60Protocol.h"
#include "ReplyTimeoutHold.h"
#include "Vra60Simulator.h"

#include <QStringList>
#include <QtCore/qtestsupport_core.h>

namespace DashboardTest {

// The rig holds the reply wait (ReplyTimeoutHold): a test of a silent array releases it.
struct ArrayRig
{
    ReplyTimeoutHold timeout;
    Vra60Simulator sim;
    IUDPClient client;
    PVRA60Protocol protocol;
    QObject chassis; // the record's parent, as a chassis would be
    DeviceStatusInterfaceObject* record = new DeviceStatusInterfaceObject(&chassis);

    explicit ArrayRig(const QString& title = QStringLiteral("Array 1"), bool open = true)
    {
        sim.listen();
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(sim.port());
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        if (open)
            client.open();
        record->setDeviceType(QStringLiteral("VRA60"));
        record->setProtocol(&protocol);
        record->setDisplayTitle(title);
        record->setIpAddress(QStringLiteral("127.0.0.1"));
    }
};

// A dashboard record of a KVEX amplifier, its protocol wired as its chassis wires it, against a loopback
// amplifier. The amplifier line's port points at the simulator while the rig lives.
struct AmplifierRig
{
    KvexAmpSimulator amp;
    IWebSocketClient socket;
    PKVEXProtocol protocol;
    QObject chassis;
    DeviceStatusInterfaceObject* record = new DeviceStatusInterfaceObject(&chassis);

    explicit AmplifierRig(const QString& title = QStringLiteral("Amplifier"))
    {
        amp.listen();
        IKvexEndpoint::setPortOverride(amp.port());
        protocol.setAddress(QStringLiteral("127.0.0.1"));
        protocol.connectWithWebsocketInstance(&socket);
        socket.open(QStringLiteral("127.0.0.1"));
        record->setDeviceType(QStringLiteral("KVEX"));
        record->setProtocol(&protocol);
        record->setDisplayTitle(title);
        record->setIpAddress(QStringLiteral("127.0.0.1"));
    }
    ~AmplifierRig() { IKvexEndpoint::setPortOverride(0); }

    /// Waits until the amplifier's telemetry has begun: a status request needs it to complete.
    bool waitForTelemetry(int ms = 10000)
    {
        return QTest::qWaitFor([this] { return protocol.hasMeters() && protocol.hasSlows(); }, ms);
    }
};

// A row as one line of text: "sequence kind name = value|colour [code: text]".
inline QString describe(const DeviceStatusInterfaceFeatureDisplayObject* row)
{
    QString text = QStringLiteral("%1 %2 %3").arg(row->sequenceNumber).arg(row->getItemDisplayType(), row->displayName);
    if (row->itemDisplayType == DeviceStatusInterfaceFeatureDisplayObject::typeText ||
        row->itemDisplayType == DeviceStatusInterfaceFeatureDisplayObject::typeWarning)
        text += QStringLiteral(" = ") + row->displayValue;
    else if (row->itemDisplayType != DeviceStatusInterfaceFeatureDisplayObject::typeHeader)
        text += QStringLiteral(" ") + row->getIndicatorColorValue();
    if (!row->errorCode.isEmpty() || !row->errorDisplayValue.isEmpty())
        text += QStringLiteral(" [") + row->errorCode + QStringLiteral(": ") + row->errorDisplayValue +
                QStringLiteral("]");
    return text;
}

inline QStringList describeRows(const DeviceStatusInterfaceObject* record)
{
    QStringList lines;
    for (const auto* row : record->getSortedDisplayItemList())
        lines << describe(row);
    return lines;
}

} // namespace DashboardTest
