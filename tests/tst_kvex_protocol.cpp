// The amplifier line's dashboard protocol: the status chain against the loopback amplifier, the replies and
// the status record, the telemetry frames and their merge.
#include "IKvexEndpoint.h"
#include "IWebSocketClient.h"
#include "KvexAmpSimulator.h"
#include "PKVEXProtocol.h"
#include "TText.h"
#include "TestSupport.h"

#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <memory>

namespace {

// Common prefix of the amplifier ids. boolAt and intAt put it before their paths, while lookups
// and checks on captured requests need the full id, so they write Live + path themselves.
const QString Live = "/Device/Audio/Presets/Live";

// One status request as the dashboard makes it; counts its replies and keeps the error text.
struct StatusRequest
{
    // Counts replyValueReady signals, so a test can tell no reply, one reply and a repeated reply
    // apart. Several tests check it again after a further wait for that reason.
    int replies = 0;
    // Starts as a text that no reply leaves behind. A successful request ends with an empty error,
    // so comparing with QString() passes only once a reply has really arrived.
    QString error = "<none>";
    // QPointer turns null when the request object is destroyed. Tests use it to see that the
    // protocol released a request without ever touching a deleted object.
    QPointer<TText> text;

    // Creates the request on the heap and hands it to the protocol, returning what send returned.
    // The lambda writes through this, so the StatusRequest must stay at its address for as long as
    // a reply can still come.
    bool sendTo(PKVEXProtocol& protocol, QObject* context, int type = 1)
    {
        auto* t = new TText;
        t->setRequestType(type);
        text = t;
        // Connected before send, so even a reply given from inside send is counted. The context is
        // the test object, which outlives both the request and the protocol.
        QObject::connect(t, &TTransform::replyValueReady, context, [this, t] {
            ++replies;
            error = t->getErrorText();
        });
        return protocol.send(t);
    }
};

// A protocol wired to a simulator's WebSocket, as a chassis wires it.
struct Rig
{
    // Members are destroyed in reverse order: first the protocol, then the socket it was given by
    // pointer, then the simulator. Keep this order, or the protocol could outlive the socket it
    // uses.
    KvexAmpSimulator amp;
    IWebSocketClient socket;
    std::unique_ptr<PKVEXProtocol> protocol = std::make_unique<PKVEXProtocol>();

    // Returns false only when the simulator cannot listen. With openSocket false the HTTP side
    // works as usual but nothing here opens the stream, which gives a test an amplifier without
    // telemetry.
    bool start(bool openSocket = true)
    {
        if (!amp.listen())
            return false;
        // The port is asked for after listen. The override is static and so shared by every
        // protocol in the process: starting a second Rig redirects the first one's later requests
        // too.
        IKvexEndpoint::setPortOverride(amp.port());
        protocol->setAddress("127.0.0.1");
        // The socket is attached before it is opened, so the protocol is already listening when
        // the first frame comes in.
        protocol->connectWithWebsocketInstance(&socket);
        if (openSocket)
            socket.open("127.0.0.1");
        return true;
    }
};

// Wraps values in the payload, action, values nesting that parseApiResponse unpacks. The clientId
// can be arbitrary here, because the tests pass the request name to parseApiResponse as a separate
// argument.
QJsonDocument reply(const QJsonArray& values)
{
    return QJsonDocument(QJsonObject{
        { "clientId", "VLR-x" },
        { "payload", QJsonObject{ { "action", QJsonObject{ { "values", values } } } } } });
}

// One boolean entry of a reply. The value sits under data and boolValue, and findBoolValueById
// finds it by the full id including the Live prefix.
QJsonObject boolAt(const QString& path, bool value)
{
    return QJsonObject{ { "id", Live + path }, { "data", QJsonObject{ { "boolValue", value } } } };
}

QJsonObject intAt(const QString& path, int value)
{
    return QJsonObject{ { "id", Live + path }, { "data", QJsonObject{ { "intValue", value } } } };
}

QString frame(const QString& kind, const QJsonObject& readings)
{
    return KvexAmpSimulator::frame(kind, kind, readings);
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name. Tests call the parser directly where they can and use a Rig where timing or the
// network matters.
class TestKvexProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed check. It
    // keeps one test's port, such as the refused port 1, from reaching the next test.
    void cleanup() { IKvexEndpoint::setPortOverride(0); }

    // --- requests and replies ------------------------------------------------------------------------

    void requestDocument()
    {
        // The name argument comes back in clientId with "VLR-" in front. The simulator tests rely
        // on that form to recognise which step of the chain a POST belongs to.
        const QJsonDocument document = PKVEXProtocol::createJsonReadRequest(
            QJsonArray{ QJsonObject{ { "id", "/a" } } }, PKVEXProtocol::ApiRead, "MatrixSelection");
        const QJsonObject root = document.object();
        QCOMPARE(root.value("clientId").toString(), QString("VLR-MatrixSelection"));
        const QJsonObject payload = root.value("payload").toObject();
        QCOMPARE(payload.value("type").toString(), QString("ACTION"));
        QCOMPARE(payload.value("action").toObject().value("type").toString(), QString("READ"));
        QCOMPARE(payload.value("action").toObject().value("values").toArray().size(), 1);
    }

    void backupStrategyModes_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("pilotTone");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        // The three flags are matched as a whole combination. All false gives Force, so a source
        // whose flags are absent from a reply also becomes Force, because a missing boolean reads
        // as false.
        QTest::newRow("force") << false << false << false << 1 << "Force";
        QTest::newRow("signal presence") << true << false << true << 2 << "SignalPresence";
        QTest::newRow("pilot tone") << true << true << false << 3 << "PilotTone";
        // Combinations that match no strategy give mode 0 and an empty name. Enable without
        // pilotTone or custom is one, and all three together is another.
        QTest::newRow("enable alone") << true << false << false << 0 << "";
        QTest::newRow("all") << true << true << true << 0 << "";
    }

