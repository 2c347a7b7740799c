// Processor replies without a network: how a reply line finds its routes,
// what the routing table answers for each query, how each struct reads its
// line, which meter entry a control takes, and the subscription probe's answer.
#include "tst_vldprotocol_rig.h"

#include "TPassThrough.h"

using namespace VldRig;

using Keys = QList<QPair<QString, QString>>;

namespace {

// The ASCII acknowledge byte, put in front of a line to play a confirmation. What follows depends
// on the struct: a module value turns into SYNC_ERROR, while a preset or a room combining line is
// dropped.
constexpr char Ack = 0x06;
// The ASCII refusal byte. A module line that starts with it delivers nothing even when a
// well-formed value follows, and on its own it is dropped by room combining.
constexpr char Nak = 0x15;

// A node that looks channel labels up, as the digital-link and Dante cards do.
class LabelledChannelsNode : public HNode
{
public:
    // The position in this list is the entry's zero-based index, so R1 gives 2. An unknown label
    // gives -1, the value the meter code reports as an invalid channel index.
    int getChannelIndex(QString label) override { return QStringList{"L1", "L2", "R1", "R2"}.indexOf(label); }
};

} // namespace

// No link is opened here; lines are handed in by one of two ways. processReply goes straight to
// the reader of the given struct and skips the routing table, so it can pair a control with a line
// that is not its own. readData looks the line up in the table first and serves the routes it
// finds. The tests of SMSubscriptionManager alone go one level lower and check the table's
// answers.
class TstVldProtocolReplies : public QObject
{
    Q_OBJECT

private slots:
    // --- routing keys ---------------------------------------------------------------------
    void linesFindTheirRoutes_data()
    {
        QTest::addColumn<QString>("address"); // what the route was registered for
        QTest::addColumn<uint>("structIndex");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("routed");

        // The route is registered with the complete query, CR included, while the reply has =-10.5
        // in that place. The two meet on the part before the equals sign.
        QTest::newRow("module value") << "GA\"Gain 1\">1\r" << 1u << "GA\"Gain 1\">1=-10.5" << true;
        QTest::newRow("module, other label") << "GA\"Gain 1\">1\r" << 1u << "GA\"Gain 2\">1=-10.5" << false;
        // A value containing another equals sign is not split at the first one: the line finds no
        // route at all.
        QTest::newRow("two equals signs") << "GA\"Gain 1\">1\r" << 1u << "GA\"Gain 1\">1=a=b" << false;
        // The commas inside the brackets do not spoil the match here, whereas one comma too many
        // makes a group line unroutable.
        QTest::newRow("room combining") << "GRC 5\r" << 9u << "GRC 5,[1,2][3,4]" << true;
        QTest::newRow("meter as sent") << "GL 1a\r" << 10u << "GL 1a [0,1]" << true;
        // Meter addresses match regardless of the case of their hex digits. Module labels are
        // treated differently: in the reply tests gain 1 does not match Gain 1.
        QTest::newRow("meter in lower case") << "GL 1A\r" << 10u << "GL 1a [0,1]" << true;
        QTest::newRow("meter without list") << "GL 1A\r" << 10u << "GL" << false;
        QTest::newRow("group") << "GG 1f\r" << 5u << "GG 1f,3" << true;
        // A group line must be exactly address and value. With a third part it is refused,
        // although its address is right.
        QTest::newRow("group, three parts") << "GG 1f\r" << 5u << "GG 1f,3,4" << false;
        // A preset is registered as S because its reply begins with S, while the query sent for it
        // is GS.
        QTest::newRow("preset") << "S" << 4u << "S 1a" << true;
        // The confirmation of a subscription does find the route. That it brings no value is
        // settled later, when the preset line is read.
        QTest::newRow("preset confirmation") << "SUB \"GS\"" << 4u << "SUB \"GS\",yes" << true;
        QTest::newRow("a lone word") << "S" << 4u << "S" << false;
    }

