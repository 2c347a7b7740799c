// The processor protocol over a live loopback link: polling and subscription
// modes and the way between them, replies reaching the right control and no
// other, cancelling subscriptions, the probe, and every fault the simulator
// can play.
#include "tst_vldprotocol_rig.h"

using namespace VldRig;

using Keys = QList<QPair<QString, QString>>;
using Probe = ProcessorSimulator::ProbeAnswer;
using Fault = ProcessorSimulator::Fault;

namespace {

// The plain poll for a control labelled Gain 1 with index 1, as it should appear on the wire: the
// key, then CR. The simulator's setValue takes the same key without the GA prefix, as in "Gain
// 1">1.
const QByteArray Gain1Query = "GA\"Gain 1\">1\r";
// The same key wrapped for a subscription. The inner quotes are not escaped, and the CR moves
// outside the closing quote, so a subscription is not simply a prefix put before the poll.
const QByteArray Gain1Subscribe = "SUB \"GA\"Gain 1\">1\"\r";

// Takes ownership of the raw pointer Control::module returns. A control's label and index together
// make its key, so two faders with equal arguments share one parameter while Gain 1 with index 2
// is a separate one.
std::unique_ptr<Control> fader(const QString& label, int index = 1)
{
    return std::unique_ptr<Control>(Control::module(1, label, index));
}

} // namespace

// Each test builds its own Link, so routes, subscriptions and simulator faults do not carry over
// to the next one. Controls are declared after the Link and are therefore destroyed before it;
// keep that order in new tests. The usual course is to go online, set simulator values, ask
// through protocol.receive, and then compare either what the control was told or the exact list of
// commands the simulator saw.
class TstVldProtocolLink : public QObject
{
    Q_OBJECT

private slots:
    // --- polling --------------------------------------------------------------------------
    void polledValuesReachOnlyTheirOwnControls()
    {
        Link link;
        QVERIFY(link.goOnline());
        QVERIFY(!link.protocol.isSubscriptionSupported());
        // The three keys differ only in label or only in index, so a match on the label alone
        // would hand 7 to the first control or -10.5 to the third.
        link.sim.setValue("\"Gain 1\">1", "-10.5");
        link.sim.setValue("\"Gain 2\">1", "3");
        link.sim.setValue("\"Gain 1\">2", "7");
        auto a = fader("Gain 1");
        auto b = fader("Gain 2");
        auto c = fader("Gain 1", 2);

        for (const auto* control : {a.get(), b.get(), c.get()})
            QVERIFY(link.protocol.receive(control->transform.get()));
        // The wait is on the last control asked, and the other two are then compared without
        // waiting. That holds because queries are answered in the order they were requested.
        QTRY_COMPARE_WITH_TIMEOUT(c->replyCount(), 1, Patience);
        QCOMPARE(a->reply(), QStringLiteral("-10.5"));
        QCOMPARE(b->reply(), QStringLiteral("3"));
        QCOMPARE(c->reply(), QStringLiteral("7"));
        QCOMPARE(a->replyCount(), 1);
        QCOMPARE(b->replyCount(), 1);
    }

    void controlsOfOneParameterShareOnePoll()
    {
        Link link;
        QVERIFY(link.goOnline());
        link.sim.setValue("\"Gain 1\">1", "2");
        auto older = fader("Gain 1");
        auto newer = fader("Gain 1");

        // Drops the traffic of connecting, so that the list compared below starts with the first
        // poll.
        link.sim.clearReceived();
        // Four requests lead to two queries. In the first round older is still the sole route and
        // polls, then newer registers and stays quiet. In the second round older is no longer the
        // newest and stays quiet, and newer polls.
        for (int poll = 0; poll < 2; ++poll) {
            QVERIFY(link.protocol.receive(older->transform.get()));
            QVERIFY(link.protocol.receive(newer->transform.get()));
        }
        // Only the newest control of the parameter asks; the answer serves both.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{Gain1Query, Gain1Query}));
        // Both counts reach 2 because newer is already registered when the answer to older's first
        // poll is handled.
        QCOMPARE(older->replyCount(), 2);
        QCOMPARE(newer->replyCount(), 2);
    }

    void unsolicitedLinesReachTheirOwnControls_data()
    {
        // Both rows share the same expectations: a line the processor sends unasked has to be
        // routed by its key whether or not a subscription stands behind it.
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("polling") << false;
        QTest::newRow("subscribed") << true;
    }

