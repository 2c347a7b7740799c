#pragma once

// Controls and processor links for the processor-protocol tests: a panel
// control reduced to its attribute record, its node and its transform, and a
// protocol wired to a real TCP client that talks to the loopback simulator.

#include "TestSupport.h"
#include "tst_transforms_fakes.h"

#include "HardwareFixtures.h"
#include "ITcpClient.h"
#include "MModel.h"
#include "PVLDProtocol.h"
#include "ProcessorSimulator.h"
#include "ReplyTimeoutHold.h"
#include "TStrV.h"

#include <QSignalSpy>

#include <memory>

namespace VldRig {

constexpr int Patience = 5000; // upper bound for things that take milliseconds

// One panel control: a node (under an optional parent), its record and a
// text transform that holds the value to send and the last reply.
struct Control
{
    // keys: attribute keys of the control's record, e.g. {"struct","1"}, {"index1","3"}.
    // nodeProperties: project-file properties of the node, e.g. "label=Gain 1", "title=USB In".
    // The control takes t and customNode (a plain HNode when none).
    Control(const QList<QPair<QString, QString>>& keys, const QStringList& nodeProperties,
            const QString& parentTitle = QString(), TTransform* t = new TStrV, HNode* customNode = nullptr)
        : ownedNode(customNode ? customNode : new HNode), node(*ownedNode), transform(t)
    {
        if (!parentTitle.isEmpty()) {
            HardwareFixtures::applyProperties(&parent, {QStringLiteral("title=") + parentTitle});
            node.setParent(&parent);
        }
        HardwareFixtures::applyProperties(&node, nodeProperties);
        control.node = &node;
        for (const auto& key : keys)
            control.set(key.first, key.second);
        control.attributes.terminate(QStringLiteral("list"));
        control.bind(transform.get());
        replies = std::make_unique<QSignalSpy>(transform.get(), &TTransform::replyValueReady);
    }

    /// A struct-N control on a node with this label.
    static Control* module(uint structNum, const QString& label, int index1 = 1, int index2 = 0)
    {
        return new Control({{"struct", QString::number(structNum)},
                            {"index1", QString::number(index1)},
                            {"index2", QString::number(index2)}},
                           {QStringLiteral("label=") + label});
    }

    void setValue(const QString& value) { transform->setData(value); }
    QString reply() const
    {
        QString text;
        transform->getReplyData(text);
        return text;
    }
    int replyCount() const { return int(replies->count()); }

    HNode parent; // before node: a node walks its parents when it goes
    std::unique_ptr<HNode> ownedNode;
    HNode& node;
    FakeControl control;
    std::unique_ptr<TTransform> transform;
    std::unique_ptr<QSignalSpy> replies;
};

// A processor protocol on a TCP client against the simulator, wired as a
// chassis and the model wire them. It holds the reply wait (ReplyTimeoutHold):
// a test of a processor that does not answer releases it.
struct Link
{
    ReplyTimeoutHold timeout;
    ProcessorSimulator sim;
    MModel model;
    PVLDProtocol protocol;
    ITcpClient client; // goes before the protocol it reports to

    explicit Link(ProcessorSimulator::ProbeAnswer probe = ProcessorSimulator::ProbeAnswer::No)
    {
        sim.setProbeAnswer(probe);
        sim.listen();
        client.setAddress(QHostAddress::LocalHost);
        client.setPort(sim.port());
        client.setRetryInterval(100);
        client.setConnectTime(1000);
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        protocol.setModel(&model);
        // As the model does when a link reports that it went down.
        QObject::connect(&client, &IInterface::interfaceStateChanged, &client, [this](bool up) {
            if (!up)
                client.clearSubscriptions();
        });
    }

    /// Online, the simulator holds the connection, and the probe has been answered (or timed out).
    bool goOnline()
    {
        const int accepted = sim.connectionCount();
        return client.open() && QTest::qWaitFor([&] { return sim.connectionCount() > accepted; }, Patience)
            && QTest::qWaitFor([&] { return client.isSubscriptionStateKnown(); }, Patience);
    }

    /// Commands received since the last clear, each with its CR.
    QList<QByteArray> received() const { return sim.received(); }

    /// Waits until the simulator has received command (with its CR); true when it has.
    bool waitFor(const QByteArray& command) { return QTest::qWaitFor([&] { return sim.count(command) > 0; }, Patience); }

    /// Everything received before a harmless marker query, so that "nothing
    /// else was sent" is checked without waiting on a clock.
    QList<QByteArray> receivedUpToMarker()
    {
        const QByteArray marker = "GA\"marker\">1\r";
        const int before = sim.count(marker);
        client.writeData(marker.constData(), uint(marker.size()), NoWait, "", 200);
        if (!QTest::qWaitFor([&] { return sim.count(marker) > before; }, Patience))
            return {"marker never arrived"};
        QList<QByteArray> all = sim.received();
        all.removeAll(marker);
        return all;
    }
};

} // namespace VldRig