    void linesFindTheirRoutes()
    {
        QFETCH(QString, address);
        QFETCH(uint, structIndex);
        QFETCH(QString, line);
        QFETCH(bool, routed);

        SMSubscriptionManager manager;
        TStrV t;
        manager.subscribe(address, structIndex, &t, QString());
        const QList<RoutingInfo*> entries = manager.checkSubscriptions(line);
        QCOMPARE(entries.size(), routed ? 1 : 0);
        if (routed) {
            QCOMPARE(entries.first()->getTransform(), &t);
            // getStructIndex returns a signed int and the column is unsigned. QCOMPARE needs the
            // same type on both sides, hence the cast.
            QCOMPARE(entries.first()->getStructIndex(), int(structIndex));
        }
        // The first route of an empty table brought the probe's route.
        QCOMPARE(manager.checkSubscriptions("SUB,yes").size(), 1);
        // The probe's answer is recognised by this reserved struct index, so it travels through
        // the same table as ordinary replies. Exactly one such route may exist, however the table
        // was filled.
        QCOMPARE(manager.checkSubscriptions("SUB,yes").first()->getStructIndex(), RoutingInfo::ProbeStructIndex);
    }

    // --- what to send for a query -----------------------------------------------------------
    void onlyTheNewestTransformOfAKeyPolls()
    {
        SMSubscriptionManager manager;
        TStrV first, second;
        const QString query = "GA\"Gain 1\">1\r";
        // The return value tells the caller what to write: PollString means send the query,
        // SubcriptionActiveString means send nothing because another route already covers the key.
        QCOMPARE(manager.subscribe(query, 1, &first, QString()), SMSubscriptionManager::PollString);
        // The second registration is the newest route of the key; from now on it asks.
        QCOMPARE(manager.subscribe(query, 1, &second, QString()), SMSubscriptionManager::SubcriptionActiveString);
        // The first transform is still served but no longer asks. If both polled, each refresh
        // would put the same query on the wire twice.
        QCOMPARE(manager.subscribe(query, 1, &first, QString()), SMSubscriptionManager::SubcriptionActiveString);
        QCOMPARE(manager.subscribe(query, 1, &second, QString()), SMSubscriptionManager::PollString);

        const QList<RoutingInfo*> entries = manager.checkSubscriptions("GA\"Gain 1\">1=2");
        // Four calls left two routes, so asking again with a known transform adds no duplicate. A
        // duplicate would deliver each reply twice to the same control.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->getTransform(), &second); // newest first
        QCOMPARE(entries.at(1)->getTransform(), &first);
    }

    void aSubscribedKeyIsAskedOnce()
    {
        SMSubscriptionManager manager;
        // Has to come before the first registration: with the default setting the same call would
        // answer PollString.
        manager.supportsSubscription(true);
        TStrV t;
        const QString query = "GA\"Gain 1\">1\r";
        const QString subscribe = "SUB \"GA\"Gain 1\">1\"";
        // The plain query is answered with the request to subscribe, and nothing counts as
        // subscribed yet.
        QCOMPARE(manager.subscribe(query, 1, &t, QString()), SMSubscriptionManager::SubscribePrefix);
        // Registering the wrapped key is the step that records the subscription. Leaving it out
        // would make the next plain query ask to subscribe again.
        QCOMPARE(manager.subscribe(subscribe, 1, &t, QString()), SMSubscriptionManager::SubscribePrefix);
        // The plain query and the wrapped key are different strings but have to be recognised as
        // one parameter, otherwise each refresh would write another SUB.
        QCOMPARE(manager.subscribe(query, 1, &t, QString()), SMSubscriptionManager::SubcriptionActiveString);
    }

    void aPolledKeyIsSubscribedOnceSubscriptionsAreAccepted()
    {
        SMSubscriptionManager manager;
        TStrV t;
        // The preset is the awkward case, because its route address S and its query GS differ, so
        // the table cannot get one from the other by cutting off a prefix.
        QCOMPARE(manager.subscribe("S", 4, &t, "GS \r"), SMSubscriptionManager::PollString);
        manager.supportsSubscription(true);
        // A route left over from polling must not pass for a subscription. The same call now has
        // to ask for one, or the control would wait for values that are never pushed.
        QCOMPARE(manager.subscribe("S", 4, &t, "GS \r"), SMSubscriptionManager::SubscribePrefix);
        QCOMPARE(manager.subscribe("SUB \"GS\"", 4, &t, QString()), SMSubscriptionManager::SubscribePrefix);
        // The subscription was made under GS while this call names S. It is silent only because
        // the table ties the two together.
        QCOMPARE(manager.subscribe("S", 4, &t, "GS \r"), SMSubscriptionManager::SubcriptionActiveString);
    }

