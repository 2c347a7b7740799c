#pragma once

// A dashboard record of a VRA60 array wired as the application wires it (record -> PVRA60Protocol ->
// IUDPClient) and aimed at a loopback array simulator.
#include "DeviceStatusInterfaceObject.h"
#include "IUDPClient.h"
#include "PVRA60Protocol.h"
#include "Vra60Simulator.h"

#include <QSignalSpy>
#include <QStringList>

namespace DashboardTest {

struct ArrayRig
{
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
