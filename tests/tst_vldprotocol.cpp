// Processor commands as the processor sees them: the exact bytes of every
// struct's set and query on a loopback connection, which sets wait for an
// acknowledgement, the room-combining pass-through, meter queries, and
// commands refused because a text would break the command line.
#include "tst_vldprotocol_rig.h"

#include "PProtocolFactory.h"
#include "TPassThrough.h"

#include <QElapsedTimer>

using namespace VldRig;

using Keys = QList<QPair<QString, QString>>;

// Apart from the factory test, each test brings up its own Link to a simulated processor, builds a
// Control from record keys, and hands its transform to the protocol. What reached the simulator is
// then compared byte for byte with the expected commands. The received list is normally cleared
// after going online, because the handshake's own SUB command would otherwise be part of it.
// Answers take the way back through the protocol to the control, or to the group node for room
// combining, and arrive later, so the tests wait for them.
class TstVldProtocol : public QObject
{
    Q_OBJECT

private slots:
    // The cast yields null for any other protocol class, so the four platform names are shown to
    // share one implementation and not merely one protocol name.
    void factoryMakesTheProcessorProtocol()
    {
        for (const char* platform : {"QDX", "Veltrane", "TRV", "KVEX"}) {
            std::unique_ptr<PProtocol> protocol(PProtocolFactory().getProtocol(QString::fromLatin1(platform)));
            QVERIFY(qobject_cast<PVLDProtocol*>(protocol.get()));
            QCOMPARE(protocol->getProtocolName(), QStringLiteral("VLD"));
        }
    }

    // --- every struct's set and query on the wire ---------------------------------------
    void setAndQueryBytes_data()
    {
        QTest::addColumn<uint>("structNum");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("index1");
        QTest::addColumn<int>("index2");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("linkValue"); // null: no linked control
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("setResult");
        // False does not mean that nothing was written: the preset and group rows expect false
        // here and still expect their query bytes on the wire.
        QTest::addColumn<bool>("queryResult");
        QTest::addColumn<QString>("reply"); // what the query's answer gives the control

        // Struct 0 takes the same form as struct 1: the label in quotes, then index1 after the
        // angle bracket. Index2 appears in neither command.
        QTest::newRow("0 served as 1") << 0u << "Gain 1" << "" << 3 << 0 << "-10.5" << QString() //
                                       << QByteArray("SA \"Gain 1\">3=-10.5\r") << QByteArray("GA\"Gain 1\">3\r")
                                       << true << true << "-10.5";
        QTest::newRow("1") << 1u << "Gain 1" << "" << 1 << 0 << "-3" << QString()
                           << QByteArray("SA \"Gain 1\">1=-3\r") << QByteArray("GA\"Gain 1\">1\r") << true << true
                           << "-3";
        // The expected bytes are built with toUtf8 because the label goes out as UTF-8, where the
        // two non-ASCII letters take two bytes each.
        QTest::newRow("1 non-ASCII label") << 1u << "Pegel Ü Ω" << "" << 2 << 0 << "1" << QString()
                                           << QString("SA \"Pegel Ü Ω\">2=1\r").toUtf8()
                                           << QString("GA\"Pegel Ü Ω\">2\r").toUtf8() << true << true << "1";
        QTest::newRow("2") << 2u << "Mix" << "" << 2 << 5 << "1" << QString() << QByteArray("SA \"Mix\">2>5=1\r")
                           << QByteArray("GA\"Mix\">2>5\r") << true << true << "1";
        // The linked control's value stands where struct 2 writes index1, so "Out 1" appears and
        // the index1 of 1 does not. The query has a space after GA here, unlike the one for struct
        // 2.
        QTest::newRow("3 linked") << 3u << "Mix" << "" << 1 << 4 << "7" << "Out 1"
                                  << QByteArray("SA \"Mix\">Out 1>4=7\r") << QByteArray("GA \"Mix\">Out 1>4\r") << true
                                  << true << "7";
        // Without a linked control the place between the two angle brackets stays empty; index1 is
        // not used as a substitute.
        QTest::newRow("3 unlinked") << 3u << "Mix" << "" << 1 << 4 << "7" << QString()
                                    << QByteArray("SA \"Mix\">>4=7\r") << QByteArray("GA \"Mix\">>4\r") << true << true
                                    << "7";
        // The preset number is written in hex: 26 is 1 * 16 + 10, hence 1a. The space before the
        // CR belongs to the command, and the answer reaches the control as the text 0x1a, not as
        // 26.
        QTest::newRow("4 preset 26") << 4u << "Presets" << "" << 0 << 0 << "26" << QString()
                                     << QByteArray("SS 1a \r") << QByteArray("GS \r") << true << false << "0x1a";
        // Here it is the group number from index1 that goes out in hex, 31 becoming 1f, with the
        // value after the comma.
        QTest::newRow("5 group 31") << 5u << "Groups" << "" << 31 << 0 << "3" << QString()
                                    << QByteArray("SG 1f,3\r") << QByteArray("GG 1f\r") << true << false << "3";
        QTest::newRow("6 group 31") << 6u << "Groups" << "" << 31 << 0 << "1" << QString()
                                    << QByteArray("SN 1f,1\r") << QByteArray("GN 1f\r") << true << false << "1";
        // The channel label replaces the control's label, so "Matrix" appears in neither command.
        // The number after the bracket is index2.
        QTest::newRow("7") << 7u << "Matrix" << "Mic 1" << 1 << 2 << "1" << QString()
                           << QByteArray("SA\"Mic 1\">2=1\r") << QByteArray("GA\"Mic 1\">2\r") << true << true << "1";
        // Set and query address different things: the set names index1 and carries the value,
        // while the query asks for index2 behind a fixed 0. The reply is therefore 0 and not the
        // number that was dialled.
        QTest::newRow("8 action") << 8u << "Dialer" << "" << 1 << 3 << "5551234" << QString()
                                  << QByteArray("MA \"Dialer\">1=5551234\r") << QByteArray("GA\"Dialer\">0>3\r")
                                  << true << true << "0";
        // An empty value drops the equals sign as well, leaving the action number alone.
        QTest::newRow("8 bare action") << 8u << "Dialer" << "" << 4 << 3 << "" << QString()
                                       << QByteArray("MA \"Dialer\">4\r") << QByteArray("GA\"Dialer\">0>3\r") << true
                                       << true << "0";
    }