    void aDestroyedControlLeavesNoRouteBehind()
    {
        PVLDProtocol protocol;
        SMSubscriptionManager& manager = protocol.getSubscriptionManager();
        auto survivor = std::unique_ptr<Control>(Control::module(1, "Gain 1"));
        // Registered second, so it is the newest route and the one that polls. Destroying the
        // older control instead would not show whether the duty to poll passes on.
        auto gone = std::unique_ptr<Control>(Control::module(1, "Gain 1"));
        const QString query = "GA\"Gain 1\">1\r";
        QCOMPARE(manager.subscribe(query, 1, survivor->transform.get(), QString()), SMSubscriptionManager::PollString);
        QCOMPARE(manager.subscribe(query, 1, gone->transform.get(), QString()),
                 SMSubscriptionManager::SubcriptionActiveString);
        QCOMPARE(manager.subscribe(query, 1, survivor->transform.get(), QString()),
                 SMSubscriptionManager::SubcriptionActiveString);
        // Destroys the transform while the table still refers to it. Its route has to go with it,
        // or the next line would be delivered through a dangling pointer.
        gone.reset();

        // Goes through the routing table, unlike processReply, so a stale route would be followed
        // here.
        protocol.readData("GA\"Gain 1\">1=4", QString());
        QCOMPARE(survivor->reply(), QStringLiteral("4"));
        // A single reply shows that removing the dead route neither lost the survivor's route nor
        // doubled it.
        QCOMPARE(survivor->replyCount(), 1);
        // The newest transform of the key is gone, so the survivor polls again.
        QCOMPARE(manager.subscribe(query, 1, survivor->transform.get(), QString()), SMSubscriptionManager::PollString);
    }

    void aControlThatClearsTheRoutesOnItsReplyLeavesTheOthersServed()
    {
        PVLDProtocol protocol;
        auto first = std::unique_ptr<Control>(Control::module(1, "Gain 1"));
        auto second = std::unique_ptr<Control>(Control::module(1, "Gain 1"));
        protocol.getSubscriptionManager().subscribe("GA\"Gain 1\">1\r", 1, first->transform.get(), QString());
        protocol.getSubscriptionManager().subscribe("GA\"Gain 1\">1\r", 1, second->transform.get(), QString());
        // The newest hears first and takes the link down, which drops every route,
        // and its control goes with it.
        connect(second->transform.get(), &TTransform::replyValueReady, this, [&] {
            // Empties the table while readData is still delivering from it, so the delivery loop
            // must not depend on table entries after handing out a value.
            protocol.onOnlineStateChanged(false);
            // Deletes the transform whose signal is being emitted. Code that runs after the
            // emission must not touch that transform again.
            second.reset();
        });

        protocol.readData("GA\"Gain 1\">1=4", QString());
        QVERIFY(!second);
        // The first control is served although its route was dropped before its turn. The
        // receivers of a line therefore have to be settled before the first delivery, with those
        // destroyed since then left out.
        QCOMPARE(first->reply(), QStringLiteral("4"));
        // Finishing the delivery must not put any route back into the table.
        QVERIFY(protocol.getSubscriptionManager().isEmpty());
    }

