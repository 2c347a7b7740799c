// Fuzz target: the processor's room-combining answers ("GRC {group},[..][..]") into the room-combining state of
// a chassis, through the protocol's pass-through reply and the room nodes that hand them to their group, then the
// lookups a room control makes (colour, combined rooms) and room clicks on the state the answers left.
#include "FuzzSupport.h"
#include "HChassis.h"
#include "HNodeFactory.h"
#include "HRCGroup.h"
#include "HRCGroupInfo.h"
#include "PVLDProtocol.h"
#include "RCGroup.h"
#include "TPassThrough.h"

#include "../tests/tst_transforms_fakes.h"

#include <memory>

namespace {

// Answers an input may hold, and clicks it may make.
constexpr int MaxReplies = 64;
constexpr int MaxClicks = 4;
// Groups of the chassis: one of router rooms that name which rooms they can join, one of combiner rooms.
constexpr int RouterGroup = 1;
constexpr int CombinerGroup = 2;
constexpr int RoomsPerGroup = 5;

HRCGroup* addGroup(HChassis& chassis, int number, HNodeFactory& factory)
{
    auto* group = new HRCGroup();
    group->setID(QString::number(number));
    chassis.addNode(group);
    group->setParent(&chassis);
    group->addRCRooms(&factory, false);
    return group;
}

void fillState(HRCGroupInfo* state)
{
    for (int room = 1; room <= RoomsPerGroup; ++room) {
        const QList<int> neighbours = {room - 1, room + 1};
        state->addRoom(room, QStringLiteral("Hall-East%1").arg(room), RouterGroup, RouterRoom, 10 + room, neighbours);
        state->addRoom(room, QStringLiteral("Annex-Room%1").arg(room), CombinerGroup, CombinerRoom, 20 + room, {});
    }
}

// What a room control asks of the state after every answer.
void lookAt(HRCGroupInfo* state)
{
    for (int group : {RouterGroup, CombinerGroup}) {
        for (int room = 0; room <= RoomsPerGroup + 1; ++room) {
            state->getRoomColor(group, room);
            QList<QString> names;
            state->getCombinedRooms(room, group, names);
            state->getComboIndexForRoomInfoUpdate(group, room);
        }
        if (RCGroup* g = state->getRCGroup(group)) {
            for (int combo = 0; combo < g->getComboCount(); ++combo)
                state->isRoomInCombo(1, group, combo);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Every input starts from the same state: a fresh chassis, whose state has applied no reply yet.
    {
        HChassis chassis(QStringLiteral("QDX"));
        HRCGroupInfo* state = chassis.getRCGroupInfo();
        fillState(state);
        HNodeFactory factory;
        addGroup(chassis, RouterGroup, factory);
        HRCGroup* combiner = addGroup(chassis, CombinerGroup, factory);
        if (combiner->getCount() == 0)
            std::abort();

        // The pass-through control of a room node, as a room control binds it.
        PVLDProtocol protocol;
        FakeControl control;
        control.node = combiner->getNode(0);
        control.attributes.terminate(QStringLiteral("list"));
        auto transform = std::make_unique<TPassThrough>();
        control.bind(transform.get());

        // Each line is one answer, as the worker cuts them at CR.
        const QList<QByteArray> lines = input.split('\r');
        for (int i = 0; i < lines.size() && i < MaxReplies; ++i) {
            protocol.processReply(lines.at(i), 9, transform.get());
            lookAt(state);
        }

        // Clicks from the first bytes: which group, which room, which combination is selected.
        for (int i = 0; i < int(size) && i < MaxClicks; ++i) {
            const int group = (data[i] & 0x80) ? CombinerGroup : RouterGroup;
            const int room = data[i] % (RoomsPerGroup + 2);
            const int selected = (data[i] >> 3) % 5 - 1;
            QString colour;
            state->toggleRoomInSelectedCombo(room, group, selected, colour);
            lookAt(state);
        }
        control.node = nullptr;
    }
    VlrFuzz::finishInput();
    return 0;
}