    void setAndQueryBytes()
    {
        QFETCH(uint, structNum);
        QFETCH(QString, label);
        QFETCH(QString, channel);
        QFETCH(int, index1);
        QFETCH(int, index2);
        QFETCH(QString, value);
        QFETCH(QString, linkValue);
        QFETCH(QByteArray, set);
        QFETCH(QByteArray, query);
        QFETCH(bool, setResult);
        QFETCH(bool, queryResult);
        QFETCH(QString, reply);

        Link link;
        QVERIFY(link.goOnline());

        // Declared before the control under test, so it is destroyed after it and the link never
        // points at a control that is gone.
        std::unique_ptr<Control> linked;
        Keys keys{{"struct", QString::number(structNum)},
                  {"index1", QString::number(index1)},
                  {"index2", QString::number(index2)}};
        if (!channel.isEmpty())
            keys.append(qMakePair(QStringLiteral("channelLabel"), channel));
        // The test is for null, not for empty: rows without a link pass a default QString, and
        // only then is the link key left out of the record.
        if (!linkValue.isNull()) {
            linked = std::make_unique<Control>(Keys{{"struct", "1"}}, QStringList{"label=Inputs"});
            linked->control.id = 77;
            linked->setValue(linkValue);
            keys.append(qMakePair(QStringLiteral("link"), QStringLiteral("77")));
        }
        Control c(keys, {"label=" + label});
        // The linked control needs its id by this point, since the link key refers to it by that
        // number.
        c.transform->link(0);
        c.setValue(value);

        link.sim.clearReceived();
        QCOMPARE(link.protocol.send(c.transform.get()), setResult);
        QVERIFY(link.waitFor(set));
        QCOMPARE(link.protocol.receive(c.transform.get()), queryResult);
        QVERIFY(link.waitFor(query));
        // Comparing the whole list also catches a repeated or additional command, which the two
        // waits above would let through.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{set, query}));

        // The processor took the set, so its answer to the query carries it back.
        QTRY_COMPARE_WITH_TIMEOUT(c.reply(), reply, Patience);
        // Both commands were answered by now, yet only the query's answer may reach the control.
        QCOMPARE(c.replyCount(), 1);
    }