    // --- module replies ----------------------------------------------------------------------
    void moduleReplies_data()
    {
        QTest::addColumn<uint>("structIndex");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value"); // null: nothing delivered

        QTest::newRow("value") << 1u << "Gain 1" << "" << QByteArray("GA\"Gain 1\">1=-10.5") << "-10.5";
        // Struct 0 is read like struct 1: a label and a single index.
        QTest::newRow("struct 0") << 0u << "Gain 1" << "" << QByteArray("GA\"Gain 1\">1=2") << "2";
        QTest::newRow("another label") << 1u << "Gain 2" << "" << QByteArray("GA\"Gain 1\">1=-10.5") << QString();
        // Labels are compared with case, so two controls whose names differ only in capitals stay
        // apart.
        QTest::newRow("label differs in case") << 1u << "gain 1" << "" << QByteArray("GA\"Gain 1\">1=3") << QString();
        QTest::newRow("no value") << 1u << "Gain 1" << "" << QByteArray("GA\"Gain 1\">1") << QString();
        // Only the text up to the first semicolon belongs to this reply, which leaves 5. The
        // second reply and the CR must not end up in the value.
        QTest::newRow("CR and a second reply cut off") << 1u << "Gain 1" << ""
                                                       << QByteArray("GA\"Gain 1\">1=5;GA\"Gain 1\">2=6\r") << "5";
        // The value 5 is not passed on: with the acknowledge byte in front, the control gets the
        // text SYNC_ERROR instead.
        QTest::newRow("acknowledgement") << 1u << "Gain 1" << "" << QByteArray(1, Ack) + "GA\"Gain 1\">1=5"
                                         << "SYNC_ERROR";
        QTest::newRow("refusal") << 1u << "Gain 1" << "" << QByteArray(1, Nak) + "GA\"Gain 1\">1=5" << QString();
        QTest::newRow("not GA") << 1u << "Gain 1" << "" << QByteArray("SA \"Gain 1\">1=5") << QString();
        // Struct 2 expects two indexes, as in >1>2, so a line with one is dropped even though its
        // label matches.
        QTest::newRow("wrong index count") << 2u << "Mix" << "" << QByteArray("GA\"Mix\">1=5") << QString();
        QTest::newRow("struct 2") << 2u << "Mix" << "" << QByteArray("GA\"Mix\">1>2=5") << "5";
        // Here the first of the two parts is a link name, Out 1, and the second is the index 2.
        // The blank after GA is accepted as well.
        QTest::newRow("struct 3 with a link") << 3u << "Mix" << "" << QByteArray("GA \"Mix\">Out 1>2=4") << "4";
        // The extra > splits the address into Out, 1 and 2, which is three parts where struct 3
        // expects two, so the line is dropped.
        QTest::newRow("struct 3, link holds >") << 3u << "Mix" << "" << QByteArray("GA \"Mix\">Out>1>2=4") << QString();
        // Struct 7 is matched by the control's channel label, Mic 1, and not by its own label,
        // Matrix. The next row has the names the other way round and delivers nothing.
        QTest::newRow("struct 7 by channel") << 7u << "Matrix" << "Mic 1" << QByteArray("GA\"Mic 1\">2=1") << "1";
        QTest::newRow("struct 7, node label") << 7u << "Matrix" << "Mic 1" << QByteArray("GA\"Matrix\">2=1")
                                              << QString();
        // A control without a channel label must not match a line whose quoted label is empty, or
        // it would pick up values meant for nobody.
        QTest::newRow("struct 7 without channel") << 7u << "Matrix" << "" << QByteArray("GA\"\">2=1") << QString();
        QTest::newRow("empty label") << 1u << "Gain 1" << "" << QByteArray("GA\"\">1=1") << QString();
        QTest::newRow("no closing quote") << 1u << "Gain 1" << "" << QByteArray("GA\"Gain 1>1=1") << QString();
        // Only four characters and a single quote: cutting out a label here without checking the
        // length first would read past the end.
        QTest::newRow("too short") << 1u << "G" << "" << QByteArray("GA\">") << QString();
        // Each of the two invalid bytes decodes to one U+FFFD, and the result is still delivered.
        // Bad encoding in a value is not a reason to drop the line.
        QTest::newRow("not UTF-8") << 1u << "Gain 1" << "" << QByteArray("GA\"Gain 1\">1=\xff\xfe") << "\uFFFD\uFFFD";
        QTest::newRow("unknown struct") << 12u << "Gain 1" << "" << QByteArray("GA\"Gain 1\">1=5") << QString();
    }