    void unsolicitedLinesReachTheirOwnControls()
    {
        QFETCH(bool, subscriptions);
        Link link(subscriptions ? Probe::Yes : Probe::No);
        QVERIFY(link.goOnline());
        auto gain1 = fader("Gain 1");
        auto gain2 = fader("Gain 2");
        auto gain3 = fader("Gain 3");
        for (const auto* control : {gain1.get(), gain2.get(), gain3.get()})
            QVERIFY(link.protocol.receive(control->transform.get()));
        // Lets the first answers arrive before the burst is sent, so the counts checked at the end
        // start from one reply per control.
        QTRY_COMPARE_WITH_TIMEOUT(gain3->replyCount(), 1, Patience);

        // Values the processor sends on its own, several in one write, one of
        // them for a parameter nobody shows.
        link.sim.send("GA\"Gain 2\">1=6;GA\"Gain 9\">1=8;GA\"Gain 1\">1=5;\r");
        // While polling they are handed on when the next message goes out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Called for its side effect, and the returned list is ignored: it makes a message
                // go out, which is what gets waiting lines handed on while polling.
                link.receivedUpToMarker();
                return gain1->reply() == QLatin1String("5") && gain2->reply() == QLatin1String("6");
            },
            Patience));
        // One answer to the first query plus one line from the burst makes 2. Gain 3 is not named
        // in the burst and stays at 1, and the line for Gain 9 finds no control at all.
        QCOMPARE(gain1->replyCount(), 2);
        QCOMPARE(gain2->replyCount(), 2);
        QCOMPARE(gain3->replyCount(), 1);
    }

    void anAnswerForAnotherControlIsNotTakenAsThisOne()
    {
        Link link;
        QVERIFY(link.goOnline());
        auto gain1 = fader("Gain 1");
        auto gain2 = fader("Gain 2");
        // Gives Gain 2 a live route first. Without one, the misdirected 9 would be dropped for
        // lack of a route, and the test would not show that a reply which interrupts the wait for
        // Gain 1 is kept from both controls.
        QVERIFY(link.protocol.receive(gain2->transform.get()));
        QTRY_COMPARE_WITH_TIMEOUT(gain2->replyCount(), 1, Patience);
        // The command is compared without its CR, so the responder sees it with the terminator
        // removed. Returning nullopt leaves every other command, such as the marker's, to the
        // simulator's normal handling.
        link.sim.setResponder([](const QByteArray& command) -> std::optional<QByteArray> {
            if (command == "GA\"Gain 1\">1")
                return QByteArray("GA\"Gain 2\">1=9\r");
            return std::nullopt;
        });
        link.sim.clearReceived();
        QVERIFY(link.protocol.receive(gain1->transform.get()));
        // Not the answer it waits for: asked three times, then given up; nobody takes 9.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{Gain1Query, Gain1Query, Gain1Query}));
        QCOMPARE(gain1->replyCount(), 0);
        QCOMPARE(gain2->replyCount(), 1);
        // The 0 is from the first poll, made before the responder was installed: no value was ever
        // set for Gain 2, and the simulator answers 0 for that.
        QCOMPARE(gain2->reply(), QStringLiteral("0"));
    }

    // --- subscriptions ------------------------------------------------------------------------
    void subscribedValuesArePushed()
    {
        Link link(Probe::Yes);
        QVERIFY(link.goOnline());
        // Being online does not mean the probe has been answered. Without this wait the receive
        // below could still go out as a poll instead of a subscription.
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        // Set before subscribing, so the first value the control hears comes from the subscription
        // itself and no extra poll is needed.
        link.sim.setValue("\"Gain 1\">1", "1");
        auto gain = fader("Gain 1");
        auto other = fader("Gain 2");

        link.sim.clearReceived();
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QVERIFY(link.waitFor(Gain1Subscribe));
        QTRY_COMPARE_WITH_TIMEOUT(gain->reply(), QStringLiteral("1"), Patience);
        // The simulator lists the bare key, without the SUB wrapper and the outer quotes.
        QCOMPARE(link.sim.subscriptions(), QStringList{"GA\"Gain 1\">1"});

        // The front panel moves the fader: the processor pushes it.
        link.sim.setValue("\"Gain 1\">1", "-6");
        QTRY_COMPARE_WITH_TIMEOUT(gain->reply(), QStringLiteral("-6"), Patience);

        // Asked again, the subscription already delivers: nothing is written.
        QVERIFY(link.protocol.receive(gain->transform.get()));
        // The list covers everything since clearReceived, so a single SUB shows that neither the
        // pushed value nor the second receive caused any writing.
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>{Gain1Subscribe});
        // This control exists but never asked for anything, so it has no route and nothing may
        // reach it.
        QCOMPARE(other->replyCount(), 0);
    }

    void presetsAndGroupsAreSubscribedToo_data()
    {
        QTest::addColumn<uint>("structNum");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("subscribe");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<QString>("value");
        // Preset values arrive as bare hex digits and are delivered with 0x in front, so a pushed
        // 1a has to read 0x1a at the control.
        QTest::newRow("preset") << 4u << "S" << QByteArray("SUB \"GS\"\r") << "1a" << "0x1a";
        // A group's value passes through unchanged, in contrast to the preset's.
        QTest::newRow("group") << 5u << "GG 1f" << QByteArray("SUB \"GG 1f\"\r") << "4" << "4";
    }

    void presetsAndGroupsAreSubscribedToo()
    {
        QFETCH(uint, structNum);
        QFETCH(QString, key);
        QFETCH(QByteArray, subscribe);
        QFETCH(QString, pushed);
        QFETCH(QString, value);

        Link link(Probe::Yes);
        QVERIFY(link.goOnline());
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        // index1 is given in decimal while the group key carries it in hex: 31 is 1 * 16 + 15,
        // hence 1f. The preset row gets the same index, but its key has no place for one.
        Control c(Keys{{"struct", QString::number(structNum)}, {"index1", "31"}}, {"label=Any"});

        link.sim.clearReceived();
        link.protocol.receive(c.transform.get());
        QVERIFY(link.waitFor(subscribe));
        // Changed only after the SUB has been seen, so the value checked next is one the processor
        // pushed, with no second receive to fetch it.
        link.sim.setValue(key, pushed);
        QTRY_COMPARE_WITH_TIMEOUT(c.reply(), value, Patience);
    }

    void actionStateTwoIsAlwaysPolled()
    {
        Link link(Probe::Yes);
        QVERIFY(link.goOnline());
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        // The final 2 is the state, and it turns up as the last index of the query, >0>2.
        auto dialer = std::unique_ptr<Control>(Control::module(8, "Dialer", 1, 2));

        link.sim.clearReceived();
        QVERIFY(link.protocol.receive(dialer->transform.get()));
        QVERIFY(link.protocol.receive(dialer->transform.get()));
        // A subscribed key would show one SUB and then silence. Two identical plain queries show
        // that both requests were polled although subscriptions are accepted.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{"GA\"Dialer\">0>2\r", "GA\"Dialer\">0>2\r"}));
    }

    void slowAnswersInSubscriptionModeAreNotAskedAgain()
    {
        Link link(Probe::Yes);
        QVERIFY(link.goOnline());
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        link.sim.setReplyDelay(60); // longer than a dispatch tick, well within the reply wait
        auto gain = fader("Gain 1");
        Control meter(Keys{{"struct", "10"}}, {"title=USB In"}, "QDC-50");

        link.sim.clearReceived();
        QVERIFY(link.protocol.receive(gain->transform.get()));
        // The meter's request queues behind the delayed subscription, so its reply marks the point
        // at which the wait for Gain 1 is over and the list can be judged.
        link.protocol.getMeterStatus(meter.transform.get());
        QTRY_COMPARE_WITH_TIMEOUT(meter.replyCount(), 1, Patience);
        // A repeat during the delay would show as a second SUB ahead of GL A. The meter goes out
        // as a plain query even in this mode.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{Gain1Subscribe, "GL A\r"}));
        QCOMPARE(gain->replyCount(), 1);
    }

    void cancellingSubscriptionsUnsubscribesOnlySubscribedKeys()
    {
        Link link(Probe::Yes);
        QVERIFY(link.goOnline());
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        auto gain = fader("Gain 1");
        Control meter(Keys{{"struct", "10"}}, {"title=USB In"}, "QDC-50");
        QVERIFY(link.protocol.receive(gain->transform.get()));
        // Sets up the contrast: the fader is subscribed and the meter merely polled, so both have
        // routes but only one has something to cancel at the processor.
        link.protocol.getMeterStatus(meter.transform.get());
        QTRY_COMPARE_WITH_TIMEOUT(meter.replyCount(), 1, Patience);

        link.sim.clearReceived();
        link.protocol.clearSubscriptions();
        // The table and the mode flag are cleared at once, before the UNS is looked for on the
        // wire. The key to cancel therefore has to be taken from the routes before they go.
        QVERIFY(link.protocol.getSubscriptionManager().isEmpty());
        QVERIFY(!link.protocol.isSubscriptionSupported());
        // One UNS for the fader and none for GL A, which was never subscribed.
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>{"UNS \"GA\"Gain 1\">1\"\r"});
        QCOMPARE(link.sim.subscriptions(), QStringList());
    }

    // --- from one mode to the other -------------------------------------------------------------
    void modesFollowTheProcessorAcrossReconnections()
    {
        Link link(Probe::Yes);
        QVERIFY(link.goOnline());
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        auto gain = fader("Gain 1");
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QVERIFY(link.waitFor(Gain1Subscribe));

        // The processor restarts without subscriptions: the link drops and comes back.
        link.sim.setProbeAnswer(Probe::No);
        // The probe answer is changed before the drop, so the client cannot reconnect and still be
        // told yes.
        link.sim.dropClients();
        // The loss has to be seen first. Waiting only for an open link could succeed at once on
        // the old connection.
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.getStatus(), Patience);
        QVERIFY(!link.protocol.isSubscriptionSupported());
        QVERIFY(!link.client.supportsSubscriptions());
        QTRY_VERIFY_WITH_TIMEOUT(link.client.getStatus(), Patience);

        // The first query of the emptied table asks the probe again and polls.
        link.sim.clearReceived();
        link.sim.setValue("\"Gain 1\">1", "2");
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QTRY_COMPARE_WITH_TIMEOUT(gain->reply(), QStringLiteral("2"), Patience);
        // supportsSubscriptions is false both after a no and before any answer, so only this flag
        // tells that the processor really replied.
        QTRY_VERIFY_WITH_TIMEOUT(link.client.isSubscriptionStateKnown(), Patience);
        QVERIFY(!link.client.supportsSubscriptions());
        QVERIFY(link.protocol.receive(gain->transform.get()));
        // The probe goes ahead of the query that triggered it, and both requests are polls because
        // the answer is no.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{"SUB\r", Gain1Query, Gain1Query}));

        // And back: the processor accepts subscriptions again after the next restart.
        link.sim.setProbeAnswer(Probe::Yes);
        link.sim.dropClients();
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.getStatus(), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(link.client.getStatus(), Patience);
        link.sim.clearReceived();
        QVERIFY(link.protocol.receive(gain->transform.get())); // polled: the answer is not in yet
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), Patience);
        QVERIFY(link.protocol.receive(gain->transform.get())); // now subscribed
        // One control passes from polling to subscribing on the same connection: its first receive
        // runs before the probe's answer and polls, its second runs after it and subscribes.
        QCOMPARE(link.receivedUpToMarker(), (QList<QByteArray>{"SUB\r", Gain1Query, Gain1Subscribe}));
        link.sim.setValue("\"Gain 1\">1", "-1");
        QTRY_COMPARE_WITH_TIMEOUT(gain->reply(), QStringLiteral("-1"), Patience);
    }

    void theProbeGoesOutOncePerConnectionHoweverOftenTheUserGoesOnline()
    {
        Link link(Probe::Silent);
        link.timeout.release(); // the probe goes unanswered: each write ends with its wait
        // Every visit online attaches the model (and so the transport) again.
        for (int visit = 0; visit < 5; ++visit) {
            // The client is not opened until after the loop, so whatever the five visits queue is
            // still waiting then. A probe per visit would give 5 * 3 = 15 writes instead of the 3
            // expected below.
            link.protocol.onOnlineStateChanged(false);
            link.protocol.setModel(&link.model);
        }
        QVERIFY(link.client.open());
        // One probe, unanswered: written three times in all, then given up.
        QCOMPARE(link.receivedUpToMarker(), QList<QByteArray>(3, "SUB\r"));
        // Silence on a live link is not taken as a no: the state stays open.
        QVERIFY(!link.client.isSubscriptionStateKnown());
    }

    // --- faults -----------------------------------------------------------------------------------
    void aReplyInTwoPiecesArrivesWhole()
    {
        Link link;
        QVERIFY(link.goOnline());
        link.sim.setValue("\"Gain 1\">1", "-10.5");
        // Set after going online, so that the connection and its first exchange run undisturbed.
        link.sim.setFault(Fault::SplitReply);
        link.sim.setSplitDelay(30);
        auto gain = fader("Gain 1");
        QVERIFY(link.protocol.receive(gain->transform.get()));
        // The count matters as much as the value: delivering the first piece by itself would raise
        // it to 2 or leave a shortened number as the reply.
        QTRY_COMPARE_WITH_TIMEOUT(gain->replyCount(), 1, Patience);
        QCOMPARE(gain->reply(), QStringLiteral("-10.5"));
    }

    void aLinkLostInTheMiddleOfAReplyComesBack_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("orderly close") << false;
        QTest::newRow("reset") << true;
    }

    void aLinkLostInTheMiddleOfAReplyComesBack()
    {
        QFETCH(bool, abort);
        Link link;
        QVERIFY(link.goOnline());
        link.sim.setValue("\"Gain 1\">1", "-10.5");
        auto gain = fader("Gain 1");
        QList<QString> seen;
        // Records every value in order. Checking only the final reply would miss a fragment such
        // as -10, because the later correct value would overwrite it.
        connect(gain->transform.get(), &TTransform::replyValueReady, this, [&] { seen.append(gain->reply()); });

        link.sim.setFault(abort ? Fault::AbortMidReply : Fault::DisconnectMidReply);
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.getStatus(), Patience);
        // Cleared while the link is still down, so the first reply after reconnecting is complete.
        // Clearing it later could cut that one off as well.
        link.sim.setFault(Fault::None);
        QTRY_VERIFY_WITH_TIMEOUT(link.client.getStatus(), Patience);

        // The control asks again because losing the link drops its route along with the rest of
        // the table.
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QTRY_COMPARE_WITH_TIMEOUT(seen, QList<QString>{"-10.5"}, Patience); // never a cut-off value
    }

    void aProcessorThatRefusesThenReturnsIsServedAgain()
    {
        Link link;
        QVERIFY(link.goOnline());
        link.sim.refuse();
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.getStatus(), Patience);
        auto gain = fader("Gain 1");
        // While the link is down, receive reports failure through its return value, so a caller
        // can tell that no query was accepted.
        QVERIFY(!link.protocol.receive(gain->transform.get()));

        QVERIFY(link.sim.resume());
        // Nothing here opens the client again: it has to find its way back to the processor by
        // itself.
        QTRY_VERIFY_WITH_TIMEOUT(link.client.getStatus(), Patience);
        link.sim.setValue("\"Gain 1\">1", "4");
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QTRY_COMPARE_WITH_TIMEOUT(gain->reply(), QStringLiteral("4"), Patience);
    }

    void garbageAndRefusalsDeliverNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("garbage bytes") << int(Fault::Garbage) << QByteArray("\x01\xff\xfe#?!\x7f\x80junk\r");
        // Each piece has one defect: an index too many, a second equals sign, a missing closing
        // quote, then no address at all. Each would need only a slightly looser parser to deliver
        // 5 to Gain 1.
        QTest::newRow("lines that look almost right")
            << int(Fault::Garbage) << QByteArray("GA\"Gain 1\">1>2=5;GA\"Gain 1\">1=5=6;GA\"Gain 1>1=5;GA;;\r");
        // 100,000 bytes with no separator before the closing CR, so the line has to be collected
        // over many reads and then dropped whole.
        QTest::newRow("a huge line") << int(Fault::Garbage) << QByteArray(100000, 'G') + "\r";
        QTest::newRow("NAK to everything") << int(Fault::NakAll) << QByteArray();
    }

    void garbageAndRefusalsDeliverNothing()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, garbage);

        Link link;
        QVERIFY(link.goOnline());
        auto gain = fader("Gain 1");
        Control meter(Keys{{"struct", "10"}}, {"title=USB In"}, "QDC-50");
        // Supplied before the fault is switched on, so that no reply is replaced by an empty one
        // in between.
        link.sim.setGarbage(garbage);
        link.sim.setFault(Fault(fault));
        link.timeout.release(); // a set waits for an acknowledgement that never comes

        // The set, the poll and the meter query go through different waits and parsers, and all
        // three have to survive the same fault.
        gain->setValue("1");
        QVERIFY(link.protocol.send(gain->transform.get()));
        QVERIFY(link.protocol.receive(gain->transform.get()));
        link.protocol.getMeterStatus(meter.transform.get());
        // The requests are already queued at this point and part of the traffic may be gone, so
        // the check below asks only that something was written, not for an exact list.
        link.sim.clearReceived();
        // Each is asked three times and then given up.
        const QList<QByteArray> received = link.receivedUpToMarker();
        QVERIFY(!received.isEmpty());
        QCOMPARE(gain->replyCount(), 0);
        QCOMPARE(meter.replyCount(), 0);
        // Unreadable or refused replies must not cost the connection. A reconnect would also hide
        // whether the same link recovers in the last step.
        QVERIFY(link.client.getStatus());

        // A sane processor is understood again at once.
        link.sim.setFault(Fault::None);
        link.sim.setValue("\"Gain 1\">1", "2");
        QVERIFY(link.protocol.receive(gain->transform.get()));
        QTRY_COMPARE_WITH_TIMEOUT(gain->reply(), QStringLiteral("2"), Patience);
    }
};

// The moc include that follows is required because the Q_OBJECT class is defined in this .cpp and
// not in a header.
VLR_TEST_MAIN(TstVldProtocolLink)
#include "tst_vldprotocol_link.moc"