    void meterQueryIsTheSameForSetAndQuery()
    {
        Link link;
        QVERIFY(link.goOnline());
        // The USB card of this chassis sits in slot 10, written in upper-case hex.
        Control meter(Keys{{"struct", "10"}}, {"title=USB In", "label=USB 1"}, "QDC-50");
        // The key is the command without its CR. Of the four levels in the list, the control
        // labelled USB 1 is given the first, hence the 4 expected below.
        link.sim.setValue("GL A", "[4,5,6,7]");

        link.sim.clearReceived();
        QVERIFY(link.protocol.send(meter.transform.get()));
        QVERIFY(link.protocol.receive(meter.transform.get()));
        // A meter has nothing to set, so send writes the same query as receive, and each of the
        // two brings its own reply.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{"GL A\r", "GL A\r"}));
        QTRY_COMPARE_WITH_TIMEOUT(meter.replyCount(), 2, Patience);
        QCOMPARE(meter.reply(), QStringLiteral("4"));
    }

    void meterStatusOfAnotherStructReachesItsOwnHandler()
    {
        Link link;
        QVERIFY(link.goOnline());
        // This is a module control, but with the same card title and chassis as the meter above,
        // so the status request resolves to the same slot.
        Control fader(Keys{{"struct", "1"}, {"index1", "1"}}, {"title=USB In", "label=USB 1"}, "QDC-50");
        link.sim.setValue("GL A", "[4,5,6,7]");

        link.sim.clearReceived();
        link.protocol.getMeterStatus(fader.transform.get());
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>{"GL A\r"});
        // The list (answered before the marker went out) reached the fader's
        // module handler, which does not read meter lists.
        QCOMPARE(fader.replyCount(), 0);