    void moduleReplies()
    {
        QFETCH(uint, structIndex);
        QFETCH(QString, label);
        QFETCH(QString, channel);
        QFETCH(QByteArray, line);
        QFETCH(QString, value);

        PVLDProtocol protocol;
        Control c(Keys{{"channelLabel", channel}}, {"label=" + label});
        // With the routing table skipped, the label and the number of indexes are checked by the
        // struct's reader alone, which is what the mismatching rows are there to show.
        protocol.processReply(line, structIndex, c.transform.get());
        // The test is for null and not for empty, so a row can state that nothing at all was
        // delivered, which is different from delivering an empty text.
        QCOMPARE(c.replyCount(), value.isNull() ? 0 : 1);
        if (!value.isNull())
            QCOMPARE(c.reply(), value);
    }

    void actionRepliesCarryTheirIndexes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("value");

        QTest::newRow("call state") << QByteArray("GA\"Src\">0>3=5") << 0 << 3 << "5";
        // Each index is read as one digit, so >27 gives 2. A state of 10 or more would therefore
        // be reported by its first digit.
        QTest::newRow("two-digit index reads its first digit") << QByteArray("GA\"Src\">1>27=5") << 1 << 2 << "5";
        // If the first index is not a number, both become -1, even though the second, 3, could be
        // read. The value 5 is delivered all the same.
        QTest::newRow("not a number") << QByteArray("GA\"Src\">x>3=5") << -1 << -1 << "5";
        // Only the index that is missing becomes -1; the first keeps its 0.
        QTest::newRow("empty last index") << QByteArray("GA\"Src\">0>=5") << 0 << -1 << "5";
        // With a single index no value is delivered, but the two stored indexes are still reset to
        // -1.
        QTest::newRow("one index") << QByteArray("GA\"Src\">0=5") << -1 << -1 << QString();
    }

    void actionRepliesCarryTheirIndexes()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, value);

        PVLDProtocol protocol;
        Control c(Keys{}, {"label=Src"});
        // 7 is none of the expected results, so a row that expects -1 proves the index was written
        // and not merely left alone.
        c.transform->setResponseIndex1(7);
        c.transform->setResponseIndex2(7);
        protocol.processReply(line, 8, c.transform.get());
        QCOMPARE(c.transform->getResponseIndex1(), first);
        QCOMPARE(c.transform->getResponseIndex2(), second);
        QCOMPARE(c.replyCount(), value.isNull() ? 0 : 1);
        if (!value.isNull())
            QCOMPARE(c.reply(), value);
    }

    // --- presets, groups, room combining -------------------------------------------------------
    void presetAndGroupReplies_data()
    {
        QTest::addColumn<uint>("structIndex");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value"); // null: nothing delivered

        QTest::newRow("preset") << 4u << QByteArray("S 1a") << "0x1a";
        QTest::newRow("preset with CR") << 4u << QByteArray("S 1a\r") << "0x1a";
        // The leading byte hides the S, so the line is not taken as a preset, and unlike a module
        // reply it yields no SYNC_ERROR.
        QTest::newRow("preset after an acknowledgement") << 4u << QByteArray(1, Ack) + "S 1a" << QString();
        // This line does reach the preset's route, so the reader itself has to recognise that it
        // holds no preset number. Otherwise the control would show part of the confirmation.
        QTest::newRow("preset confirmation") << 4u << QByteArray("SUB \"GS\",yes") << QString();
        QTest::newRow("group") << 5u << QByteArray("GG 1f,3") << "3";
        // The value ends at the semicolon, so the second group's reply does not leak into 3.
        QTest::newRow("group value cut at ;") << 5u << QByteArray("GG 1f,3;GG 2,4") << "3";
        // Struct 6 takes whatever follows the comma as it stands, so the value need not be a
        // number.
        QTest::newRow("name group") << 6u << QByteArray("GN 2,abc") << "abc";
        QTest::newRow("group without value") << 5u << QByteArray("GG 1f") << QString();
        QTest::newRow("group confirmation") << 5u << QByteArray("SUB \"GG 1f\",yes") << QString();
    }

    void presetAndGroupReplies()
    {
        QFETCH(uint, structIndex);
        QFETCH(QByteArray, line);
        QFETCH(QString, value);

        PVLDProtocol protocol;
        Control c(Keys{}, {"label=Any"});
        protocol.processReply(line, structIndex, c.transform.get());
        QCOMPARE(c.replyCount(), value.isNull() ? 0 : 1);
        if (!value.isNull())
            QCOMPARE(c.reply(), value);
    }

    void roomCombiningRepliesGoToTheGroup()
    {
        PVLDProtocol protocol;
        // Kept as a separate pointer because room combining replies arrive at the group node and
        // not at the control, so the test has to read them from there.
        auto* group = new GroupNode;
        Control c(Keys{}, {"label=Rooms"}, QString(), new TPassThrough, group);
        // The CR is removed, but the address GRC 2 stays in front: the group gets the whole line,
        // while a group value of struct 5 is cut down to what follows the comma.
        protocol.processReply("GRC 2,[1,2][3,4]\r", 9, c.transform.get());
        protocol.processReply(QByteArray(1, Nak), 9, c.transform.get());
        protocol.processReply(QByteArray(1, Ack) + "GRC 2,[1]", 9, c.transform.get());
        // Three lines went in and one came out. The bare refusal and the line behind an
        // acknowledgement were both dropped.
        QCOMPARE(group->responses, QStringList{"GRC 2,[1,2][3,4]"});
    }

    // --- meters ----------------------------------------------------------------------------------
    void meterEntries_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("parentTitle");
        QTest::addColumn<int>("pin");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("channelName");
        QTest::addColumn<int>("cardPin");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");   // null: dropped
        QTest::addColumn<QString>("warning"); // the fault named when dropped

        const QByteArray four = "GL 3 [1,2,3,4]";
        // Builds a list of 64 entries running from 0 to 63 in which each value equals its
        // position, so the expected value directly names the index that was chosen.
        QByteArray dante = "GL 7 [";
        for (int i = 0; i < 64; ++i)
            dante += (i ? "," : "") + QByteArray::number(i);
        dante += "]";

        // In a list of four, USB In counts from the start: offset 1 is index 1, which holds 2.
        QTest::newRow("USB In, offset 1") << "USB In" << "" << "" << -1 << -1 << 1 << "" << -1 << four << "2" << "";
        // USB Out counts from the middle: 2 + 1 = 3, and index 3 holds 4.
        QTest::newRow("USB Out, offset 1") << "USB Out" << "" << "" << -1 << -1 << 1 << "" << -1 << four << "4" << "";
        // 2 + 2 = 4 lies just past the last index, 3. The warning names the computed position and
        // not the offset that was configured.
        QTest::newRow("USB Out past the list") << "USB Out" << "" << "" << -1 << -1 << 2 << "" << -1 << four
                                               << QString() << "Bad USB Out offset: 4";
        QTest::newRow("USB In before the list") << "USB In" << "" << "" << -1 << -1 << -1 << "" << -1 << four
                                                << QString() << "Bad USB In offset: -1";
        // In a list of two, Out takes the second entry and In the first, whatever the port and
        // pin.
        QTest::newRow("PSTN Out") << "PSTN Out" << "" << "" << -1 << -1 << 0 << "" << -1 << QByteArray("GL B [7,8]")
                                  << "8" << "";
        QTest::newRow("PSTN In") << "PSTN In" << "" << "" << -1 << -1 << 0 << "" << -1 << QByteArray("GL B [7,8]")
                                 << "7" << "";
        // The same title with four entries no longer follows the In and Out rule. The port
        // decides: 5 mod 4 = 1, and index 1 holds 2.
        QTest::newRow("PSTN Out of four goes by port") << "PSTN Out" << "" << "" << -1 << 5 << 0 << "" << -1 << four
                                                       << "2" << "";
        QTest::newRow("VoIP Out, pin 1") << "VoIP 2 Out" << "" << "" << 1 << -1 << 0 << "" << -1 << four << "4" << "";
        QTest::newRow("VoIP In, pin 0") << "VoIP 2 In" << "" << "" << 0 << -1 << 0 << "" << -1 << four << "1" << "";
        // The 0 is not from the list, which holds 1 to 4. A pin that fits neither channel gives a
        // fixed 0 instead of a dropped reply.
        QTest::newRow("VoIP, pin 5") << "VoIP 2 Out" << "" << "" << 5 << -1 << 0 << "" << -1 << four << "0" << "";
        // With this parent title the pin is the index: pin 2 holds 3.
        QTest::newRow("amplifier input by pin") << "Analog In" << "" << "TRV-A4" << 2 << -1 << 0 << "" << -1 << four
                                                << "3" << "";
        // The parent title again selects the pin rule, and a pin that was never set, -1, is
        // refused with a warning instead of falling back to the port.
        QTest::newRow("amplifier input, no pin") << "Analog In" << "" << "KVE212" << -1 << -1 << 0 << "" << -1 << four
                                                 << QString() << "Invalid channel index: -1";
        // With this parent title the pin 2 is ignored and the port counts: 13 mod 4 = 1, so the
        // value is 2 and not 3.
        QTest::newRow("processor input by port") << "Analog In" << "" << "QDX-20" << 2 << 13 << 0 << "" << -1 << four
                                                 << "2" << "";
        // Port 16 is the first one outside 0 to 15. It is not wrapped to index 0: no rule applies
        // and the complete line is delivered.
        QTest::newRow("port beyond sixteen") << "Analog In" << "" << "" << -1 << 16 << 0 << "" << -1 << four
                                             << QString::fromLatin1(four) << "";
        QTest::newRow("amplifier output by port") << "Amp Output" << "Amp Output" << "" << -1 << 6 << 0 << "" << -1
                                                  << QByteArray("GL 2 [0,1,2,3,4,5,6,7]") << "6" << "";
        // A channel name is set, but the plain node cannot look labels up, so the index stays -1
        // and the reply is dropped. meterChannelsLookedUpByLabel covers the case where the lookup
        // works.
        QTest::newRow("eight, channel without lookup") << "Link In" << "" << "" << -1 << -1 << 0 << "Ch-L2" << -1
                                                       << QByteArray("GL 2 [0,1,2,3,4,5,6,7]") << QString()
                                                       << "Invalid channel index: -1";
        // Outputs use the upper half of the 64 entries: 32 + 3 = 35. The input row below has the
        // same card pin and reads index 3.
        QTest::newRow("Dante output") << "Dante Out 1" << "" << "" << -1 << -1 << 0 << "" << 3 << dante << "35" << "";
        QTest::newRow("Dante input") << "Dante In 1" << "" << "" << -1 << -1 << 0 << "" << 3 << dante << "3" << "";
        // The card pin is the index for an input, and 64 is one past the last position, 63.
        QTest::newRow("Dante pin past the list") << "Dante In 1" << "" << "" << -1 << -1 << 0 << "" << 64 << dante
                                                 << QString() << "Invalid channel index: 64";
        QTest::newRow("no rule: the whole line") << "Other" << "" << "" << -1 << -1 << 0 << "" << -1
                                                 << QByteArray("GL 3 [1,2,3,4,5]") << "GL 3 [1,2,3,4,5]" << "";
        // A line without a complete list is dropped quietly: this row and the two after it name no
        // warning, unlike the rows with a bad index.
        QTest::newRow("no list") << "USB In" << "" << "" << -1 << -1 << 0 << "" << -1 << QByteArray("GL 3")
                                 << QString() << "";
        QTest::newRow("open list") << "USB In" << "" << "" << -1 << -1 << 0 << "" << -1 << QByteArray("GL 3 [1,2")
                                   << QString() << "";
        QTest::newRow("bare brackets") << "USB In" << "" << "" << -1 << -1 << 0 << "" << -1 << QByteArray("GL 3 [")
                                       << QString() << "";
    }

    void meterEntries()
    {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, parentTitle);
        QFETCH(int, pin);
        QFETCH(int, port);
        QFETCH(int, offset);
        QFETCH(QString, channelName);
        QFETCH(int, cardPin);
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        QFETCH(QString, warning);

        PVLDProtocol protocol;
        Control meter(Keys{{"struct", "10"}}, {"title=" + title, "label=" + label}, parentTitle);
        // Pin, port, offset, channel name and card pin are set after construction. In the rows -1
        // stands for a position that is not set, so each row leaves in play only the inputs its
        // rule should look at.
        meter.node.setPinIndex(pin);
        meter.node.setPortIndex(port);
        meter.transform->setIndexOffset(offset);
        meter.transform->setChannelName(channelName);
        meter.transform->setCardPin(cardPin);

        // Has to be announced before the line is processed. QTest fails the row if the warning
        // never appears, so this also checks its exact wording.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        protocol.processReply(line, 10, meter.transform.get());
        QCOMPARE(meter.replyCount(), value.isNull() ? 0 : 1);
        if (!value.isNull())
            QCOMPARE(meter.reply(), value);
    }

    void meterChannelsLookedUpByLabel()
    {
        PVLDProtocol protocol;
        Control meter(Keys{{"struct", "10"}}, {"title=Link In"}, QString(), new TStrV, new LabelledChannelsNode);
        // The part after the hyphen, R1, is what gets looked up. The node answers 2, and index 2
        // of the eight entries is c.
        meter.transform->setChannelName("Link-R1");
        protocol.processReply("GL 5 [a,b,c,d,e,f,g,h]", 10, meter.transform.get());
        QCOMPARE(meter.reply(), QStringLiteral("c"));
    }

    // --- the subscription probe -------------------------------------------------------------------
    void probeAnswer_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("supported");
        QTest::newRow("yes") << QByteArray("SUB,yes") << true;
        // A blank is accepted in place of the comma between SUB and the answer.
        QTest::newRow("yes after a blank") << QByteArray("SUB yes") << true;
        QTest::newRow("no") << QByteArray("SUB,no") << false;
    }

    void probeAnswer()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, supported);

        MModel model;
        ITcpClient client;
        PVLDProtocol protocol;
        protocol.setInterface(&client);
        protocol.setModel(&model);
        // The test registers no route itself, so connecting the interface and the model has to be
        // enough for the probe's answer to be recognised.
        protocol.readData(line, QString());
        QCOMPARE(protocol.isSubscriptionSupported(), supported);
        // The answer is kept by the protocol, the routing table and the client. If they disagreed,
        // queries could be registered for one mode and sent in the other.
        QCOMPARE(protocol.getSubscriptionManager().isSubscriptionSupported(), supported);
        // A no counts as known just as a yes does. Only a missing answer leaves the state open.
        QVERIFY(client.isSubscriptionStateKnown());
        QCOMPARE(client.supportsSubscriptions(), supported);

        // Going offline forgets the answer and every route.
        protocol.onOnlineStateChanged(false);
        QVERIFY(!protocol.isSubscriptionSupported());
        QVERIFY(!protocol.getSubscriptionManager().isSubscriptionSupported());
        // This includes the probe's own route, which is why the next connection has to ask again.
        QVERIFY(protocol.getSubscriptionManager().isEmpty());
    }

    void probeTimeOutOnALinkThatIsNotUpMeansNoSubscriptions()
    {
        ITcpClient client;
        PVLDProtocol protocol;
        // Neither a model nor an open connection is given, so the time-outs below meet a client
        // that is not up.
        protocol.setInterface(&client);
        // A time-out of an ordinary query says nothing about subscriptions and must leave the
        // state open.
        protocol.checkForSubscriptionResponseTimeout("GA\"Gain 1\">1=");
        QVERIFY(!client.isSubscriptionStateKnown());
        protocol.checkForSubscriptionResponseTimeout("SUB");
        QVERIFY(client.isSubscriptionStateKnown());
        // Here the unanswered probe settles the mode as polling. On a live link the same silence
        // leaves the state unknown, as
        // theProbeGoesOutOncePerConnectionHoweverOftenTheUserGoesOnline checks.
        QVERIFY(!client.supportsSubscriptions());
    }
};

VLR_TEST_MAIN(TstVldProtocolReplies)
#include "tst_vldprotocol_replies.moc"
