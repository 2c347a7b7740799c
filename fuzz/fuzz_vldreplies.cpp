// Fuzz target: processor replies as a socket would deliver them, cut at points the input chooses, through the
// TCP client's reassembly (held tail, terminators, the quiet-time flush) and its worker into the protocol's
// routing table and the reply handler of every kind of route: module values, the parameter set, groups,
// meters and the pass-through of room combining. No socket is made and no event loop runs: the worker's
// dispatch is called directly after each piece, as its timer would.
#include "FuzzSupport.h"
#include "ITcpClient.h"
#include "ITcpClientThread.h"
#include "PVLDProtocol.h"
#include "TPassThrough.h"
#include "TStrV.h"

#include "../tests/HardwareFixtures.h"
#include "../tests/tst_transforms_fakes.h"

#include <memory>
#include <vector>

namespace {

// Pieces an input is cut into before the rest of it is handed over whole.
constexpr int MaxPieces = 8;

// One panel control waiting for one reply: its node, its record and its transform.
struct Route
{
    Route(const QList<QPair<QString, QString>>& keys, const QStringList& nodeProperties, TTransform* t,
          HNode* customNode = nullptr)
        : node(customNode ? customNode : new HNode), transform(t)
    {
        HardwareFixtures::applyProperties(node.get(), nodeProperties);
        control.node = node.get();
        for (const auto& key : keys)
            control.set(key.first, key.second);
        control.attributes.terminate(QStringLiteral("list"));
        control.bind(transform.get());
    }

    std::unique_ptr<HNode> node;
    FakeControl control;
    std::unique_ptr<TTransform> transform;
};

using Routes = std::vector<std::unique_ptr<Route>>;

Route* add(Routes& routes, Route* route)
{
    routes.emplace_back(route);
    return route;
}

// One route per reply kind (and per struct that reads its line differently), registered as the protocol
// registers them when their controls ask for their values.
void subscribeAll(Routes& routes, SMSubscriptionManager& table)
{
    const auto module = [&](uint structNum, const QString& label, const QString& query,
                            const QList<QPair<QString, QString>>& keys) {
        Route* r = add(routes, new Route(keys, {QStringLiteral("label=") + label}, new TStrV));
        table.subscribe(query, structNum, r->transform.get(), QString());
    };
    module(1, QStringLiteral("Gain 1"), PVLDProtocol::buildQueryStruct1(QStringLiteral("Gain 1"), 1),
           {{"struct", "1"}, {"index1", "1"}});
    module(2, QStringLiteral("Mixer"), PVLDProtocol::buildQueryStruct2(QStringLiteral("Mixer"), 2, 3),
           {{"struct", "2"}, {"index1", "2"}, {"index2", "3"}});
    module(7, QStringLiteral("Matrix"), PVLDProtocol::buildQueryStruct7(QStringLiteral("Mic 1"), 2),
           {{"struct", "7"}, {"channelLabel", "Mic 1"}, {"index2", "2"}});
    module(8, QStringLiteral("Dialer"), PVLDProtocol::buildQueryStruct8(QStringLiteral("Dialer"), 4),
           {{"struct", "8"}, {"index1", "4"}});

    Route* preset = add(routes, new Route({{"struct", "4"}}, {QStringLiteral("label=Presets")}, new TStrV));
    table.subscribe(QStringLiteral("S"), 4, preset->transform.get(), PVLDProtocol::buildQueryStruct4());

    Route* level = add(routes, new Route({{"struct", "5"}}, {QStringLiteral("label=Levels")}, new TStrV));
    table.subscribe(PVLDProtocol::buildQueryStruct5(0x1f), 5, level->transform.get(), QString());
    Route* names = add(routes, new Route({{"struct", "6"}}, {QStringLiteral("label=Names")}, new TStrV));
    table.subscribe(PVLDProtocol::buildQueryStruct6(2), 6, names->transform.get(), QString());

    // Meters: a plain one (the whole line), one that picks from the second half and one on a Dante card.
    Route* meter = add(routes, new Route({{"struct", "10"}}, {QStringLiteral("title=Level")}, new TStrV));
    table.subscribe(PVLDProtocol::buildQueryStruct10(0x1a), 10, meter->transform.get(), QString());
    Route* ports = add(routes, new Route({{"struct", "10"}}, {QStringLiteral("title=USB Out")}, new TStrV));
    table.subscribe(PVLDProtocol::buildQueryStruct10(2), 10, ports->transform.get(), QString());
    Route* dante = add(routes, new Route({{"struct", "10"}, {"cardPin", "3"}}, {QStringLiteral("title=Dante Out")},
                                         new TStrV));
    table.subscribe(PVLDProtocol::buildQueryStruct10(3), 10, dante->transform.get(), QString());

    // The pass-through hands room-combining answers to its group node.
    Route* rooms = add(routes, new Route({}, {QStringLiteral("label=Rooms")}, new TPassThrough, new GroupNode));
    table.subscribe(QStringLiteral("GRC 5\r"), 9, rooms->transform.get(), QString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const VlrFuzz::Split split = VlrFuzz::splitInput(data, size, MaxPieces);
    {
        Routes routes; // outlive the protocol and the client that may still name them
        PVLDProtocol protocol;
        ITcpClient client; // goes before the protocol it reports to
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        subscribeAll(routes, protocol.getSubscriptionManager());

        // As on a link whose processor pushes values: every reply line goes to the routing table.
        auto* worker = client.findChild<ITcpClientThread*>();
        if (!worker)
            std::abort();
        client.setSupportsSubscriptions(true);
        emit client.startMessageProcessing();

        qsizetype at = 0;
        const auto deliver = [&](const QByteArray& piece) {
            client.receiveBytes(piece);
            worker->onDispatch();
        };
        for (int length : split.lengths) {
            if (at >= split.payload.size())
                break;
            deliver(split.payload.mid(at, length));
            at += length;
        }
        if (at < split.payload.size())
            deliver(split.payload.mid(at));
        client.flushHeldReply();
        worker->onDispatch();

        emit client.quitMessageProcessing();
    }
    VlrFuzz::finishInput();
    return 0;
}
