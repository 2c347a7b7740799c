// The amplifier line's repositories: live meter levels from the WebSocket, the REST poll of gains and mutes,
// and the chassis that owns them, against the loopback amplifier simulator.
#include "HChassis.h"
#include "DesignWriter.h"
#include "HRoot.h"
#include "HardwareFixtures.h"
#include "IKvexEndpoint.h"
#include "IRestAPIClient.h"
#include "IWebSocketClient.h"
#include "KvexAmpSimulator.h"
#include "KvexModelRepository.h"
#include "KvexRestApiRepository.h"
#include "MProject.h"
#include "PKVEXProtocol.h"
#include "TText.h"
#include "TestSupport.h"
#include "XVLPHandler.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

using namespace HardwareFixtures;

namespace {

// Root shared by the value ids below; the parser tells outputs from inputs by what follows it,
// "/OutputProcess/Channels/Channel-N/..." or "/InputMatrix/InMute-N/...".
const QString Live = "/Device/Audio/Presets/Live";

// Wraps the values in the envelope payload.action.values, as bytes, so a test can hand them
// straight to _parseApiResponse or to a post hook's answer without any network. The values may be
// of any JSON type, which lets a test slip in an entry that is not an object.
QByteArray restReply(const QJsonArray& values)
{
    return QJsonDocument(QJsonObject{
                             { "clientId", "j4-eygyr" },
                             { "payload", QJsonObject{ { "action", QJsonObject{ { "values", values } } } } } })
        .toJson();
}

// The kind is the member name that carries the value: value(id, "boolValue", true) gives {"id":
// id, "data": {"boolValue": true}}. Kind and JSON type are independent here, so a test can pair
// "boolValue" with the number 1.
QJsonObject value(const QString& id, const char* kind, const QJsonValue& v)
{
    return QJsonObject{ { "id", id }, { "data", QJsonObject{ { kind, v } } } };
}

// The position in each array is the channel number, so the first object of outputs becomes entry 0
// of the output lists in the model.
QString metersFrame(const QJsonArray& sources, const QJsonArray& outputs)
{
    return KvexAmpSimulator::frame("meters", "meters",
                                   QJsonObject{ { "source_selection", sources }, { "output_process", outputs } });
}

// An amplifier chassis, read from its address, whose first poll is still out: the amplifier answers each
// request only replyDelayMs after it came.
struct SlowAmplifier
{
    // Declared before the chassis so that it is destroyed after it: the chassis ends its requests
    // while the simulator still exists.
    KvexAmpSimulator amp;
    std::unique_ptr<HChassis> chassis{ new HChassis };

    /// True once the first poll reached the amplifier and waits for its answer.
    bool firstPollWaiting(int replyDelayMs)
    {
        // A false return leaves the caller's QVERIFY to fail the test; nothing has been sent at
        // this point.
        if (!amp.listen())
            return false;
        // Delay and port must be set before the properties, because the ipAddress property alone
        // makes the chassis send its first poll.
        amp.setReplyDelay(replyDelayMs);
        IKvexEndpoint::setPortOverride(amp.port());
        applyProperties(chassis.get(), { "title=KVEX660", "deviceType=KVEX660", "ipAddress=127.0.0.1" });
        // One poll is two requests, one for the outputs and one for the input matrix. Both must
        // have arrived while the chassis still counts them as in flight, so the delay has to be
        // long enough for this wait to notice them before the answers go out.
        return QTest::qWaitFor([this] { return amp.requestCount() == 2; }, 10000)
               && chassis->getKvexRestRepository()->requestsInFlight() > 0;
    }
};

} // namespace