    void backupStrategyModes()
    {
        QFETCH(bool, enable);
        QFETCH(bool, pilotTone);
        QFETCH(bool, custom);
        QFETCH(int, mode);
        QFETCH(QString, name);
        const SignalSourceObject source = PKVEXProtocol::createAndSetBackupStrategyForSignalSource(enable, pilotTone, custom);
        QCOMPARE(source.mode, mode);
        QCOMPARE(source.modeName, name);
    }

    void priorityNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        // -1 is also what findIntValueById returns for a missing id, so a slot the amplifier did
        // not report is shown as "None" and not as "Undefined".
        QTest::newRow("-1") << -1 << "None";
        QTest::newRow("0") << 0 << "Analog 1";
        QTest::newRow("2") << 2 << "Dante 1";
        QTest::newRow("8") << 8 << "Analog 3";
        QTest::newRow("14") << 14 << "Dante 4";
        // Odd ids and ids beyond the named range are "Undefined". The id itself is still kept in
        // the object, as the comparison with priority.id below requires.
        QTest::newRow("1") << 1 << "Undefined";
        QTest::newRow("3") << 3 << "Undefined";
        QTest::newRow("16") << 16 << "Undefined";
    }

    void priorityNames()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        const PriorityObject priority = PKVEXProtocol::createAndGetPriorityObjectForID(id);
        QCOMPARE(priority.name, name);
        QCOMPARE(priority.id, id);
        QVERIFY(!priority.selected);
    }

    void valueLookup()
    {
        // The list starts with a bare number to show that an entry which is no object is passed
        // over, and the search goes on to the entries after it.
        const QJsonArray values{ QJsonValue(3), boolAt("/X", true), boolAt("/X", false), intAt("/N", 7),
                                 QJsonObject{ { "id", Live + "/S" }, { "data", QJsonObject{ { "intValue", "7" } } } } };
        QCOMPARE(PKVEXProtocol::findBoolValueById(values, Live + "/X"), true); // the first of duplicates
        QCOMPARE(PKVEXProtocol::findIntValueById(values, Live + "/N"), 7);
        // The entry exists, but its intValue is the text "7". Text is not converted to a number,
        // so the result is the same -1 as for a missing id.
        QCOMPARE(PKVEXProtocol::findIntValueById(values, Live + "/S"), -1);
        QCOMPARE(PKVEXProtocol::findBoolValueById(values, Live + "/missing"), false);
        QCOMPARE(PKVEXProtocol::findIntValueById(values, Live + "/missing"), -1);
    }

    void malformedReplies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("warning");
        // An empty list is refused, while a list holding only an unrelated id is accepted in the
        // tests below. The lookups then fall back to their defaults.
        QTest::newRow("empty values") << QByteArray(R"({"payload":{"action":{"values":[]}}})") << "Values list is empty.";
        QTest::newRow("payload string") << QByteArray(R"({"payload":"x"})") << "Json member is not an object: payload";
        QTest::newRow("no action") << QByteArray(R"({"payload":{}})")
                                   << "Json object does not contain expected member: action";
        QTest::newRow("values object") << QByteArray(R"({"payload":{"action":{"values":{}}}})")
                                       << "Json member is not an array: values";
    }

    void malformedReplies()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, warning);
        PKVEXProtocol protocol;
        // Must stand before the call that warns. The text has to match exactly, and Qt Test also
        // fails the row if the warning does not appear, so this checks the message as well as
        // silencing it.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QVERIFY(!protocol.parseApiResponse(QJsonDocument::fromJson(json), "BackupStategyMode"));
    }

    void matrixAndForcedSources()
    {
        PKVEXProtocol protocol;
        // Four forced sources; only slot 0 of each is read.
        QVERIFY(protocol.parseApiResponse(reply({ boolAt("/Unrelated", true) }), "BackupStategyMode"));
        // The reply before this named none of the strategy flags, so all four sources became
        // Force. A Force source asks only for slot 0, which gives 4 reads instead of 16.
        QCOMPARE(protocol.buildRequestForInputPriorityDefinationsForSource().size(), 4);
        // This step fills the priorities of the sources made by the BackupStategyMode reply, so
        // that one has to be parsed first. Id 12 in slot 0 of source 0 becomes "Analog 4" below.
        QVERIFY(protocol.parseApiResponse(reply({ intAt("/SourceSelection/RoutingChannel-0/Src-0/Value", 12) }),
                                          "InputPriorities"));
        // Every mute true except the mute of source 1 at output 0 (row order: source outer).
        QJsonArray mutes;
        // m is the source and c the output. The only false mute is at c = 0, m = 1, so if the two
        // indexes were swapped, output 1 would get source 0 and the checks below would fail.
        for (int m = 0; m < 4; ++m) {
            for (int c = 0; c < 4; ++c)
                mutes.append(boolAt(QString("/InputMatrix/Channels/Channel-%1/Mute-%2/Value").arg(c).arg(m),
                                    !(c == 0 && m == 1)));
        }
        QVERIFY(protocol.parseApiResponse(reply(mutes), "MatrixSelection"));
        const KvexDetailedModel model = protocol.getLastUpdatedModel();
        QCOMPARE(model.sources.size(), 4);
        QCOMPARE(model.sources.at(0).priorities.size(), 4);
        QCOMPARE(model.sources.at(0).priorities.at(0).name, QString("Analog 4"));
        QCOMPARE(model.sources.at(0).priorities.at(1).name, QString("None"));
        QCOMPARE(model.outputs.size(), 4);
        // A mute of false means the source is routed. Output 0 therefore has just source 1, and
        // output 1, with four mutes of true, has none.
        QCOMPARE(model.outputs.at(0).routedSources, QList<int>{ 1 });
        QVERIFY(model.outputs.at(1).routedSources.isEmpty());
        // routedSourcesOf turns the stored indexes into pointers to the model's sources. An output
        // that does not exist, such as 7 here, gives an empty list.
        QCOMPARE(model.routedSourcesOf(0).size(), 1);
        QCOMPARE(model.routedSourcesOf(0).at(0)->index, 1);
        QVERIFY(model.routedSourcesOf(7).isEmpty());
    }

    // A mute missing from the reply reads as false, and false means routed. A reply without mutes
    // therefore routes sources 0 to 3 to each output.
    void matrixWithoutMutesRoutesEverything()
    {
        PKVEXProtocol protocol;
        QVERIFY(protocol.parseApiResponse(reply({ boolAt("/Unrelated", true) }), "BackupStategyMode"));
        QVERIFY(protocol.parseApiResponse(reply({ boolAt("/Unrelated", true) }), "MatrixSelection"));
        for (const OutputObject& output : protocol.getLastUpdatedModel().outputs)
            QCOMPARE(output.routedSources, (QList<int>{ 0, 1, 2, 3 }));
    }

    // --- the chain against the amplifier -------------------------------------------------------------

    void fullStatusChain()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.webSocketCount(), 1, 10000);
        // With both kinds of frame already in, the merge at the end of the chain has what it needs
        // and does not have to wait.
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->hasMeters() && rig.protocol->hasSlows(), 10000);

        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 15000);
        QCOMPARE(request.error, QString());

        const QList<KvexAmpSimulator::Request> posts = rig.amp.requests();
        // One request by the user becomes four POSTs in a fixed order. The later steps depend on
        // the earlier ones, as the number of priorities read follows from the modes in the first
        // reply.
        QCOMPARE(posts.size(), 4);
        QCOMPARE(posts.at(0).clientId(), QString("VLR-BackupStategyMode"));
        QCOMPARE(posts.at(1).clientId(), QString("VLR-InputPriorities"));
        QCOMPARE(posts.at(2).clientId(), QString("VLR-MatrixSelection"));
        QCOMPARE(posts.at(3).clientId(), QString("VLR-PilotToneFaults"));
        QCOMPARE(posts.at(0).values().size(), 12);
        // Force reads one slot, the other two modes read four. With modes 1, 2, 3, 1 that makes 10
        // values, so this count also proves that the first reply was used to build the second
        // request.
        QCOMPARE(posts.at(1).values().size(), 1 + 4 + 4 + 1); // modes Force, SignalPresence, PilotTone, Force
        QCOMPARE(posts.at(2).values().size(), 16);
        QCOMPARE(posts.at(3).values().size(), 16);
        QCOMPARE(posts.at(0).values().at(1).toObject().value("id").toString(),
                 Live + "/SourceSelection/BackupStrategy/BackupStrategy-0/PilotTone/Enable/Value");
        // The source is the outer index: entry 4 is 1 * 4 + 0, which is source 1 at output 0.
        QCOMPARE(posts.at(2).values().at(4).toObject().value("id").toString(),
                 Live + "/InputMatrix/Channels/Channel-0/Mute-1/Value");
        // Entry 15 is the last of 16, the fourth value read for channel 3.
        QCOMPARE(posts.at(3).values().at(15).toObject().value("id").toString(),
                 Live + "/OutputProcess/Channels/Channel-3/NominalImpedance/Enable/Value");

        // The record, field by field, from the simulator's tables.
        const KvexDetailedModel model = rig.protocol->getLastUpdatedModel();
        QCOMPARE(model.sources.size(), 4);
        const int modes[4] = { 1, 2, 3, 1 };
        const char* names[4] = { "Force", "SignalPresence", "PilotTone", "Force" };
        // Sources 0 and 3 are Force, so their slots 1 to 3 were not asked for and stay "None". The
        // other two show four names each.
        const QStringList priorityNames[4] = { { "Analog 1", "None", "None", "None" },
                                               { "Analog 3", "Dante 3", "Analog 4", "Dante 4" },
                                               { "Analog 1", "Dante 1", "Analog 2", "Dante 2" },
                                               { "Analog 3", "None", "None", "None" } };
        const float sourceRms[4] = { 0.4f, 0.8f, 1.2f, 1.6f };
        for (int s = 0; s < 4; ++s) {
            const SignalSourceObject& source = model.sources.at(s);
            QCOMPARE(source.index, s);
            QCOMPARE(source.mode, modes[s]);
            QCOMPARE(source.modeName, QString(names[s]));
            QStringList got;
            for (const PriorityObject& priority : source.priorities)
                got.append(priority.name);
            QCOMPARE(got, priorityNames[s]);
            // Sources 1 and 3 have slot 1 selected. For source 3 that slot is "None", so a
            // selection can point at a slot without an input, and its priority object is still
            // marked as selected.
            QCOMPARE(source.selectedPriority, s % 2);
            QVERIFY(source.selectedPriorityObject()->selected);
            QCOMPARE(source.rms, sourceRms[s]);
            QCOMPARE(source.signalClipping, s == 3);
            QCOMPARE(source.signalPresence, s != 2);
        }
        // rms 0.4 is 60 ln(0.01) / ln(4000) = -33.31 dB, level (50 - 33.31) / 50.
        QVERIFY(qAbs(model.sources.at(0).level - 0.3337f) < 0.001f);
        // Comes from the telemetry and not from the four replies, like the levels, flags,
        // temperatures and usage figures checked further down.
        QCOMPARE(model.dspLoadAvg, 37.5);

        // Each output leaves out one source, number 3 - o: output 0 lacks source 3 and output 3
        // lacks source 0. No two rows are alike, so mixed up outputs would show.
        const QList<int> routed[4] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
        const bool clip[4] = { false, true, false, true };
        const bool limit[4] = { false, true, true, false };
        const bool reduction[4] = { true, false, true, true };
        // The record keeps detected impedances and voltages as text with one decimal, so "8.0" is
        // expected and "8" would fail.
        const char* pilotImpedance[4] = { "8.0", "9.0", "10.0", "11.0" };
        QCOMPARE(model.outputs.size(), 4);
        for (int o = 0; o < 4; ++o) {
            const OutputObject& output = model.outputs.at(o);
            QCOMPARE(output.routedSources, routed[o]);
            QCOMPARE(output.pilotToneGeneratorEnabled, o % 2 == 0);
            QCOMPARE(output.pilotToneEnabled, true);
            QCOMPARE(output.loadMonitorEnabled, o != 3);
            QCOMPARE(output.nominalImpedanceEnabled, o == 1);
            QCOMPARE(output.clip, clip[o]);
            QCOMPARE(output.limit, limit[o]);
            QCOMPARE(output.gainReductionFlag, reduction[o]);
            QCOMPARE(output.signalPresence, o != 1);
            QCOMPARE(output.thermalLimiting, o == 0);
            QCOMPARE(output.protection, o == 1);
            QCOMPARE(output.protectionUnrecoverable, false);
            QCOMPARE(output.pilotToneVoltageAlarm, o == 2);
            QCOMPARE(output.loadMonitorAlarm, o == 3);
            QCOMPARE(output.nominalImpedanceAlarm, o == 0);
            QCOMPARE(output.detectedPilotToneImpedance, QString(pilotImpedance[o]));
            QCOMPARE(output.detectedNominalImpedance, QString("4.3"));
            QCOMPARE(output.detectedPilotToneVoltage, QString("2.0"));
        }
        QCOMPARE(model.outputs.at(0).level, 1.0f); // rms 40 is full scale
        QCOMPARE(model.standby, 0);
        QCOMPARE(model.mains, 2);
        QCOMPARE(model.fan, 1);
        QCOMPARE(model.genericHwFault, 0);
        QCOMPARE(model.powerSupply, 3);
        QCOMPARE(model.cpuUsage, 12.0);
        QCOMPARE(model.memoryUsage, 48.0);
        QCOMPARE(model.diskUsage, 61.0);
        QCOMPARE(model.memoryFreeMb, 211.5);
        QCOMPARE(model.diskFreeMb, 1024.25);
        QCOMPARE(model.ampTemperature[0], 42);
        QCOMPARE(model.ampTemperature[1], 51);
        QCOMPARE(model.energySave, true);

        // A copy stands on its own.
        KvexDetailedModel copy = model;
        // Output 3 has sources 1, 2 and 3, so its first routed source is sources[1]. If the copy
        // still pointed into the original model, it would report 1 here instead of 9.
        copy.sources[1].index = 9;
        QCOMPARE(model.routedSourcesOf(3).at(0)->index, 1);
        QCOMPARE(copy.routedSourcesOf(3).at(0)->index, 9);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("onlyFor");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("posts");
        // The posts column is the step at which the chain has to stop. BackupStategyMode is step 1
        // and PilotToneFaults step 4, and a failed step must not be followed by another POST.
        QTest::newRow("no prefix") << int(KvexAmpSimulator::HttpFault::NoPrefix) << "BackupStategyMode"
                                   << "Error decoding JSON" << 1;
        QTest::newRow("unknown request id") << int(KvexAmpSimulator::HttpFault::UnknownRequestId) << "InputPriorities"
                                            << "Client ID not recognized" << 2;
        QTest::newRow("empty values") << int(KvexAmpSimulator::HttpFault::EmptyValues) << "BackupStategyMode"
                                      << "Could not parse API response" << 1;
        QTest::newRow("payload string") << int(KvexAmpSimulator::HttpFault::PayloadString) << "PilotToneFaults"
                                        << "Could not parse API response" << 4;
        QTest::newRow("not JSON") << int(KvexAmpSimulator::HttpFault::NonJson) << "MatrixSelection"
                                  << "IDS_JSON_PARSING_ERROR_RECEIVED" << 3;
        QTest::newRow("HTTP 500 at step 3") << int(KvexAmpSimulator::HttpFault::ServerError) << "MatrixSelection"
                                            << "IDS_NETWORK_ERROR" << 3;
        // The amplifier receives the second POST and gives no answer, so it counts as a request,
        // and the error comes from the transfer timeout.
        QTest::newRow("silent amplifier") << int(KvexAmpSimulator::HttpFault::Silent) << "InputPriorities"
                                          << "IDS_NETWORK_ERROR" << 2;
    }

    void errorTexts()
    {
        QFETCH(int, fault);
        QFETCH(QString, onlyFor);
        QFETCH(QString, error);
        QFETCH(int, posts);
        Rig rig;
        QVERIFY(rig.start(false));
        // The fault applies only to the request named in onlyFor. The steps before it get normal
        // replies, which is how the chain reaches the step under test.
        rig.amp.setHttpFault(KvexAmpSimulator::HttpFault(fault), onlyFor);
        // Shortens the transfer timeout to 800 ms so that the silent row ends well inside the 15
        // second limit. It is static like the port and is set back to 0 below.
        IKvexEndpoint::setTransferTimeoutOverride(800);
        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 15000);
        IKvexEndpoint::setTransferTimeoutOverride(0);
        // Only the start is compared, which leaves room for details after the fixed text. QVERIFY2
        // prints the whole text when the check fails.
        QVERIFY2(request.error.startsWith(error), qPrintable(request.error));
        QCOMPARE(rig.amp.requestCount(), posts);
        // Keeps the event loop running after the first reply, so that a second reply or a further
        // POST would have time to show up in the two checks below.
        QTest::qWait(100);
        QCOMPARE(request.replies, 1);
        QCOMPARE(rig.amp.requestCount(), posts);
    }

    void refusedAmplifierIsUnreachable()
    {
        PKVEXProtocol protocol;
        IKvexEndpoint::setPortOverride(1); // nothing listens on port 1 of the loopback
        protocol.setAddress("127.0.0.1");
        StatusRequest request;
        QVERIFY(request.sendTo(protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 15000);
        QVERIFY2(request.error.startsWith("IDS_NETWORK_ERROR"), qPrintable(request.error));
    }

    void sendTakesOnlyStatusRequests()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.socket.close();
        QVERIFY(!rig.socket.getIsRunning());
        // Not a text transform: refused and left to the caller, but the stream is restarted anyway.
        TTransform other;
        // The object lives on the stack, so a protocol that deleted a refused transform would
        // crash here.
        QVERIFY(!rig.protocol->send(&other));
        QVERIFY(rig.socket.getIsRunning());
        QVERIFY(!rig.protocol->send(static_cast<TTransform*>(nullptr)));
        // Another request type: refused and released.
        StatusRequest request;
        QVERIFY(!request.sendTo(*rig.protocol, this, 3));
        // The deletion may take a turn of the event loop, so the test waits for it. The refused
        // request is released without a reply, and the false from send is the caller's only
        // notice.
        QTRY_VERIFY(request.text.isNull());
        QCOMPARE(request.replies, 0);
        QCOMPARE(rig.protocol->getProtocolName(), QString("KVEXProtocol"));
    }

    // --- telemetry -----------------------------------------------------------------------------------

    void levels_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("level");
        // Zero has no finite logarithm, so it is held at -60 dB. That is also what 0.01 gives: 60
        // ln(0.01 / 40) / ln(4000) = -60.
        QTest::newRow("0") << 0.0 << -60.0 << 0.0;
        QTest::newRow("0.01") << 0.01 << -60.0 << 0.0;
        // The level is (dB + 50) / 50, here (-26.69 + 50) / 50 = 0.4663.
        QTest::newRow("1") << 1.0 << -26.69 << 0.4663;
        QTest::newRow("4") << 4.0 << -16.66 << 0.6669;
        QTest::newRow("40") << 40.0 << 0.0 << 1.0;
        // Ten times full scale is 16.66 dB, which would give a level of 1.33. The level is cut to
        // 1, while the dB value itself is not limited at the top.
        QTest::newRow("400") << 400.0 << 16.66 << 1.0;
        // About -50 dB is the bottom of the level range, so anything quieter is also level 0.
        QTest::newRow("0.0398") << 0.0398 << -50.0 << 0.0;
    }

    void levels()
    {
        QFETCH(double, rms);
        QFETCH(double, dbfs);
        QFETCH(double, level);
        QVERIFY(qAbs(PKVEXProtocol::_rmsToDbfs(rms) - dbfs) < 0.01);
        QVERIFY(qAbs(PKVEXProtocol::_rmsToNormalizedValue(rms) - level) < 0.001);
    }

    void frames_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("meters");
        QTest::addColumn<bool>("slows");
        // Messages that are not an event with a body are dropped without a warning. The empty
        // warning column demands that silence.
        QTest::newRow("ping") << "2" << "" << false << false;
        QTest::newRow("only 42") << "42" << "" << false << false;
        QTest::newRow("ack packet") << "43[\"meters\",{}]" << "" << false << false;
        QTest::newRow("connect") << "40" << "" << false << false;
        QTest::newRow("event name only") << "42[\"meters\"]" << "Unexpected JSON structure obtained from WebSocket: "
                                         << false << false;
        QTest::newRow("broken JSON") << "42[\"meters\",{" << "Invalid JSON Received from WebSocket: " << false << false;
        QTest::newRow("no payload") << "42[\"meters\",{}]" << "WebSocket JSON does not have payload member: " << false
                                    << false;
        QTest::newRow("payload not object") << "42[\"meters\",{\"payload\":1}]"
                                            << "WebSocket payload member is not an object: " << false << false;
        QTest::newRow("no readings") << "42[\"m\",{\"payload\":{}}]"
                                     << "WebSocket payload does not contain readings member: " << false << false;
        QTest::newRow("meters") << frame("meters", QJsonObject{}) << "" << true << false;
        QTest::newRow("slows") << frame("slows", QJsonObject{}) << "" << false << true;
        // The event name "x" plays no part: the kind is taken from the keys inside readings. When
        // both keys are present, meters wins and slows is not looked at, even though it comes
        // first in the text.
        QTest::newRow("both kinds: meters only")
            << "42[\"x\",{\"payload\":{\"readings\":{\"slows\":{},\"meters\":{}}}}]" << "" << true << false;
    }

    void frames()
    {
        QFETCH(QString, message);
        QFETCH(QString, warning);
        QFETCH(bool, meters);
        QFETCH(bool, slows);
        PKVEXProtocol protocol;
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
        // Turns any warning that was not announced by ignoreMessage into a failure. A row with an
        // expected warning thus allows exactly that one, and the other rows allow none.
        QTest::failOnWarning(QRegularExpression(".*"));
        protocol.onReceiveWebsocketDataSuccess(message);
        QCOMPARE(protocol.hasMeters(), meters);
        QCOMPARE(protocol.hasSlows(), slows);
    }

    void metersCornerCases()
    {
        PKVEXProtocol protocol;
        // These three replies set up the four sources with their slots and the four outputs. The
        // frames below only fill in values on them.
        QVERIFY(protocol.parseApiResponse(reply({ boolAt("/Unrelated", true) }), "BackupStategyMode"));
        QVERIFY(protocol.parseApiResponse(reply({ boolAt("/Unrelated", true) }), "InputPriorities"));
        QVERIFY(protocol.parseApiResponse(reply({ boolAt("/Unrelated", true) }), "MatrixSelection"));
        QJsonArray sources;
        // Slots run from 0 to 3, so -1 and 4 lie just outside and both end as -1. The fifth entry
        // has no source to go to, since the record holds four.
        for (int i = 0; i < 5; ++i)
            sources.append(QJsonObject{ { "selected_backup", i == 1 ? -1 : (i == 2 ? 4 : 2) }, { "meter_peak_0", 4.0 } });
        sources.replace(3, QJsonObject{ { "meter_peak_0", 1.0 } }); // no selected_backup: slot 0
        QJsonArray outputs{ QJsonObject{ { "signal_clipping", true }, { "meter_headroom", 2.0 },
                                         { "user_gain_reduction_total", 1.0 } } };
        protocol.processWebsocketMessageForMeters(QJsonObject{ { "source_selection", sources }, { "output_process", outputs } });
        protocol.processWebsocketMessageForSlows(QJsonObject{
            { "arm_info_slow", QJsonObject{ { "cpu_usage", 12.5 } } },
            { "ampli", QJsonArray{ QJsonObject{ { "temp_ch_a_peak", 10 }, { "temp_ch_b_peak", 11 } },
                                   QJsonObject{ { "temp_ch_a_peak", 20 }, { "temp_ch_b_peak", 20 } },
                                   QJsonObject{ { "temp_ch_a_peak", 30 }, { "temp_ch_b_peak", 31 } } } } });
        const KvexDetailedModel model = protocol.getLastUpdatedModel();
        QCOMPARE(model.sources.at(0).selectedPriority, 2);
        QCOMPARE(model.sources.at(1).selectedPriority, -1);
        QCOMPARE(model.sources.at(2).selectedPriority, -1);
        QCOMPARE(model.sources.at(3).selectedPriority, 0);
        QCOMPARE(model.outputs.at(0).clip, false); // a JSON true is not a clipping count
        QCOMPARE(model.outputs.at(0).gainReductionFlag, true);
        QCOMPARE(model.cpuUsage, 0.0);
        // Of the three entries, the temp_ch_a_peak of the first and of the last end up in the
        // record. The middle 20 and the channel b values do not show.
        QCOMPARE(model.ampTemperature[0], 10);
        QCOMPARE(model.ampTemperature[1], 30);
    }

    void mergeWaitsForBothKinds_data()
    {
        QTest::addColumn<bool>("meters");
        QTest::addColumn<bool>("slows");
        QTest::newRow("meters only") << true << false;
        QTest::newRow("slows only") << false << true;
    }

    void mergeWaitsForBothKinds()
    {
        QFETCH(bool, meters);
        QFETCH(bool, slows);
        Rig rig;
        QVERIFY(rig.start());
        rig.amp.setStreamKinds(meters, slows);
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->hasMeters() || rig.protocol->hasSlows(), 10000);
        StatusRequest request;
        QElapsedTimer clock;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.requestCount(), 4, 10000);
        // Starts when the fourth POST has been seen, a little before or after the merge wait
        // begins. The check for 4000 ms leaves a second of slack for that.
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 15000);
        QCOMPARE(request.error, QString("Waiting for meter Data"));
        QVERIFY2(clock.elapsed() >= 4000, "the merge waits its five seconds");
    }

    // When no frame has come in at all, the merge does not wait. The request still makes its four
    // POSTs and then fails with the same text as a wait that ran out.
    void mergeWithoutTelemetryFailsAtOnce()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 10000);
        QCOMPARE(request.error, QString("Waiting for meter Data"));
        QCOMPARE(rig.amp.requestCount(), 4);
    }

    void lateFramesStillMerge()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.amp.setStreaming(false);
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.webSocketCount(), 1, 10000);
        // A frame of an unknown kind sets neither hasMeters nor hasSlows, but it counts as a sign
        // that the stream is alive. Without it the request would fail at once, as in the test
        // above.
        rig.amp.sendRaw(frame("other", QJsonObject{})); // telemetry has begun, but no kind yet
        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.requestCount(), 4, 10000);
        // Long enough to show that the request is being held, and far below the five second limit,
        // so the frames sent next still arrive in time.
        QTest::qWait(300);
        QCOMPARE(request.replies, 0);
        rig.amp.sendMeters(KvexAmpSimulator::defaultMeters());
        rig.amp.sendSlows(KvexAmpSimulator::defaultSlows());
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 10000);
        QCOMPARE(request.error, QString());
        QCOMPARE(rig.protocol->getLastUpdatedModel().mains, 2);
    }

    void disconnectDropsTelemetry()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy dropped(rig.protocol.get(), &PKVEXProtocol::websocketDisconnect);
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->hasMeters() && rig.protocol->hasSlows(), 10000);
        rig.amp.disconnectClients(1001);
        QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 10000);
        // Old readings must not survive a lost connection, or the next request would merge stale
        // values and report success.
        QVERIFY(!rig.protocol->hasMeters());
        QVERIFY(!rig.protocol->hasSlows());
        // The next request reopens the stream and merges fresh frames.
        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(request.replies, 1, 15000);
        QCOMPARE(request.error, QString());
        // Two connections in total: the first one and the one that send reopened.
        QCOMPARE(rig.amp.connectionCount(), 2);
    }

    void twoAmplifiersNeverBlockEachOther()
    {
        Rig slow;
        QVERIFY(slow.start());
        slow.amp.setStreamKinds(true, false); // never a slows frame: its merge waits the full five seconds
        QTRY_VERIFY_WITH_TIMEOUT(slow.protocol->hasMeters(), 10000);
        StatusRequest waiting;
        QVERIFY(waiting.sendTo(*slow.protocol, this));
        // The slow protocol must have made its four POSTs before the second Rig starts, because
        // the port override is shared and a later POST would go to the wrong amplifier.
        QTRY_COMPARE_WITH_TIMEOUT(slow.amp.requestCount(), 4, 10000);

        Rig fast;
        QVERIFY(fast.start()); // the port override now points at the second amplifier
        QTRY_VERIFY_WITH_TIMEOUT(fast.protocol->hasMeters() && fast.protocol->hasSlows(), 10000);
        StatusRequest quick;
        QVERIFY(quick.sendTo(*fast.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(quick.replies, 1, 10000);
        QCOMPARE(quick.error, QString());
        // Checked right after the quick reply, while the first wait is still running. If one
        // protocol's wait blocked the thread, the first request would have ended before the second
        // was answered.
        QVERIFY2(slow.protocol->isRequestPending(), "the second amplifier answered during the first one's wait");
        QCOMPARE(waiting.replies, 0);
        QTRY_COMPARE_WITH_TIMEOUT(waiting.replies, 1, 10000);
        QCOMPARE(waiting.error, QString("Waiting for meter Data"));
    }

    void newRequestEndsThePendingOne()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.amp.setStreamKinds(true, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->hasMeters(), 10000);
        StatusRequest first;
        QVERIFY(first.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.requestCount(), 4, 10000); // now in the merge wait
        StatusRequest second;
        QVERIFY(second.sendTo(*rig.protocol, this));
        // Checked without running the event loop in between, so the older request has to be ended
        // inside send itself. It gets the error of an expired wait.
        QCOMPARE(first.replies, 1);
        QCOMPARE(first.error, QString("Waiting for meter Data"));
        rig.amp.setStreamKinds(true, true);
        QTRY_COMPARE_WITH_TIMEOUT(second.replies, 1, 15000);
        QCOMPARE(second.error, QString());
        QCOMPARE(first.replies, 1); // its limit never fires later
        QCOMPARE(rig.protocol->getLastUpdatedModel().sources.size(), 4);
    }

    void secondRequestWhileTheFirstOnesReplyIsOnItsWay()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->hasMeters() && rig.protocol->hasSlows(), 10000);
        // The delay keeps the first read unanswered long enough for the second request to replace
        // it in the middle of the chain.
        rig.amp.setReplyDelay(400);
        StatusRequest first;
        QVERIFY(first.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.requestCount(), 1, 10000); // its first read is being answered
        StatusRequest second;
        QVERIFY(second.sendTo(*rig.protocol, this));
        QCOMPARE(first.replies, 1);
        QCOMPARE(first.error, QString("Waiting for meter Data"));

        QTRY_COMPARE_WITH_TIMEOUT(second.replies, 1, 15000);
        QCOMPARE(second.error, QString());
        // The first request's late reply went nowhere: not into the record, not into the chain.
        const KvexDetailedModel model = rig.protocol->getLastUpdatedModel();
        // Had the late reply been parsed as well, it could have added its four sources to the
        // record a second time. The sizes and indexes guard against that.
        QCOMPARE(model.sources.size(), 4);
        QCOMPARE(model.outputs.size(), 4);
        const int modes[4] = { 1, 2, 3, 1 };
        for (int s = 0; s < 4; ++s) {
            QCOMPARE(model.sources.at(s).index, s);
            QCOMPARE(model.sources.at(s).mode, modes[s]);
            QCOMPARE(model.sources.at(s).priorities.size(), 4);
        }
        const QList<int> routed[4] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
        for (int o = 0; o < 4; ++o)
            QCOMPARE(model.outputs.at(o).routedSources, routed[o]);
        QCOMPARE(model.mains, 2);
        // Longer than the reply delay of 400 ms, so a POST still triggered by the abandoned chain
        // would be in the list below.
        QTest::qWait(500);
        QStringList asked;
        for (const KvexAmpSimulator::Request& post : rig.amp.requests())
            asked.append(post.clientId());
        // The first entry belongs to the replaced request, the other four to the second one. A
        // chain that went on after being replaced would add more entries.
        QCOMPARE(asked, (QStringList{ "VLR-BackupStategyMode", "VLR-BackupStategyMode", "VLR-InputPriorities",
                                      "VLR-MatrixSelection", "VLR-PilotToneFaults" }));
    }

    void deletedDuringTheMergeWaitReportsNothing()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.amp.setStreamKinds(true, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.protocol->hasMeters(), 10000);
        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        QTRY_COMPARE_WITH_TIMEOUT(rig.amp.requestCount(), 4, 10000);
        QTRY_VERIFY(rig.protocol->isRequestPending());
        // release takes ownership away from the unique_ptr, so the Rig does not delete the
        // protocol again. deleteLater runs once the event loop turns, which is how an owner inside
        // a Qt event would delete it.
        rig.protocol.release()->deleteLater();
        QTRY_VERIFY(request.text.isNull()); // the request went with the protocol
        QTest::qWait(MergeWaitGuardMs);
        QCOMPARE(request.replies, 0);
    }

    void deletedWithARequestInFlight()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.amp.setReplyDelay(200);
        StatusRequest request;
        QVERIFY(request.sendTo(*rig.protocol, this));
        // Deletes the protocol at once, with its first POST still open. The reply, delayed by 200
        // ms, then has no receiver, and the 500 ms wait below covers the time when it would
        // arrive.
        rig.protocol.reset();
        QTRY_VERIFY(request.text.isNull());
        QTest::qWait(500);
        QCOMPARE(request.replies, 0);
        // Zero is allowed as well, because the protocol may be gone before the POST has reached
        // the simulator.
        QVERIFY(rig.amp.requestCount() <= 1);
    }

private:
    // How long the test goes on running the event loop after the protocol is gone, to catch a
    // reply sent during or just after its destruction.
    static constexpr int MergeWaitGuardMs = 300;
};

VLR_TEST_MAIN(TestKvexProtocol)
#include "tst_kvex_protocol.moc"
