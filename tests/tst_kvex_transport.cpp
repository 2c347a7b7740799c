// The amplifier line's transports: the endpoint helper (addresses and credential), the HTTP JSON client and
// the WebSocket client, against the loopback amplifier simulator.
#include "IKvexEndpoint.h"
#include "IRestAPIClient.h"
#include "IWebSocketClient.h"
#include "KvexAmpSimulator.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "USettings.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QWebSocketServer>

namespace {

// Counters instead of a flag, so that a callback fired twice, or a success followed by a failure,
// shows up: one finished request must leave successes + failures at exactly 1.
struct Outcome
{
    int successes = 0;
    int failures = 0;
    // Written by the success callback alone, so it stays a null document when the request fails.
    QJsonDocument document;
    QString error;
};

// The id passed in ends up in clientId alone, with "VLR-" in front: "InputPriorities" becomes
// "VLR-InputPriorities". The value asked for is the same whatever the id, so two requests differ
// only by that text.
QJsonDocument statusRead(const QString& requestId)
{
    return QJsonDocument(QJsonObject{
        { "clientId", "VLR-" + requestId },
        { "payload",
          QJsonObject{ { "type", "ACTION" },
                       { "action",
                         QJsonObject{ { "type", "READ" },
                                      { "values",
                                        QJsonArray{ QJsonObject{
                                            { "id", "/Device/Audio/Presets/Live/SourceSelection/BackupStrategy/"
                                                    "BackupStrategy-0/Enable/Value" } } } } } } } } });
}

// Returns before there is a result; the callbacks fill in the outcome later, from the event loop.
// They hold a reference to it, so the outcome has to outlive the request.
void post(IRestAPIClient& client, const QString& host, const QJsonDocument& body, Outcome& outcome)
{
    client.postJson(
        host, body,
        [&outcome](QJsonDocument document) {
            ++outcome.successes;
            outcome.document = document;
        },
        [&outcome](QString text) {
            ++outcome.failures;
            outcome.error = text;
        });
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need a peer start their own simulator and point the clients at
// it through the port override. The clients work asynchronously, so results are awaited with the
// QTRY macros, which keep the event loop turning; a plain blocking loop would stall them.
class TestKvexTransport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after each data row, including failed ones.
    // The overrides and stored settings outlive a single test, so a value left behind would change
    // the results of the next one.
    void cleanup()
    {
        // Zero ends the override and brings back the standard ports: the rows of urls() after the
        // first run with this zero in force and still expect port 80.
        IKvexEndpoint::setPortOverride(0);
        IKvexEndpoint::setTransferTimeoutOverride(0);
        auto store = USettings::proxyStore();
        // Both keys have to be absent, not merely blank, because authorizationFollowsTheSetting()
        // checks that the store does not contain them.
        store->remove(IKvexEndpoint::UserKey);
        store->remove(IKvexEndpoint::PasswordKey);
    }

    // --- endpoint helper -----------------------------------------------------------------------------

    void urls_data()
    {
        // An empty string in the two expected columns means that the host must be refused, which
        // urls() sees as an invalid URL.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("socket");
        // The REST address spells out port 80 while the WebSocket address leaves its port out, so
        // the two texts are not built alike.
        QTest::newRow("IPv4") << "192.168.1.20" << "http://192.168.1.20:80/am" << "ws://192.168.1.20/socket.io";
        QTest::newRow("name") << "amp-1.local" << "http://amp-1.local:80/am" << "ws://amp-1.local/socket.io";
        // A bare IPv6 address is a valid host in spite of its colons and gains square brackets in
        // the URL. A check that simply refused every colon would break this row.
        QTest::newRow("IPv6") << "::1" << "http://[::1]:80/am" << "ws://[::1]/socket.io";
        QTest::newRow("port smuggled") << "127.0.0.1:8080" << "" << "";
        QTest::newRow("user smuggled") << "evil@127.0.0.1" << "" << "";
        QTest::newRow("path smuggled") << "127.0.0.1/x?y" << "" << "";
        QTest::newRow("blank inside") << "127.0.0.1 x" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void urls()
    {
        QFETCH(QString, host);
        QFETCH(QString, rest);
        QFETCH(QString, socket);
        const QUrl restUrl = IKvexEndpoint::restUrl(host);
        const QUrl socketUrl = IKvexEndpoint::webSocketUrl(host);
        // Refusal is mapped to an empty string so that one text column covers both cases: a row
        // expecting "" passes only if no usable address came back.
        QCOMPARE(restUrl.isValid() ? restUrl.toString() : QString(), rest);
        QCOMPARE(socketUrl.isValid() ? socketUrl.toString() : QString(), socket);
    }

    void portOverrideMovesBothServices()
    {
        IKvexEndpoint::setPortOverride(4711);
        QCOMPARE(IKvexEndpoint::restUrl("127.0.0.1").toString(), QString("http://127.0.0.1:4711/am"));
        // Without an override the WebSocket address carries no port; with one it must name it.
        // Both services then share a port, which lets a single simulator answer HTTP and
        // WebSocket.
        QCOMPARE(IKvexEndpoint::webSocketUrl("127.0.0.1").toString(), QString("ws://127.0.0.1:4711/socket.io"));
    }

    void authorizationFollowsTheSetting()
    {
        // The factory credential, never copied into the settings file.
        QCOMPARE(IKvexEndpoint::basicAuthorization(), QByteArray("Basic cWxpbWJhcnRlOnFsaW1iYXJ0ZQ=="));
        // Checked after the header has been built, so a helper that stored its default while
        // reading it would be caught here.
        QVERIFY(!USettings::proxyStore()->contains(IKvexEndpoint::UserKey));
        QVERIFY(!USettings::proxyStore()->contains(IKvexEndpoint::PasswordKey));
        {
            // The inner scope lets go of the store before the header is asked for again, so the
            // new values have to be found through the settings and not through this handle.
            auto store = USettings::proxyStore();
            store->setValue(IKvexEndpoint::UserKey, "u");
            store->setValue(IKvexEndpoint::PasswordKey, "p");
        }
        // The header is "Basic " plus the Base64 form of user, colon and password: "u" and "p"
        // join to "u:p", which encodes to "dTpw". The same test already got the default header, so
        // a value cached at the first call would fail here.
        QCOMPARE(IKvexEndpoint::basicAuthorization(), QByteArray("Basic dTpw"));
    }

    // --- HTTP JSON client ------------------------------------------------------------------------------

    void requestOnTheWire()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        // The port is known only once listen() has succeeded, so the override has to follow it and
        // come before the request.
        IKvexEndpoint::setPortOverride(amp.port());
        IRestAPIClient client;
        Outcome outcome;
        // Created before the request is posted so that lines logged while sending are captured
        // too.
        LogCapture log;
        post(client, "127.0.0.1", statusRead("BackupStategyMode"), outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.successes, 1, 10000);
        QCOMPARE(outcome.failures, 0);

        QCOMPARE(amp.requestCount(), 1);
        const KvexAmpSimulator::Request request = amp.requests().at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/am"));
        QCOMPARE(request.contentType, QByteArray("application/json"));
        QCOMPARE(request.authorization, QByteArray("Basic cWxpbWJhcnRlOnFsaW1iYXJ0ZQ=="));
        // Indented JSON, as the amplifiers have always been sent.
        QVERIFY(request.body.contains("\n    \"clientId\": \"VLR-BackupStategyMode\""));
        // The reply carries the clientId of the request, which shows that the document handed to
        // the callback is the parsed answer to this very request.
        QCOMPARE(outcome.document.object().value("clientId").toString(), QString("VLR-BackupStategyMode"));
        // Searches each captured line for the encoded form as well as the plain one, since logging
        // the whole header would reveal the credential just as surely.
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains("cWxpbWJhcnRl") && !line.contains("qlimbarte"), qPrintable(line));
        }
    }

    void credentialSettingReachesTheAmplifier()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        {
            auto store = USettings::proxyStore();
            store->setValue(IKvexEndpoint::UserKey, "installer");
            store->setValue(IKvexEndpoint::PasswordKey, "s3cret!");
        }
        IRestAPIClient client;
        Outcome outcome;
        LogCapture log;
        post(client, "127.0.0.1", statusRead("BackupStategyMode"), outcome);
        // Waiting for either outcome ends the wait as soon as the request fails; the next line
        // then reports the failure at once instead of after ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(outcome.successes + outcome.failures, 1, 10000);
        QCOMPARE(outcome.successes, 1);
        QCOMPARE(amp.requests().at(0).authorization, "Basic " + QByteArray("installer:s3cret!").toBase64());
        // Both spellings count here too: the password as typed and the encoded pair from the
        // header.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("s3cret") && !line.contains(QByteArray("installer:s3cret!").toBase64()),
                     qPrintable(line));
    }

    void outcomes_data()
    {
        // The fault travels as an int, so the enum needs no registration as a meta type;
        // outcomes() casts it back.
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("wrongCredential");
        QTest::addColumn<QString>("errorPrefix");
        // An empty prefix marks the one row that must succeed. The others name the key with which
        // the error text has to begin.
        QTest::newRow("JSON object") << int(KvexAmpSimulator::HttpFault::None) << false << "";
        QTest::newRow("not JSON") << int(KvexAmpSimulator::HttpFault::NonJson) << false
                                  << "IDS_JSON_PARSING_ERROR_RECEIVED";
        // An array is well-formed JSON, yet it has to end as a parsing error: callers are promised
        // an object at the top level.
        QTest::newRow("JSON array") << int(KvexAmpSimulator::HttpFault::JsonArray) << false
                                    << "IDS_JSON_PARSING_ERROR_RECEIVED";
        QTest::newRow("empty body") << int(KvexAmpSimulator::HttpFault::EmptyBody) << false
                                    << "IDS_JSON_PARSING_ERROR_RECEIVED";
        QTest::newRow("HTTP 500") << int(KvexAmpSimulator::HttpFault::ServerError) << false << "IDS_NETWORK_ERROR";
        QTest::newRow("wrong credential") << int(KvexAmpSimulator::HttpFault::None) << true << "IDS_NETWORK_ERROR";
        QTest::newRow("closed mid-response") << int(KvexAmpSimulator::HttpFault::CloseMidResponse) << false
                                             << "IDS_NETWORK_ERROR";
        // No answer ever comes in this row, so only the client's own transfer time-out can end the
        // request.
        QTest::newRow("silent: time-out") << int(KvexAmpSimulator::HttpFault::Silent) << false << "IDS_NETWORK_ERROR";
    }

    void outcomes()
    {
        QFETCH(int, fault);
        QFETCH(bool, wrongCredential);
        QFETCH(QString, errorPrefix);
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        amp.setHttpFault(KvexAmpSimulator::HttpFault(fault));
        IKvexEndpoint::setPortOverride(amp.port());
        // 600 ms lets the silent row finish well inside the 15 s wait below. It also applies to
        // the rows that do get an answer.
        IKvexEndpoint::setTransferTimeoutOverride(600);
        if (wrongCredential) {
            amp.setCredential("qlimbarte", "qlimbarte");
            USettings::proxyStore()->setValue(IKvexEndpoint::PasswordKey, "wrong");
        }

        IRestAPIClient client;
        // The client reports each result twice, by callback and by signal. The spies check that
        // both ways agree, and they must be attached before the request is posted.
        QSignalSpy failed(&client, &IRestAPIClient::apiCallFailed);
        QSignalSpy succeeded(&client, &IRestAPIClient::apiCallSuccess);
        Outcome outcome;
        post(client, "127.0.0.1", statusRead("BackupStategyMode"), outcome);
        // The request counts as pending as soon as the call returns, before the event loop has
        // run.
        QCOMPARE(client.pendingRequestCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.successes + outcome.failures, 1, 15000);
        // The count must already be back to zero when the callback's result is seen, not at some
        // later clean-up.
        QCOMPARE(client.pendingRequestCount(), 0);
        // Exactly one outcome, also after the reply object has gone.
        QTest::qWait(50);
        QCOMPARE(outcome.successes + outcome.failures, 1);
        if (errorPrefix.isEmpty()) {
            QCOMPARE(outcome.successes, 1);
            QCOMPARE(succeeded.count(), 1);
            QCOMPARE(failed.count(), 0);
        } else {
            QCOMPARE(outcome.failures, 1);
            QVERIFY2(outcome.error.startsWith(errorPrefix), qPrintable(outcome.error));
            QCOMPARE(failed.count(), 1);
            // Signal and callback carry the same text, key included.
            QCOMPARE(failed.at(0).at(0).toString(), outcome.error);
            // The detail follows the key with no separator, as in "IDS_NETWORK_ERRORConnection
            // refused", so a longer text than the key proves that a detail is there.
            if (errorPrefix == "IDS_NETWORK_ERROR")
                QVERIFY2(outcome.error.size() > errorPrefix.size(), "the network's error text follows the key");
        }
    }

    void refusedConnection()
    {
        const quint16 port = KvexAmpSimulator::unusedPort();
        // A zero must stop the test here: passed on as the override it would select the standard
        // ports, and the request would go to port 80.
        QVERIFY(port != 0);
        IKvexEndpoint::setPortOverride(port);
        IRestAPIClient client;
        Outcome first;
        Outcome second;
        // Two requests in flight each get their own outcome.
        post(client, "127.0.0.1", statusRead("BackupStategyMode"), first);
        post(client, "127.0.0.1", statusRead("InputPriorities"), second);
        // Each request writes to its own outcome. The sum alone could hide one failing twice, but
        // the text checked below shows that the first one was told.
        QTRY_COMPARE_WITH_TIMEOUT(first.failures + second.failures, 2, 10000);
        QCOMPARE(first.successes + second.successes, 0);
        QVERIFY2(first.error.startsWith("IDS_NETWORK_ERRORConnection refused"), qPrintable(first.error));
    }

    void addressThatIsNotAHostSendsNothing()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        IRestAPIClient client;
        Outcome outcome;
        // Has to be set up before the call. Qt Test then swallows the matching warning, and fails
        // the test if it never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a plain host"));
        post(client, "127.0.0.1:" + QString::number(amp.port()) + "/am#", statusRead("BackupStategyMode"), outcome);
        QCOMPARE(outcome.failures, 0); // never inside the call
        // A refused address counts as a pending request until its failure is delivered, so callers
        // see the same sequence as for one that was really sent.
        QCOMPARE(client.pendingRequestCount(), 1);
        QTRY_COMPARE(outcome.failures, 1);
        QCOMPARE(client.pendingRequestCount(), 0);
        QVERIFY(outcome.error.startsWith("IDS_NETWORK_ERROR"));
        QCOMPARE(amp.requestCount(), 0);
    }

    // --- WebSocket client ------------------------------------------------------------------------------

    void framesReachBothListenersInOrder()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        // With streaming off, only the handshake and the frames sent by hand arrive, which makes
        // the exact counts below possible.
        amp.setStreaming(false);
        amp.setSendHandshake(true);
        IKvexEndpoint::setPortOverride(amp.port());
        IWebSocketClient client;
        QStringList seen;
        client.setFirstSuccessCallBack([&seen](const QString& text) { seen.append("1:" + text); });
        client.setSecondSuccessCallBack([&seen](const QString& text) { seen.append("2:" + text); });
        client.open("127.0.0.1");
        // Running means that a connection is wanted and under way; the simulator has not seen it
        // yet at this point.
        QVERIFY(client.getIsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        QCOMPARE(amp.webSocketPaths(), QStringList{ "/socket.io" });
        // Two handshake packets times two listeners make 4 entries.
        QTRY_COMPARE(seen.size(), 4); // the open and connect packets reach the listeners unchanged
        amp.sendRaw("42[\"meters\",{}]");
        amp.sendRaw("3");
        // Two more frames for two listeners raise the 4 entries to 8.
        QTRY_COMPARE(seen.size(), 8);
        // Skips the 4 handshake entries. Each frame goes to the first listener and then to the
        // second before the next frame is handed out, and the bare "3" is passed on like any other
        // text.
        QCOMPARE(seen.mid(4), (QStringList{ "1:42[\"meters\",{}]", "2:42[\"meters\",{}]", "1:3", "2:3" }));
    }

    void closeAndRestart()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        amp.setStreaming(false);
        IKvexEndpoint::setPortOverride(amp.port());
        IWebSocketClient client;
        // The exact number of signals per close is left open, so the checks use "at least one"
        // and, later, "more than before".
        QSignalSpy disconnected(&client, &IWebSocketClient::websocketDisconnected);
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);

        client.close();
        QVERIFY(!client.getIsRunning()); // at once, before the socket reports closing
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() >= 1, 10000);
        QTRY_COMPARE(amp.webSocketCount(), 0);

        // Takes no address: the one given to open() is still remembered after close().
        client.restart();
        QVERIFY(client.getIsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        // connectionCount() adds up all connections so far, while webSocketCount() gives those
        // open now; hence 2 here and 1 above.
        QCOMPARE(amp.connectionCount(), 2);

        // The amplifier going away: not running, listeners told.
        const int before = disconnected.count();
        amp.disconnectClients(1001);
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() > before, 10000);
        QVERIFY(!client.getIsRunning());
    }

    void failedConnectionIsNotRunning()
    {
        const quint16 port = KvexAmpSimulator::unusedPort();
        QVERIFY(port != 0);
        IKvexEndpoint::setPortOverride(port);
        IWebSocketClient client;
        client.open("127.0.0.1");
        QVERIFY(client.getIsRunning()); // true while it tries
        // Nobody listens on the port, so the refusal alone has to clear the running state, without
        // a call to close().
        QTRY_VERIFY_WITH_TIMEOUT(!client.getIsRunning(), 10000);
    }

    void restartBeforeOpenConnectsNowhere()
    {
        IWebSocketClient client;
        // No address has been given yet, so the call must leave the client idle instead of trying
        // an empty host.
        client.restart();
        QVERIFY(!client.getIsRunning());
    }

    // --- the stream reopens by itself ------------------------------------------------------------------

    void reopenDelays_data()
    {
        // The argument is the number of reopens already made since the stream last worked, so 0
        // gives the first wait.
        QTest::addColumn<int>("earlierReopens");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("first") << 0 << 2000;
        QTest::newRow("second: doubled") << 1 << 4000;
        QTest::newRow("third: doubled") << 2 << 8000;
        // Doubling 2000 three times would give 16000, which is cut to the limit of 10000.
        QTest::newRow("fourth: the longest") << 3 << 10000;
        QTest::newRow("fifth: stays") << 4 << 10000;
        // Far more doublings than an int can hold: the limit has to take effect before the
        // arithmetic overflows, or the delay could turn out negative or zero.
        QTest::newRow("after very many") << 100000 << 10000;
    }

    void reopenDelays()
    {
        QFETCH(int, earlierReopens);
        QFETCH(int, delayMs);
        // The delay is worked out by a static function from its argument alone, so the whole
        // series is checked without waiting for it.
        QCOMPARE(IWebSocketClient::reopenDelayMs(earlierReopens), delayMs);
    }

    void droppedStreamReopensAfterTheFirstWait()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        IWebSocketClient client;
        int frames = 0;
        client.setSecondSuccessCallBack([&frames](const QString&) { ++frames; });
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        // The simulator counting a connection does not show that the client has finished opening;
        // a received frame does.
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 10000);
        QVERIFY(!client.isReopenPending());

        // The clock starts before the client can see the drop, so the time measured to the reopen is never
        // shorter than the client's own wait.
        QElapsedTimer sinceDrop;
        // Stays at -1 if no reopen is seen, which fails the lower bound below. The signal is
        // connected only after the first open, so that one is not recorded.
        qint64 reopenedAfterMs = -1;
        connect(&amp, &KvexAmpSimulator::webSocketOpened, this,
                [&] { reopenedAfterMs = sinceDrop.isValid() ? sinceDrop.elapsed() : -1; });
        sinceDrop.start();
        amp.disconnectClients(1001);
        QTRY_VERIFY_WITH_TIMEOUT(client.isReopenPending(), 10000);
        QCOMPARE(client.pendingReopenDelayMs(), IWebSocketClient::FirstReopenDelayMs);
        QVERIFY(!client.getIsRunning()); // a status request or a meter may still reopen it at once

        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        // The nominal wait is 2000 ms. The lower bound allows a timer 150 ms early, the upper one
        // leaves 1000 ms for noticing the drop and connecting.
        QVERIFY2(reopenedAfterMs >= 1850, qPrintable(QString::number(reopenedAfterMs)));
        QVERIFY2(reopenedAfterMs <= 3000, qPrintable(QString::number(reopenedAfterMs)));
        // Frames from the old stream are already in the counter, so only a rise from here on shows
        // that the new stream delivers to the listener set before the drop.
        const int framesAtReopen = frames;
        QTRY_VERIFY_WITH_TIMEOUT(frames > framesAtReopen, 10000);
        QVERIFY(client.getIsRunning());
        // One drop, one reopen.
        QTest::qWait(500);
        QCOMPARE(amp.connectionCount(), 2);
        QVERIFY(!client.isReopenPending());
    }

    void failedOpensBackOffUntilOneSucceeds()
    {
        const quint16 port = KvexAmpSimulator::unusedPort();
        QVERIFY(port != 0);
        IKvexEndpoint::setPortOverride(port);
        IWebSocketClient client;
        client.open("127.0.0.1"); // the amplifier is not there yet
        QTRY_VERIFY_WITH_TIMEOUT(client.isReopenPending(), 10000);
        // The open asked for by the application does not count as a reopen, so its failure starts
        // the series at the first delay.
        QCOMPARE(client.pendingReopenDelayMs(), 2000);
        // Its reopen is refused as well: the wait doubles.
        QTRY_VERIFY_WITH_TIMEOUT(client.pendingReopenDelayMs() == 4000, 10000);

        KvexAmpSimulator amp;
        // Takes the very port that was refused until now. The client is in its 4000 ms wait at
        // this point, so the attempt after it finds the simulator within the 10 s allowed below.
        QVERIFY(amp.listen(port));
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        QVERIFY(!client.isReopenPending());
        // After an open that succeeded, a drop waits the first delay again.
        amp.disconnectClients(1001);
        QTRY_VERIFY_WITH_TIMEOUT(client.isReopenPending(), 10000);
        // Without a reset after the successful open, the count of earlier reopens would go on and
        // give 8000 here.
        QCOMPARE(client.pendingReopenDelayMs(), 2000);
    }

    void closeEndsTheReopening()
    {
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        IWebSocketClient client;
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        amp.disconnectClients(1001);
        QTRY_VERIFY_WITH_TIMEOUT(client.isReopenPending(), 10000);
        client.close();
        QVERIFY(!client.isReopenPending());
        // 2000 + 700 = 2700 ms, past the moment at which the cancelled reopen would have fired.
        QTest::qWait(IWebSocketClient::FirstReopenDelayMs + 700);
        QCOMPARE(amp.connectionCount(), 1);

        // A stream closed by the application is not reopened when its close completes either.
        client.restart();
        // close() stops the automatic reopening but does not disable the client: an explicit
        // restart connects again.
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        client.close();
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 0, 10000);
        QTest::qWait(IWebSocketClient::FirstReopenDelayMs + 700);
        // One connection from open() and one from restart(); a third would mean that the client
        // took its own close for a drop.
        QCOMPARE(amp.connectionCount(), 2);
        QVERIFY(!client.isReopenPending());
    }

    void openingNowTakesThePlaceOfAWaitingReopen_data()
    {
        // Both ways of opening by hand must behave alike, so the same rows also serve
        // openingAgainWhileConnected().
        QTest::addColumn<bool>("restart");
        QTest::newRow("restart: a status request or a meter wants the stream now") << true;
        QTest::newRow("open: the chassis opens it again") << false;
    }

    void openingNowTakesThePlaceOfAWaitingReopen()
    {
        QFETCH(bool, restart);
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        IWebSocketClient client;
        client.open("127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        amp.disconnectClients(1001);
        QTRY_VERIFY_WITH_TIMEOUT(client.isReopenPending(), 10000);
        if (restart)
            client.restart();
        else
            client.open("127.0.0.1");
        // The waiting reopen has to be gone when the call returns, not only once the new
        // connection is up.
        QVERIFY(!client.isReopenPending());
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        // Never a second open once the wait would have ended: that would drop the stream just made.
        QTest::qWait(IWebSocketClient::FirstReopenDelayMs + 700);
        // The first stream and its replacement make 2. The count of open sockets alone would not
        // reveal a late third open that had replaced the second.
        QCOMPARE(amp.connectionCount(), 2);
        QCOMPARE(amp.webSocketCount(), 1);
    }

    // Opening again while the stream is up (a restart, or the chassis opening it once more) starts afresh:
    // the live stream ends once, one new stream comes, and no reopen is left waiting to drop that one too.
    void openingAgainWhileConnected_data() { openingNowTakesThePlaceOfAWaitingReopen_data(); }

    void openingAgainWhileConnected()
    {
        QFETCH(bool, restart);
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        IWebSocketClient client;
        int frames = 0;
        client.setSecondSuccessCallBack([&frames](const QString&) { ++frames; });
        client.open("127.0.0.1");
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 10000); // connected at both ends
        QCOMPARE(amp.connectionCount(), 1);

        if (restart)
            client.restart();
        else
            client.open("127.0.0.1");
        QVERIFY(client.getIsRunning());
        QVERIFY(!client.isReopenPending());
        // Waits for the total and not for the number of open sockets, which is already 1 with the
        // old stream and would let the test run on too early.
        QTRY_COMPARE_WITH_TIMEOUT(amp.connectionCount(), 2, 10000);
        // The old stream has to end at the amplifier as well; otherwise two streams would stay
        // open side by side.
        QTRY_COMPARE_WITH_TIMEOUT(amp.closedCount(), 1, 10000);
        const int framesAtReopen = frames;
        QTRY_VERIFY_WITH_TIMEOUT(frames > framesAtReopen, 10000);

        // Longer than two first waits: a reopen left waiting would have dropped and replaced the new stream.
        QTest::qWait(2 * IWebSocketClient::FirstReopenDelayMs + 1000);
        QCOMPARE(amp.connectionCount(), 2);
        QCOMPARE(amp.closedCount(), 1);
        QCOMPARE(amp.webSocketCount(), 1);
        QVERIFY(client.getIsRunning());
        QVERIFY(!client.isReopenPending());
    }

    void closeCodeTexts()
    {
        QCOMPARE(IWebSocketClient::closeCodeText(1000), QString("Normal closure"));
        QCOMPARE(IWebSocketClient::closeCodeText(1001), QString("Going away"));
        // A code without a meaning of its own keeps its number in the text, while a code missing
        // from the table, such as 1013 below, falls back to a general text.
        QCOMPARE(IWebSocketClient::closeCodeText(1004), QString("Reserved (1004)"));
        QCOMPARE(IWebSocketClient::closeCodeText(1013), QString("Unknown error"));
        QCOMPARE(IWebSocketClient::closeCodeText(1015), QString("TLS handshake failed"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
VLR_TEST_MAIN(TestKvexTransport)
#include "tst_kvex_transport.moc"