class TestKvexRepositories : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // left the function early. Without it a port, a short time-out or a hook from one test would
    // leak into the next.
    void cleanup()
    {
        IKvexEndpoint::setPortOverride(0);
        IKvexEndpoint::setTransferTimeoutOverride(0);
        // A hook may capture locals of its test by reference, as postHookTakesThePoll does, so it
        // must not stay installed once that test has returned.
        IRestAPIClient::setPostHook(nullptr);
    }

    // --- live meter repository -------------------------------------------------------------------------

    void inputReadings_data()
    {
        // The column types and names must match the QFETCH lines of inputReadings, and each row
        // streams its values in this column order.
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<double>("analog");
        QTest::addColumn<double>("digital");
        // The digital reading comes from meter_peak_0 and the analog one from the later peaks,
        // each times 2.5: 0.4 gives 1.0. meter_peak_1 is 0, so the analog reading passes on to
        // meter_peak_2, and 0.2 gives 0.5.
        QTest::newRow("analog from the second peak") << QJsonObject{ { "meter_peak_0", 0.4 }, { "meter_peak_1", 0 },
                                                                     { "meter_peak_2", 0.2 } }
                                                     << 0.5 << 1.0;
        // -1 stands for no reading. A peak of 0 counts as absent, so an entry full of zeros reads
        // the same as an empty one.
        QTest::newRow("all zero") << QJsonObject{ { "meter_peak_0", 0 }, { "meter_peak_1", 0 }, { "meter_peak_2", 0 },
                                                  { "meter_peak_3", 0 } }
                                  << -1.0 << -1.0;
        // The two readings are independent: a missing meter_peak_0 gives -1 for digital while
        // meter_peak_1 still gives 4 * 2.5 = 10.
        QTest::newRow("no digital peak") << QJsonObject{ { "meter_peak_1", 4 } } << 10.0 << -1.0;
    }

    void inputReadings()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(double, analog);
        QFETCH(double, digital);
        QCOMPARE(KvexModelRepository::_extractAnalogInputRms(entry), analog);
        QCOMPARE(KvexModelRepository::_extractDigitalInputRms(entry), digital);
    }

    void meterLevels_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("level");
        // An RMS of 40 is the top of the scale, which is also what a peak of 16 comes to (16 *
        // 2.5).
        QTest::newRow("40: full") << 40.0 << 1.0;
        QTest::newRow("0.4") << 0.4 << 0.3837;
        // The -1 that marks a missing reading has to end as an empty meter, not as a negative
        // level.
        QTest::newRow("none") << -1.0 << 0.0;
        // Measured against the full value 40, 0.02 is 20 * log10(0.02 / 40), about -66 dB, so it
        // falls under the floor and shows as 0.
        QTest::newRow("below -50 dB") << 0.02 << 0.0;
    }

    void meterLevels()
    {
        QFETCH(double, rms);
        QFETCH(double, level);
        // The expected 0.3837 is rounded to four places, hence an absolute tolerance and not
        // QCOMPARE.
        QVERIFY(qAbs(KvexModelRepository::_rmsToNormalizedValue(rms) - level) < 0.001);
    }

    void metersFrames()
    {
        KvexModelRepository repository;
        QSignalSpy updates(&repository, &KvexModelRepository::audioModelUpdate);
        // From here on any warning fails the test, so the short messages and the slows frame below
        // must be passed over silently, and the meters frame must parse without complaint.
        QTest::failOnWarning(QRegularExpression(".*"));
        // Neither "2" nor "40" carries an event, and the slows frame has no meters; none of the
        // three may emit an update.
        repository.onWebsocketMessage("2");
        repository.onWebsocketMessage("40");
        repository.onWebsocketMessage(KvexAmpSimulator::frame("slows", "slows", QJsonObject{}));
        QCOMPARE(updates.count(), 0);

        QJsonArray sources;
        // Only meter_peak_0 is given, so each of the four sources gets a digital reading of 40 and
        // an analog one of -1. The lists still have one entry per source, to keep the index equal
        // to the channel.
        for (int i = 0; i < 4; ++i)
            sources.append(QJsonObject{ { "meter_peak_0", 16.0 } });
        repository.onWebsocketMessage(
            metersFrame(sources, { QJsonObject{ { "meter_v_post_rms", 40 } }, QJsonObject{} }));
        QCOMPARE(updates.count(), 1);
        const KvexWebSocketModel model = repository.getModel();
        QCOMPARE(model.analogRms.size(), 4);
        QCOMPARE(model.digitalRms.at(0), 40.0);
        // The raw RMS and the 0 to 1 level are kept side by side; the level is the RMS put through
        // _rmsToNormalizedValue, here 40 to 1.0.
        QCOMPARE(model.digitalLevel.at(0), 1.0);
        QCOMPARE(model.analogRms.at(0), -1.0);
        QCOMPARE(model.outputLevel.size(), 2);
        QCOMPARE(model.outputLevel.at(0), 1.0);
        // An output without meter_v_post_rms reads 0.0, unlike an input without peaks, which reads
        // -1.
        QCOMPARE(model.outputRms.at(1), 0.0);

        QSignalSpy dropped(&repository, &KvexModelRepository::websocketDisconnect);
        // A lost connection is passed on as a signal and also empties the model, so stale levels
        // cannot be mistaken for live ones.
        repository.onWebsocketDisconnect();
        QCOMPARE(dropped.count(), 1);
        QVERIFY(repository.getModel().analogLevel.isEmpty());
        QVERIFY(repository.getModel().outputLevel.isEmpty());
    }

    void malformedMetersFrames_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("warning");
        // Each row breaks the frame one level deeper than the last: meters of the wrong type, then
        // empty, then with source_selection alone. The parser has to stop at the first fault with
        // the warning belonging to it.
        QTest::newRow("meters not object") << "42[\"m\",{\"payload\":{\"readings\":{\"meters\":1}}}]"
                                           << "WebSocket readings member is not an array: ";
        QTest::newRow("no source_selection") << "42[\"m\",{\"payload\":{\"readings\":{\"meters\":{}}}}]"
                                             << "WebSocket meters does not contain source_selection member: ";
        QTest::newRow("no output_process")
            << "42[\"m\",{\"payload\":{\"readings\":{\"meters\":{\"source_selection\":[]}}}}]"
            << "WebSocket meters does not contain output_process member: ";
        // What follows the "42" prefix is a lone bracket, so this fails in the JSON parser before
        // any member is looked up.
        QTest::newRow("bad JSON") << "42[" << "Invalid JSON Received from WebSocket: ";
    }

    void malformedMetersFrames()
    {
        QFETCH(QString, message);
        QFETCH(QString, warning);
        KvexModelRepository repository;
        QSignalSpy updates(&repository, &KvexModelRepository::audioModelUpdate);
        // ignoreMessage also demands the message: the test fails if the warning does not come. The
        // text is escaped and anchored at the start because the rest of the line varies.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
        repository.onWebsocketMessage(message);
        // A frame that is only partly readable must not emit an update.
        QCOMPARE(updates.count(), 0);
    }

    // --- REST repository -------------------------------------------------------------------------------

    void sliderPositions_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<int>("position");
        // The position is 100 + 10 * log2(gain): unity gives 100, each halving takes off 10 and
        // each doubling adds 10. So 0.25 gives 100 - 20 = 80.
        QTest::newRow("unity") << 1.0 << 100;
        QTest::newRow("half") << 0.5 << 90;
        QTest::newRow("quarter") << 0.25 << 80;
        // The bottom of the slider: 100 + 10 * (-10) = 0.
        QTest::newRow("2^-10") << std::pow(2.0, -10) << 0;
        QTest::newRow("double") << 2.0 << 110;
        // The logarithm has no usable result for zero, negative or non-finite gains, so these rows
        // pin them to position 0 before any conversion to int. Infinity goes to 0 as well, not to
        // the top.
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative") << -1.0 << 0;
        QTest::newRow("not finite") << double(NAN) << 0;
        QTest::newRow("infinite") << double(INFINITY) << 0;
    }

    void sliderPositions()
    {
        QFETCH(double, gain);
        QFETCH(int, position);
        QCOMPARE(KvexRestApiRepository::calculateSliderPositionFromGainRead(gain), position);
    }

    void singleValueReplies()
    {
        KvexRestApiRepository repository;
        QSignalSpy posted(&repository, &KvexRestApiRepository::kvexRestPostSuccess);
        const QString out = Live + "/OutputProcess/Channels/Channel-";

        // Writing channel 3 into an empty list grows it to four entries and fills the gap with
        // false, so the index stays the channel number.
        repository._parseApiResponse(restReply({ value(out + "3/Mute/Value", "boolValue", true) }));
        QCOMPARE(posted.count(), 1);
        QCOMPARE(repository.getModel().outputMutes, (QList<bool>{ false, false, false, true }));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Response JSON boolValue is not a bool: "));
        // The number 1 is not accepted as true. The mute falls back to false, replacing the true
        // stored above, and the reply still counts as read, so the signal is emitted a second
        // time.
        repository._parseApiResponse(restReply({ value(out + "3/Mute/Value", "boolValue", 1) }));
        QCOMPARE(repository.getModel().outputMutes.at(3), false);
        QCOMPARE(posted.count(), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Channel node in response's value id and a non-numeric id: "));
        // With no usable channel number there is nowhere to store the value, and the success
        // signal stays out: the count remains 2.
        repository._parseApiResponse(restReply({ value(out + "x/Gain/Value", "floatValue", 0.5) }));
        QCOMPARE(posted.count(), 2);

        // This id also ends in Gain/Value, but the gain belongs to the limiter. It must not land
        // in the channel gains, though the reply itself succeeds.
        repository._parseApiResponse(restReply({ value(out + "1/PeakLimiter/Gain/Value", "floatValue", 0.5) }));
        QCOMPARE(posted.count(), 3);
        QVERIFY(repository.getModel().outputGains.isEmpty());

        // One gain fills two lists in step: 0.25 is stored as it is and as slider position 80.
        // Channel 0, not yet read, is filled with 0.0 and 0.
        repository._parseApiResponse(restReply({ value(out + "1/Gain/Value", "floatValue", 0.25) }));
        QCOMPARE(repository.getModel().outputGains, (QList<double>{ 0.0, 0.25 }));
        QCOMPARE(repository.getModel().outputSliderPositions, (QList<int>{ 0, 80 }));
    }

    void combinedReplies()
    {
        KvexRestApiRepository repository;
        // Three entries, of which one counts: InMute-1 is the mute of input 1. The Mute-0 below a
        // matrix channel is neither an input nor an output mute, and the bare 7 is not an object
        // and must be skipped without losing the rest.
        repository._parseApiResponse(restReply({ value(Live + "/InputMatrix/InMute-1/Value", "boolValue", true),
                                                 value(Live + "/InputMatrix/Channels/Channel-0/Mute-0/Value", "boolValue", true),
                                                 QJsonValue(7) }));
        // Input 0 is filled as NotRead, not as NotMuted, so a gap in the reply can be told from a
        // real answer.
        QCOMPARE(repository.getModel().inputMutes,
                 (QList<KvexRestModel::InputState>{ KvexRestModel::NotRead, KvexRestModel::Muted }));
        QVERIFY(repository.getModel().outputMutes.isEmpty());
    }

    void hugeChannelNumbersAreIgnored_data()
    {
        QTest::addColumn<QString>("id");
        // The lists grow to the channel number plus one, so a number like this taken at face value
        // would ask for billions of entries. It has to be refused before the list is resized.
        QTest::newRow("output mute") << Live + "/OutputProcess/Channels/Channel-2000000000/Mute/Value";
        QTest::newRow("gain") << Live + "/OutputProcess/Channels/Channel-999999999/Gain/Value";
        QTest::newRow("input mute") << Live + "/InputMatrix/InMute-2000000000/Value";
        // The smallest number refused: channels run from 0 to 63.
        QTest::newRow("64") << Live + "/InputMatrix/InMute-64/Value";
    }

    void hugeChannelNumbersAreIgnored()
    {
        QFETCH(QString, id);
        KvexRestApiRepository repository;
        // Two expectations, as the reply below holds the same id twice, once with each kind of
        // value, and each entry warns for itself.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Channel number out of range"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Channel number out of range"));
        repository._parseApiResponse(restReply({ value(id, "boolValue", true), value(id, "floatValue", 1.0) }));
        QVERIFY(repository.getModel().outputMutes.isEmpty());
        QVERIFY(repository.getModel().outputGains.isEmpty());
        QVERIFY(repository.getModel().inputMutes.isEmpty());
    }

    void channelNumberLimit_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("kept");
        // The two rows sit on either side of the limit: 63 gives lists of 64 entries, 64 gives
        // none.
        QTest::newRow("63 kept") << 63 << true;
        QTest::newRow("64 ignored") << 64 << false;
    }

    void channelNumberLimit()
    {
        QFETCH(int, channel);
        QFETCH(bool, kept);
        KvexRestApiRepository repository;
        if (!kept) {
            // Output mute, output gain and input mute each check the number, which makes three
            // warnings for one reply.
            for (int i = 0; i < 3; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Channel number out of range"));
        }
        const QString out = Live + "/OutputProcess/Channels/Channel-" + QString::number(channel);
        repository._parseApiResponse(
            restReply({ value(out + "/Mute/Value", "boolValue", true), value(out + "/Gain/Value", "floatValue", 0.5),
                        value(Live + "/InputMatrix/InMute-" + QString::number(channel) + "/Value", "boolValue", true) }));
        const KvexRestModel model = repository.getModel();
        // For 63 this expects 64 entries. For 64 the lists have to stay empty, not be cut back to
        // the limit.
        QCOMPARE(model.outputMutes.size(), kept ? channel + 1 : 0);
        QCOMPARE(model.outputGains.size(), kept ? channel + 1 : 0);
        QCOMPARE(model.inputMutes.size(), kept ? channel + 1 : 0);
        if (kept) {
            QCOMPARE(model.outputMutes.at(channel), true);
            QCOMPARE(model.outputGains.at(channel), 0.5);
            QCOMPARE(model.outputSliderPositions.at(channel), 90);
            QCOMPARE(model.inputMutes.at(channel), KvexRestModel::Muted);
        }
    }

    void pollWithoutAddressSendsNothing()
    {
        KvexRestApiRepository repository;
        // One warning for each of the two requests of a poll.
        QTest::ignoreMessage(QtWarningMsg, "Trying to POST while KVEX IP is not set.");
        QTest::ignoreMessage(QtWarningMsg, "Trying to POST while KVEX IP is not set.");
        repository.onPollLoopTimeout();
        // A request refused for want of an address must not be counted; otherwise the repository
        // would wait for an answer that cannot come and skip the polls after it.
        QCOMPARE(repository.requestsInFlight(), 0);
    }

    void pollFillsTheRecord()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        amp.setOutputGain(2, 0.5);
        // An out-of-range entry travels with the real answer, to show that it is dropped alone and
        // the channels around it are still read.
        amp.setExtraPollValues({ value(Live + "/OutputProcess/Channels/Channel-2000000000/Mute/Value", "boolValue", true) });
        KvexRestApiRepository repository;
        QSignalSpy posted(&repository, &KvexRestApiRepository::kvexRestPostSuccess);
        repository.setKvexIpAddress("127.0.0.1");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Channel number out of range"));
        repository.startRestPoll();
        QVERIFY(repository.isPollRunning());
        // One signal for each reply, so 2 means that both halves of the poll have been parsed and
        // the model can be checked.
        QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 2, 10000);
        QCOMPARE(amp.requestCount(), 2);
        for (const KvexAmpSimulator::Request& request : amp.requests()) {
            QCOMPARE(request.clientId(), QString("j4-eygyr"));
            QCOMPARE(request.authorization, QByteArray("Basic cWxpbWJhcnRlOnFsaW1iYXJ0ZQ=="));
        }
        // The order is fixed: outputs first, then the input matrix.
        QCOMPARE(amp.requests().at(0).values().at(0).toObject().value("id").toString(),
                 Live + "/OutputProcess/Channels/");
        QCOMPARE(amp.requests().at(1).values().at(0).toObject().value("id").toString(), Live + "/InputMatrix");
        const KvexRestModel model = repository.getModel();
        QCOMPARE(model.outputMutes, (QList<bool>{ false, true, false, false }));
        QCOMPARE(model.outputGains.size(), 4);
        QCOMPARE(model.outputGains.at(2), 0.5);
        QCOMPARE(model.outputSliderPositions.at(2), 90);
        QCOMPARE(model.inputMutes, (QList<KvexRestModel::InputState>{ KvexRestModel::NotMuted, KvexRestModel::NotMuted,
                                                                       KvexRestModel::Muted, KvexRestModel::NotMuted }));
        repository.stopRestPoll();
        QVERIFY(!repository.isPollRunning());
    }

    void silentAmplifierDoesNotPileUpPolls()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        // The simulator takes the requests and never answers, so only the transfer time-out can
        // end them.
        amp.setHttpFault(KvexAmpSimulator::HttpFault::Silent);
        IKvexEndpoint::setPortOverride(amp.port());
        // Long enough for the extra polls and the 200 ms wait below to happen while the first
        // requests are still out, short enough to keep the test quick.
        IKvexEndpoint::setTransferTimeoutOverride(1500);
        KvexRestApiRepository repository;
        QSignalSpy failed(&repository, &KvexRestApiRepository::kvexRestReplyError);
        repository.setKvexIpAddress("127.0.0.1");
        repository.startRestPoll();
        QTRY_COMPARE_WITH_TIMEOUT(amp.requestCount(), 2, 10000);
        repository.onPollLoopTimeout(); // the previous poll is still waiting: skipped
        repository.onPollLoopTimeout();
        // Gives a request sent by mistake time to arrive before the count is checked.
        QTest::qWait(200);
        QCOMPARE(amp.requestCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 10000); // the time-out ends them
        // Back to the default period for the requests that follow.
        IKvexEndpoint::setTransferTimeoutOverride(0);
        QCOMPARE(repository.requestsInFlight(), 0);
        // With nothing in flight any more, the next poll has to go out again: a time-out must free
        // the repository just as an answer does.
        repository.onPollLoopTimeout();
        QTRY_COMPARE_WITH_TIMEOUT(amp.requestCount(), 4, 10000);
        repository.stopRestPoll();
    }

    void unreachableAmplifierWarnsOnce()
    {
        const quint16 port = KvexAmpSimulator::unusedPort();
        // A port of 0 means that none was found, and as an override it would mean no override at
        // all.
        QVERIFY(port != 0);
        IKvexEndpoint::setPortOverride(port);
        KvexRestApiRepository repository;
        QSignalSpy failed(&repository, &KvexRestApiRepository::kvexRestReplyError);
        QSignalSpy posted(&repository, &KvexRestApiRepository::kvexRestPostSuccess);
        repository.setKvexIpAddress("127.0.0.1");
        // One warning when it stops answering, then none for the polls that follow.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^REST API Error Response: Connection refused"));
        // The one expected message is used up by ignoreMessage above; a second one with the same
        // start reaches this rule and fails the test.
        QTest::failOnWarning(QRegularExpression("^REST API Error Response"));
        for (int poll = 1; poll <= 3; ++poll) {
            // Polls are triggered by hand, without startRestPoll, so the number of requests is
            // exact. Each round waits for both failures, since a poll made while another is out
            // would be skipped.
            repository.onPollLoopTimeout();
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2 * poll, 10000);
        }
        QCOMPARE(failed.at(0).at(0).toString(), QString("Connection refused"));

        {
            // The scope is the amplifier's life: it answers one poll on the port that refused
            // until now, and is gone again at the closing brace.
            KvexAmpSimulator amp;
            QVERIFY(amp.listen(port));
            repository.onPollLoopTimeout();
            QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 2, 10000);
        }
        // Answering again and then not: that change is news once more.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^REST API Error Response: "));
        repository.onPollLoopTimeout();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 8, 10000);
        // The count goes from 6 to 8 with one warning, and to 10 with none, as the failOnWarning
        // set above still holds.
        repository.onPollLoopTimeout();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 10, 10000);
    }

    void timeOutReadsTheSameOnBothRoads()
    {
        // The default period, read as a value, and its text.
        QCOMPARE(IKvexEndpoint::transferTimeoutMs(), 10000);
        // A cancelled transfer is reported as a time-out with the period in force; other errors
        // keep the text they came with, as the next check shows.
        QCOMPARE(IKvexEndpoint::networkErrorText(QNetworkReply::OperationCanceledError, "Operation canceled"),
                 QString("Connection timed out (10000 ms)"));
        QCOMPARE(IKvexEndpoint::networkErrorText(QNetworkReply::ConnectionRefusedError, "Connection refused"),
                 QString("Connection refused"));

        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        amp.setHttpFault(KvexAmpSimulator::HttpFault::Silent);
        IKvexEndpoint::setPortOverride(amp.port());
        IKvexEndpoint::setTransferTimeoutOverride(600);
        IRestAPIClient client;
        QString clientError;
        // The same silent amplifier is asked twice, through the general client and through the
        // repository's poll, so the two error texts can be compared.
        client.postJson(
            "127.0.0.1", PKVEXProtocol::createJsonReadRequest({}, PKVEXProtocol::ApiRead, "BackupStategyMode"),
            [](QJsonDocument) {}, [&clientError](QString text) { clientError = text; });
        KvexRestApiRepository repository;
        QSignalSpy failed(&repository, &KvexRestApiRepository::kvexRestReplyError);
        repository.setKvexIpAddress("127.0.0.1");
        // Both requests of the poll fail, but only the first is logged.
        QTest::ignoreMessage(QtWarningMsg, "REST API Error Response: Connection timed out (600 ms)");
        repository.onPollLoopTimeout();
        QTRY_VERIFY_WITH_TIMEOUT(!clientError.isEmpty() && failed.count() == 2, 15000);
        // The client puts its own prefix before the shared text, while the repository's signal
        // carries the text alone.
        QCOMPARE(clientError, QString("IDS_NETWORK_ERRORConnection timed out (600 ms)"));
        QCOMPARE(failed.at(0).at(0).toString(), QString("Connection timed out (600 ms)"));
        QCOMPARE(failed.at(1).at(0).toString(), QString("Connection timed out (600 ms)"));
    }

    // --- the chassis ---------------------------------------------------------------------------------------

    void amplifierChassisStartsItsLine()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        std::unique_ptr<HChassis> chassis(new HChassis);
        // The spy has to exist before the properties are applied, as the ipAddress property
        // already starts the poll.
        QSignalSpy posted(chassis->getKvexRestRepository(), &KvexRestApiRepository::kvexRestPostSuccess);
        applyProperties(chassis.get(), { "title=KVEX330 (Stage)", "deviceType=KVEX330", "ipAddress=127.0.0.1" });
        QVERIFY(chassis->getKvexRestRepository()->isPollRunning()); // from the address on, not only online
        // Polling began with the address; the protocol and the web socket come only with this
        // call.
        chassis->completeNode();
        QVERIFY(chassis->getKVEXProtocol());
        QCOMPARE(chassis->getKVEXProtocol()->getAddress(), QString("127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        QCOMPARE(amp.webSocketPaths(), QStringList{ "/socket.io" });
        QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 2, 10000);
        QCOMPARE(amp.requestCount(), 2);

        // Meters reach the repository and the protocol through the one socket.
        QSignalSpy levels(chassis->getKvexWebSocketRepository(), &KvexModelRepository::audioModelUpdate);
        // Both waits rest on the single socket counted above: meter frames feed the repository,
        // slows frames the protocol.
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(chassis->getKVEXProtocol()->hasSlows(), 10000);

        // Going online polls again.
        chassis->setOnline(true);
        QTRY_COMPARE_WITH_TIMEOUT(amp.requestCount(), 4, 10000);
        // Offline stops the poll and closes the socket, so the simulator has to see its count fall
        // to 0.
        chassis->setOnline(false);
        QVERIFY(!chassis->getKvexRestRepository()->isPollRunning());
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 0, 10000);
    }

    // A chassis read only to check a design starts nothing of its amplifier's line, whatever order the design
    // gives its properties in: no request is made, no poll runs, no socket is opened.
    void checkedAmplifierStartsNothing_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::newRow("title before the address")
            << QStringList{ "title=KVEX330 (Stage)", "deviceType=KVEX330", "ipAddress=127.0.0.1" };
        QTest::newRow("address before the title")
            << QStringList{ "ipAddress=127.0.0.1", "title=KVEX330 (Stage)", "deviceType=KVEX330" };
    }
    void checkedAmplifierStartsNothing()
    {
        QFETCH(QStringList, properties);
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        std::unique_ptr<HChassis> chassis(new HChassis);
        KvexRestApiRepository* repository = chassis->getKvexRestRepository();
        // Must come before the properties: once the address is set on an ordinary chassis, the
        // poll is already running.
        chassis->setCheckOnly(true);
        applyProperties(chassis.get(), properties);
        QVERIFY(chassis->isKvexChassis());
        // The address is still recorded, so checking differs from normal reading only in what it
        // starts.
        QCOMPARE(repository->getKvexIpAddress(), QString("127.0.0.1"));
        QVERIFY(!repository->isPollRunning());
        QCOMPARE(repository->requestsInFlight(), 0);
        QVERIFY(chassis->completeNode());
        QVERIFY(!repository->isPollRunning());
        QCOMPARE(repository->requestsInFlight(), 0);
        QVERIFY(!chassis->getKVEXProtocol());
        // Waits for traffic that must not come; without the pause the counts would be 0 simply
        // because nothing had time to arrive.
        QTest::qWait(300);
        QCOMPARE(amp.requestCount(), 0);
        QCOMPARE(amp.webSocketCount(), 0);
    }

    // The post hook of the amplifier line takes the poll's requests too: none reaches the network, and an
    // answer handed back is read as the amplifier's.
    void postHookTakesThePoll()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        QStringList hosts;
        QStringList paths;
        QList<IRestAPIClient::ReplyBody> answers;
        // The answer callbacks are kept, not called, so the test decides when each request ends.
        IRestAPIClient::setPostHook([&](const QString& host, const QJsonDocument& body, IRestAPIClient::ReplyBody answer) {
            hosts << host;
            paths << body.object()["payload"].toObject()["action"].toObject()["values"].toArray().at(0).toObject()["id"].toString();
            answers << answer;
        });
        KvexRestApiRepository repository;
        QSignalSpy posted(&repository, &KvexRestApiRepository::kvexRestPostSuccess);
        repository.setKvexIpAddress("127.0.0.1");
        repository.startRestPoll();
        // Checked with no wait in between: startRestPoll sends the first poll at once, and the
        // hook is called within it.
        QCOMPARE(hosts, (QStringList{ "127.0.0.1", "127.0.0.1" }));
        QCOMPARE(paths, (QStringList{ Live + "/OutputProcess/Channels/", Live + "/InputMatrix" }));
        QCOMPARE(repository.requestsInFlight(), 2);
        // Each request stops counting once, at its first answer.
        const QByteArray reply = restReply({ value(Live + "/OutputProcess/Channels/Channel-1/Mute/Value", "boolValue", true) });
        answers.at(0)(reply);
        // Answering the first request again is parsed once more, hence 3 signals in the end, but
        // must not lower the count again, or the second request would seem finished while still
        // out.
        answers.at(0)(reply);
        QCOMPARE(repository.requestsInFlight(), 1);
        answers.at(1)(reply);
        QCOMPARE(repository.requestsInFlight(), 0);
        QCOMPARE(posted.count(), 3);
        QCOMPARE(repository.getModel().outputMutes, (QList<bool>{ false, true }));
        repository.stopRestPoll();
        QTest::qWait(300);
        QCOMPARE(amp.requestCount(), 0);
    }

    void readingADesignStartsTheAmplifierLine()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString path = dir.path() + "/design.vlp";
        // Both nodes carry the same className; the amplifier is told apart by its title and
        // deviceType, KVEX330.
        QVERIFY(DesignWriter::writeFile(path, R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Project version="4.2"><Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Main)"/><Property name="label" value="Main Rack"/>
<Property name="nodeID" value="1"/><Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="isMainQDX" value="True"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="KVEX330"/><Property name="label" value="Stage Amp"/>
<Property name="nodeID" value="2"/><Property name="deviceType" value="KVEX330"/>
<Property name="ipAddress" value="127.0.0.1"/>
</Node>
</Nodes></Project>)xml"));
        HRoot root;
        MProject project;
        // Reading the design has to do all that the chassis tests do by hand: set the properties
        // and complete the nodes.
        QVERIFY(XVLPHandler::load(path, &root, &project, false));
        QList<HNode*> chassis;
        root.getNodeList("Chassis", &chassis);
        HChassis* amplifier = nullptr;
        for (HNode* node : chassis) {
            auto* candidate = qobject_cast<HChassis*>(node);
            if (candidate && candidate->isKvexChassis())
                amplifier = candidate;
        }
        QVERIFY(amplifier);
        QVERIFY(amplifier->getKVEXProtocol());
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        // At least 2 and not exactly 2, because the poll may repeat while the test waits for the
        // socket.
        QTRY_VERIFY_WITH_TIMEOUT(amp.requestCount() >= 2, 10000);
        for (const KvexAmpSimulator::Request& request : amp.requests()) {
            QCOMPARE(request.clientId(), QString("j4-eygyr"));
            QCOMPARE(request.authorization, QByteArray("Basic cWxpbWJhcnRlOnFsaW1iYXJ0ZQ=="));
        }
        amplifier->setOnline(false);
    }

    void goingOnlineWaitsForTheEarlierPoll()
    {
        SlowAmplifier slow;
        QVERIFY(slow.firstPollWaiting(1000));
        KvexAmpSimulator& amp = slow.amp;
        HChassis* chassis = slow.chassis.get();
        QElapsedTimer clock;
        clock.start();
        chassis->setOnline(true); // the first poll is still unanswered
        QTest::qWait(200);
        // Going online does not send alongside the unanswered poll: well within the 1000 ms delay
        // there are still only its two requests.
        QCOMPARE(amp.requestCount(), 2);
        // Going online asked for fresh values: they are read as soon as the earlier poll has ended, not a
        // whole period later.
        QTRY_COMPARE_WITH_TIMEOUT(amp.requestCount(), 4, 10000);
        // The margin of 1500 ms tells a poll sent right after the late answer from one that merely
        // came with the next period.
        QVERIFY2(clock.elapsed() < KvexRestApiRepository::PollIntervalMs - 1500, qPrintable(QString::number(clock.elapsed())));
        chassis->setOnline(false);
    }

    // The poll that going online asked for is one poll: after it the period is the usual one again.
    void promptPollReturnsToThePeriod()
    {
        SlowAmplifier slow;
        QVERIFY(slow.firstPollWaiting(500));
        KvexAmpSimulator& amp = slow.amp;
        HChassis* chassis = slow.chassis.get();
        chassis->setOnline(true);
        QTRY_COMPARE_WITH_TIMEOUT(amp.requestCount(), 4, 10000); // the prompt poll
        // Up to three periods are allowed, so a slow machine fails on the measured gap below and
        // not on this wait.
        QTRY_COMPARE_WITH_TIMEOUT(amp.requestCount(), 6, 3 * KvexRestApiRepository::PollIntervalMs);
        const QList<KvexAmpSimulator::Request> requests = amp.requests();
        for (const KvexAmpSimulator::Request& request : requests)
            QCOMPARE(request.clientId(), QString("j4-eygyr"));
        // The period, from the prompt poll to the next, checked loosely on both sides.
        const qint64 gap = requests.at(4).receivedMs - requests.at(2).receivedMs;
        // Requests come in pairs: 0 and 1 are the first poll, 2 and 3 the prompt one, 4 and 5 the
        // next regular one. Comparing 4 with 2 therefore measures from poll to poll.
        QVERIFY2(gap >= KvexRestApiRepository::PollIntervalMs - 1000, qPrintable(QString::number(gap)));
        QVERIFY2(gap <= KvexRestApiRepository::PollIntervalMs + 3000, qPrintable(QString::number(gap)));
        chassis->setOnline(false);
    }

    // Online and offline again while a poll is out: the poll going online asked for is dropped with the rest.
    void offlineWhileAPollIsOutPollsNoMore()
    {
        SlowAmplifier slow;
        QVERIFY(slow.firstPollWaiting(500));
        KvexAmpSimulator& amp = slow.amp;
        HChassis* chassis = slow.chassis.get();
        KvexRestApiRepository* repository = chassis->getKvexRestRepository();
        chassis->setOnline(true);
        chassis->setOnline(false);
        // The end of the earlier poll is the moment at which a remembered request to poll again
        // would fire.
        QTRY_COMPARE_WITH_TIMEOUT(repository->requestsInFlight(), 0, 10000);
        // Both requests were answered by the amplifier, so the count fell to 0 through replies.
        QCOMPARE(amp.answeredCount(), 2);
        QTest::qWait(1000);
        QCOMPARE(amp.requestCount(), 2);
        QVERIFY(!repository->isPollRunning());
    }

    void amplifierStreamHealsWhileTheDesignIsOpen()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        amp.setDropInterval(4000); // an amplifier that keeps closing its stream
        std::unique_ptr<HChassis> chassis(new HChassis);
        applyProperties(chassis.get(), { "title=KVEX330 (Stage)", "deviceType=KVEX330", "ipAddress=127.0.0.1" });
        chassis->completeNode();
        chassis->setOnline(true);
        KvexModelRepository* meters = chassis->getKvexWebSocketRepository();
        QSignalSpy levels(meters, &KvexModelRepository::audioModelUpdate);
        QSignalSpy grey(meters, &KvexModelRepository::websocketDisconnect);
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() > 0, 10000);

        for (int drop = 1; drop <= 3; ++drop) {
            QTRY_COMPARE_WITH_TIMEOUT(grey.count(), drop, 10000);
            QVERIFY(meters->getModel().outputLevel.isEmpty()); // the meters show grey meanwhile
            // Taken after the drop was seen, so any growth comes from a new connection.
            const int before = levels.count();
            QElapsedTimer clock;
            clock.start();
            // The meters move again with no one touching anything, within the longest wait.
            QTRY_VERIFY_WITH_TIMEOUT(levels.count() > before, 10000);
            QVERIFY2(clock.elapsed() < IWebSocketClient::LongestReopenDelayMs, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!meters->getModel().outputLevel.isEmpty());
        }
        // No reconnect storm: one open at the start and one after each drop.
        QVERIFY2(amp.connectionCount() <= amp.dropCount() + 1,
                 qPrintable(QString("%1 opens for %2 drops").arg(amp.connectionCount()).arg(amp.dropCount())));

        // Closing the design ends it, also with a reopen waiting.
        QTRY_COMPARE_WITH_TIMEOUT(grey.count(), 4, 10000);
        // Makes sure the chassis is closed in the state under test, between a drop and the reopen
        // it has scheduled.
        QVERIFY(chassis->getKvexWebSocketClient()->isReopenPending());
        // After this the meters pointer must not be used: the repository goes with the chassis.
        chassis.reset();
        const int opens = amp.connectionCount();
        // Outlasts the first reopen delay by a second, so a timer that had survived the chassis
        // would show up as one more connection.
        QTest::qWait(IWebSocketClient::FirstReopenDelayMs + 1000);
        QCOMPARE(amp.connectionCount(), opens);
    }

    void amplifierStartingAfterTheDesignIsReached()
    {
        const quint16 port = KvexAmpSimulator::unusedPort();
        QVERIFY(port != 0);
        IKvexEndpoint::setPortOverride(port);
        std::unique_ptr<HChassis> chassis(new HChassis);
        applyProperties(chassis.get(), { "title=KVEX660", "deviceType=KVEX660", "ipAddress=127.0.0.1" });
        chassis->completeNode(); // the amplifier is still starting: its stream fails to open
        QSignalSpy levels(chassis->getKvexWebSocketRepository(), &KvexModelRepository::audioModelUpdate);
        // The failed first open has to schedule a retry just as a dropped stream does. The
        // amplifier is started only once that is seen.
        QTRY_VERIFY_WITH_TIMEOUT(chassis->getKvexWebSocketClient()->isReopenPending(), 10000);

        KvexAmpSimulator amp;
        QVERIFY(amp.listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() > 0, 15000);
        // The attempts made before the simulator listened never reached it, so exactly one
        // connection is expected.
        QCOMPARE(amp.connectionCount(), 1);
    }

    void closingTheChassisDuringTheMergeWait()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        // One of the two kinds of stream frame is held back, while meters still arrive, as the
        // hasMeters wait below requires.
        amp.setStreamKinds(true, false);
        IKvexEndpoint::setPortOverride(amp.port());
        // A plain pointer, because deleting the chassis at a chosen moment is the step under test.
        auto* chassis = new HChassis;
        applyProperties(chassis, { "title=KVEX990", "deviceType=KVEX990", "ipAddress=127.0.0.1" });
        chassis->completeNode();
        PKVEXProtocol* protocol = chassis->getKVEXProtocol();
        QTRY_VERIFY_WITH_TIMEOUT(protocol->hasMeters(), 10000);
        auto* request = new TText;
        request->setRequestType(1);
        int replies = 0;
        connect(request, &TTransform::replyValueReady, this, [&replies] { ++replies; });
        QVERIFY(protocol->send(request));
        QTRY_VERIFY_WITH_TIMEOUT(amp.requestCount() >= 6, 10000); // two polls and the four status reads
        // The status reads have reached the amplifier but the request is not finished; deleting
        // the chassis any earlier or later would miss this state.
        QTRY_VERIFY(protocol->isRequestPending());
        delete chassis;
        // Lets replies or timers left over from the deleted protocol run. None may reach the
        // request, so its reply count stays 0.
        QTest::qWait(500);
        QCOMPARE(replies, 0);
    }
};

// The test class with its Q_OBJECT stands in this source file and not in a header, so the
// generated moc code has to be included below it.
VLR_TEST_MAIN(TestKvexRepositories)
#include "tst_kvex_repositories.moc"