        // Must be announced before the call that logs it. Qt Test also fails the test if the
        // warning does not appear, so this checks the message as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, "TTransform is not provided for Meter Status");
        link.protocol.getMeterStatus(nullptr);
    }

    // --- which sets wait for the processor's acknowledgement ------------------------------
    void setWaitsForAckOnlyWhilePolling_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<uint>("structNum");
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<int>("writes"); // to a processor that never answers

        // A set that waits is written three times in all when no answer comes: once, then two
        // repeats. One write means that the protocol did not wait.
        QTest::newRow("polling, module set waits") << false << 1u << QByteArray("SA \"L\">1=5\r") << 3;
        QTest::newRow("polling, preset never waits") << false << 4u << QByteArray("SS 5 \r") << 1;
        QTest::newRow("polling, group never waits") << false << 5u << QByteArray("SG 1,5\r") << 1;
        QTest::newRow("polling, channel set waits") << false << 7u << QByteArray("SA\"Ch 1\">1=5\r") << 3;
        QTest::newRow("subscribed, module set does not wait") << true << 1u << QByteArray("SA \"L\">1=5\r") << 1;
        QTest::newRow("subscribed, action does not wait") << true << 8u << QByteArray("MA \"L\">1=5\r") << 1;
    }

    void setWaitsForAckOnlyWhilePolling()
    {
        QFETCH(bool, subscriptions);
        QFETCH(uint, structNum);
        QFETCH(QByteArray, set);
        QFETCH(int, writes);

        // The answer to the probe has to be chosen before going online, because it decides whether
        // the client subscribes or polls.
        Link link(subscriptions ? ProcessorSimulator::ProbeAnswer::Yes : ProcessorSimulator::ProbeAnswer::No);
        QVERIFY(link.goOnline());
        QCOMPARE(link.client.supportsSubscriptions(), subscriptions);
        Control c(Keys{{"struct", QString::number(structNum)},
                       {"index1", "1"},
                       {"index2", "1"},
                       {"channelLabel", "Ch 1"}},
                  {"label=L"});
        c.setValue("5");

        // Silenced only now, when the probe has already settled the subscription mode.
        link.sim.setFault(ProcessorSimulator::Fault::Silent);
        link.timeout.release(); // a set that waits is written again only when its wait runs out
        link.sim.clearReceived();
        QVERIFY(link.protocol.send(c.transform.get()));
        // The marker is queued behind the set: it goes out once the set is done with.
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>(writes, set));
    }

    void actionSetWaitsASecondForItsAcknowledgement()
    {
        Link link;
        QVERIFY(link.goOnline());
        Control dialer(Keys{{"struct", "8"}, {"index1", "2"}}, {"label=Dialer"});
        dialer.setValue("1");
        link.sim.setFault(ProcessorSimulator::Fault::Silent);
        link.timeout.release();

        QElapsedTimer clock;
        QList<qint64> writeTimes;
        // Connected before the send so that the first write is not missed. Only action commands
        // are timed; other traffic would distort the count.
        connect(&link.sim, &ProcessorSimulator::commandReceived, this, [&](const QByteArray& command) {
            if (command.startsWith("MA"))
                writeTimes.append(clock.elapsed());
        });
        clock.start();
        QVERIFY(link.protocol.send(dialer.transform.get()));
        QTRY_COMPARE_WITH_TIMEOUT(writeTimes.size(), 2, Patience);
        // Written again only when its own 1000 ms wait is over, not the 200 ms of other commands. Timed from the
        // send: on a loaded machine the first write can be read late and the second on time.
        QVERIFY2(writeTimes.at(1) >= 900, qPrintable(QString::number(writeTimes.at(1))));
    }

    // --- the room-combining pass-through --------------------------------------------------
    void roomCombiningPartsAreWrittenAsTheyStand()
    {
        Link link;
        QVERIFY(link.goOnline());
        auto* group = new GroupNode;
        Control c(Keys{{"struct", "9"}}, {"label=Rooms"}, QString(), new TPassThrough, group);

        link.sim.clearReceived();
        // A null value counts as sent but writes nothing: the list below holds only the two
        // commands of the second value.
        c.setValue(QString());
        QVERIFY(link.protocol.send(c.transform.get()));
        // The value is split at the semicolon, and each part goes out with the CR it already
        // carries.
        c.setValue("SRC 2,1,2,J\r;SRC 2,1,3,J\r");
        QVERIFY(link.protocol.send(c.transform.get()));
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{"SRC 2,1,2,J\r", "SRC 2,1,3,J\r"}));

        // The query text comes from the group node, not from the control's record. The answer goes
        // back to that node as the command, a comma and the value.
        link.sim.setValue("GRC 2", "[1,2][3,4]");
        link.sim.clearReceived();
        QVERIFY(link.protocol.receive(c.transform.get()));
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>{"GRC 2\r"});
        QTRY_COMPARE_WITH_TIMEOUT(group->responses, QStringList{"GRC 2,[1,2][3,4]"}, Patience);
    }

    // --- refused commands -------------------------------------------------------------------
    void refusesTextsWithControlCharacters_data()
    {
        QTest::addColumn<uint>("structNum");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("linkValue");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("query");

        // Let through, the CR would end the gain command early and the rest would reach the
        // processor as a preset command of its own.
        QTest::newRow("CR in a value") << 1u << "Gain" << "" << "" << "1\rSS 0 " << false;
        QTest::newRow("LF in a value") << 2u << "Gain" << "" << "" << "1\n" << false;
        // The explicit length of 3 keeps the text from ending at the NUL. The literal is split so
        // that the digit 1 is not read as part of the octal escape.
        QTest::newRow("NUL in a value") << 8u << "Dialer" << "" << "" << QString::fromLatin1("5\0" "1", 3) << false;
        QTest::newRow("tab in a group value") << 5u << "G" << "" << "" << "1\t2" << false;
        QTest::newRow("CR in a label, set") << 1u << "Ga\rin" << "" << "" << "1" << false;
        QTest::newRow("CR in a label, query") << 1u << "Ga\rin" << "" << "" << "1" << true;
        // Split for a similar reason: a hex escape takes in every hex digit that follows, so an
        // unsplit 1 would change the character.
        QTest::newRow("control byte in a channel") << 7u << "M" << "Ch\x01" "1" << "" << "1" << true;
        // The bad character arrives through the linked control's value, so texts taken from
        // another control are checked too.
        QTest::newRow("LF in a link") << 3u << "Mix" << "" << "Out\n1" << "1" << true;
        QTest::newRow("ESC in an action label") << 8u << "Dia\x1bler" << "" << "" << "" << true;
    }

    void refusesTextsWithControlCharacters()
    {
        QFETCH(uint, structNum);
        QFETCH(QString, label);
        QFETCH(QString, channel);
        QFETCH(QString, linkValue);
        QFETCH(QString, value);
        QFETCH(bool, query);

        Link link;
        QVERIFY(link.goOnline());
        Control linked(Keys{{"struct", "1"}}, {"label=Inputs"});
        linked.control.id = 78;
        linked.setValue(linkValue);
        Keys keys{{"struct", QString::number(structNum)}, {"index1", "1"}, {"index2", "1"}, {"link", "78"}};
        if (!channel.isEmpty())
            keys.append(qMakePair(QStringLiteral("channelLabel"), channel));
        Control c(keys, {"label=" + label});
        c.transform->link(0);
        c.setValue(value);
        // Going online leaves routes of its own, so the list is compared with this snapshot and
        // not with an empty one.
        const QStringList routesBefore = link.protocol.getSubscriptionManager().getKeys();

        link.sim.clearReceived();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Command not sent: .*control character"));
        // For a refused query, the false result, the empty wire and the unchanged routes belong
        // together: a route left behind would wait for an answer that cannot come.
        QCOMPARE(query ? link.protocol.receive(c.transform.get()) : link.protocol.send(c.transform.get()), false);
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>());
        // No route waits for a query that was never asked.
        QCOMPARE(link.protocol.getSubscriptionManager().getKeys(), routesBefore);
    }

    void refusesRoomCombiningPartsWithLineBreaks_data()
    {
        QTest::addColumn<QString>("value");
        // Only the CR that closes a part is allowed; this one has another in the middle, which
        // would start a second command.
        QTest::newRow("CR inside a part") << "SRC 2,1,2,J\rSS 0 \r";
        QTest::newRow("LF inside a part") << "SRC 2,1,2,J\n\r";
        // The first part is well formed, yet it must not go out either: one bad part refuses the
        // whole value before anything is written.
        QTest::newRow("bad second part") << "SRC 2,1,2,J\r;SRC 2\n,1,3,J\r";
    }

    void refusesRoomCombiningPartsWithLineBreaks()
    {
        QFETCH(QString, value);
        Link link;
        QVERIFY(link.goOnline());
        Control c(Keys{{"struct", "9"}}, {"label=Rooms"}, QString(), new TPassThrough, new GroupNode);
        c.setValue(value);

        link.sim.clearReceived();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Room-combining commands not sent"));
        QVERIFY(!link.protocol.send(c.transform.get()));
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>());
    }

    void nothingIsSentWhileOffline()
    {
        // Deliberately not brought online until the end of the test.
        Link link;
        Control c(Keys{{"struct", "1"}, {"index1", "1"}}, {"label=Gain 1"});
        Control meter(Keys{{"struct", "10"}}, {"title=USB In"}, "QDC-50");
        c.setValue("1");
        QVERIFY(!link.protocol.send(c.transform.get()));
        QVERIFY(!link.protocol.receive(c.transform.get()));
        link.protocol.getMeterStatus(meter.transform.get());
        // Only the probe's own route, registered when the transport was attached.
        QCOMPARE(link.protocol.getSubscriptionManager().getKeys(), QStringList{"SUB"});

        // The received list is not cleared here: a command held back while offline and sent on
        // connecting would show up beside the probe.
        QVERIFY(link.goOnline());
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>{"SUB\r"});
    }

    void controlsWithoutRecordOrWithUnknownStructSendNothing()
    {
        Link link;
        QVERIFY(link.goOnline());
        // Has a record and a label, but a struct number for which there is no command, so both
        // directions are refused.
        Control unknown(Keys{{"struct", "11"}}, {"label=Gain 1"});
        QVERIFY(!link.protocol.send(unknown.transform.get()));
        QVERIFY(!link.protocol.receive(unknown.transform.get()));
        TStrV bare; // bound to no control
        // Without a control there is no record to read the struct from; this and the null
        // transform below must be turned down by the return value.
        QVERIFY(!link.protocol.send(&bare));
        QVERIFY(!link.protocol.send(nullptr));
        link.sim.clearReceived();
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>());
    }
};

VLR_TEST_MAIN(TstVldProtocol)
#include "tst_vldprotocol.moc"
