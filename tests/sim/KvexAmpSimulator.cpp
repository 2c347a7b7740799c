/*
 * Plays a KVEX amplifier on the loopback interface: one TCP port answers HTTP POSTs to /am and
 * carries the WebSocket that streams meter and slow readings. Incoming data goes through
 * onReadyRead, which hands an upgrade to the WebSocket server or passes a complete request on to
 * handleHttp, answer and replyBody. The constructor fills the value tables, the setters change
 * them, and replies are built from them at the moment of answering, so a change shows in the next
 * reply. A fault set with setHttpFault can suppress, alter or cut a reply. Timers drive the two
 * streams, repeated disconnections and a lifetime after which the simulator shuts itself down.
 */
#include "KvexAmpSimulator.h"

#include "TransferListener.h"
#include "USettings.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
// A simulator left running stops after a minute unless setLifetime() changes or lifts the limit.
constexpr int DefaultLifetimeMs = 60000;
// 1 << 20 is 1,048,576 bytes. It bounds both one look at the waiting bytes and the body length a
// request may declare.
constexpr int MaxBufferedBytes = 1 << 20;
// Requests beyond this number are still answered and signalled, just not recorded, so long polling
// cannot grow the list without end.
constexpr int MaxRecordedRequests = 2000;
const QString Live = QStringLiteral("/Device/Audio/Presets/Live");

// The value's type is told by the key inside "data" (boolValue, intValue, floatValue), so a reader
// has to look under the right key for the id it asked for.
QJsonObject boolValue(const QString& id, bool value)
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("data"), QJsonObject{ { QStringLiteral("boolValue"), value } } } };
}

QJsonObject intValue(const QString& id, int value)
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("data"), QJsonObject{ { QStringLiteral("intValue"), value } } } };
}

// The key matters most here: JSON writes a gain of 1.0 as plain 1, which looks the same as an
// integer.
QJsonObject floatValue(const QString& id, double value)
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("data"), QJsonObject{ { QStringLiteral("floatValue"), value } } } };
}

// The values end up at payload, action, values: the same nesting that Request::values() unpacks on
// the way in.
QJsonObject wrapValues(const QString& clientId, const QJsonArray& values)
{
    return QJsonObject{ { QStringLiteral("clientId"), clientId },
                        { QStringLiteral("payload"),
                          QJsonObject{ { QStringLiteral("type"), QStringLiteral("ACTION") },
                                       { QStringLiteral("action"),
                                         QJsonObject{ { QStringLiteral("type"), QStringLiteral("READ") },
                                                      { QStringLiteral("values"), values } } } } } };
}

QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}
} // namespace

// A level that is missing or of another type turns into an empty object or array, so a malformed
// request yields no values instead of an error.
QJsonArray KvexAmpSimulator::Request::values() const
{
    return json.value(QStringLiteral("payload"))
        .toObject()
        .value(QStringLiteral("action"))
        .toObject()
        .value(QStringLiteral("values"))
        .toArray();
}

// The WebSocket server is not set to listen here: it gets its sockets from onReadyRead, which is
// how HTTP and WebSocket share the one port of m_server.
KvexAmpSimulator::KvexAmpSimulator(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_wsServer(new QWebSocketServer(QStringLiteral("kvexsim"), QWebSocketServer::NonSecureMode, this))
{
    // Sources with the modes Force, SignalPresence, PilotTone, Force.
    setBackupStrategy(0, false, false, false);
    // The flags are enable, pilot tone and custom threshold. Enabled without a pilot tone stands
    // for SignalPresence, enabled with one for PilotTone.
    setBackupStrategy(1, true, false, true);
    setBackupStrategy(2, true, true, false);
    setBackupStrategy(3, false, false, false);
    for (int source = 0; source < 4; ++source) {
        // Gives even channel numbers that wrap at 16: source 0 gets 0, 2, 4, 6 and source 1 gets
        // 8, 10, 12, 14; source 2 starts at 16 % 16 = 0, so sources 2 and 3 repeat them.
        for (int slot = 0; slot < 4; ++slot)
            m_routing[source][slot] = ((source * 4 + slot) * 2) % 16;
        // Mutes the pairs whose numbers add up to 3: 0-3, 1-2, 2-1 and 3-0. The sums 0 and 6 also
        // divide by 3, but they belong to 0-0 and 3-3, which the second condition leaves open.
        for (int output = 0; output < 4; ++output)
            m_matrixMute[source][output] = (source + output) % 3 == 0 && source != output;
    }
    // The generator is on for outputs 0 and 2, the pilot tone for all four, the load monitor for
    // all but 3, and the nominal impedance for 1 alone.
    for (int output = 0; output < 4; ++output)
        setOutputEnables(output, output % 2 == 0, true, output != 3, output == 1);
    // A new simulator streams readings with faults in them; a test of a healthy amplifier has to
    // replace them.
    m_meters = defaultMeters();
    m_slows = defaultSlows();

    connect(m_server, &QTcpServer::newConnection, this, &KvexAmpSimulator::onNewConnection);
    connect(m_wsServer, &QWebSocketServer::newConnection, this, &KvexAmpSimulator::onWebSocket);

    // Ten meter frames and one slow frame a second. The timers are not started here but by
    // setStreaming(), which onWebSocket() calls when a client connects.
    m_metersTimer.setInterval(100);
    m_slowsTimer.setInterval(1000);
    connect(&m_metersTimer, &QTimer::timeout, this, &KvexAmpSimulator::onStreamMeters);
    connect(&m_slowsTimer, &QTimer::timeout, this, &KvexAmpSimulator::onStreamSlows);

    // A tick with no connected client is not counted, so m_drops tells how often clients were
    // really cut off, however many there were at the time.
    connect(&m_dropTimer, &QTimer::timeout, this, [this] {
        if (webSocketCount() == 0)
            return;
        ++m_drops;
        // 1001 is the WebSocket close code for "going away", as a server sends when it shuts down.
        disconnectClients(1001);
    });

    // When the lifetime ends, the timers stop before the sockets go, the port closes to new
    // connections, and the WebSocket clients are aborted without a closing handshake.
    m_lifetime.setSingleShot(true);
    m_lifetime.setInterval(DefaultLifetimeMs);
    connect(&m_lifetime, &QTimer::timeout, this, [this] {
        m_metersTimer.stop();
        m_slowsTimer.stop();
        m_dropTimer.stop();
        m_server->close();
        disconnectClients(1001, true);
    });
    m_lifetime.start();
    // Request::receivedMs is measured from this moment, so the times of two requests can be
    // subtracted from each other.
    m_clock.start();
}

KvexAmpSimulator::~KvexAmpSimulator()
{
    m_metersTimer.stop();
    m_slowsTimer.stop();
    m_dropTimer.stop();
    for (const QPointer<QWebSocket>& socket : std::as_const(m_sockets)) {
        if (socket) {
            // Has to come before abort(), which emits disconnected(): the slot that counts closed
            // sockets would otherwise run on an object already being destroyed.
            socket->disconnect(this);
            socket->abort();
        }
    }
}

// Port 0 lets the system choose a free port, which port() then reports. False means the port could
// not be taken.
bool KvexAmpSimulator::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 KvexAmpSimulator::port() const
{
    return m_server->serverPort();
}

quint16 KvexAmpSimulator::unusedPort() { return unusedLoopbackPort(); }

// Counts anew from this call; 0 or less lifts the limit. A simulator whose lifetime has already
// ended does not listen again through this.
void KvexAmpSimulator::setLifetime(int ms)
{
    if (ms > 0)
        m_lifetime.start(ms);
    else
        m_lifetime.stop();
}

// onlyFor is compared with the end of the client id, and an empty one hits every request:
// "BackupStrategyMode" matches "VLR-BackupStrategyMode". Silent is decided when a request arrives,
// the other faults when its reply is built, so with a reply delay a change made in between still
// affects a waiting request.
void KvexAmpSimulator::setHttpFault(HttpFault fault, const QString& onlyFor)
{
    m_fault = fault;
    m_faultOnlyFor = onlyFor;
}

// The source must be 0 to 3, as it indexes the table unchecked. statusReply() reads the three
// flags by the same positions.
void KvexAmpSimulator::setBackupStrategy(int source, bool enable, bool pilotTone, bool customThreshold)
{
    m_backup[source][0] = enable;
    m_backup[source][1] = pilotTone;
    m_backup[source][2] = customThreshold;
}

// The order of the four flags must stay that of the block names in statusReply(), which pairs them
// by index. The output must be 0 to 3.
void KvexAmpSimulator::setOutputEnables(int output, bool generator, bool pilotTone, bool loadMonitor,
                                        bool nominalImpedance)
{
    m_outputEnables[output][0] = generator;
    m_outputEnables[output][1] = pilotTone;
    m_outputEnables[output][2] = loadMonitor;
    m_outputEnables[output][3] = nominalImpedance;
}

// --- HTTP ----------------------------------------------------------------------------------------------

void KvexAmpSimulator::onNewConnection()
{
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

// Runs again whenever more bytes arrive. As the bytes are only peeked at until a request is
// complete, an unfinished one simply stays in the socket and needs no buffer of its own.
void KvexAmpSimulator::onReadyRead(QTcpSocket* socket)
{
    // Look before taking: a WebSocket upgrade is handed to the WebSocket server with its bytes unread.
    const QByteArray seen = socket->peek(MaxBufferedBytes);
    const int headEnd = seen.indexOf("\r\n\r\n");
    // The blank line that ends the head has not come yet: wait for more, unless the limit is
    // already filled, in which case the connection is dropped.
    if (headEnd < 0) {
        if (seen.size() >= MaxBufferedBytes)
            socket->abort();
        return;
    }
    const QByteArray head = seen.left(headEnd);
    if (headerValue(head, "Upgrade").toLower() == "websocket") {
        // Without this the simulator would go on looking for HTTP requests in the WebSocket frames
        // that arrive on this socket from now on.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        m_wsServer->handleConnection(socket);
        return;
    }
    // A missing or unreadable length converts to 0, so such a request is handled with an empty
    // body.
    const int length = headerValue(head, "Content-Length").toInt();
    if (length < 0 || length > MaxBufferedBytes) {
        socket->abort();
        return;
    }
    // The 4 is the blank line's "\r\n\r\n": a head of 120 bytes and a body of 50 need 174 bytes
    // before the request is handled.
    if (seen.size() < headEnd + 4 + length)
        return;
    // Takes exactly this request out of the socket, before it is handled, so that what is
    // available afterwards belongs to the next one. The body is still at hand in the peeked copy.
    socket->read(headEnd + 4 + length);
    // Handling emits a signal and may abort the connection, so the socket may be gone afterwards;
    // the guard is then null.
    QPointer<QTcpSocket> guard(socket);
    handleHttp(socket, head, seen.mid(headEnd + 4, length));
    // A further request already waiting on the same connection.
    if (guard && guard->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, guard] {
            // The socket may be deleted before the timer fires. The call itself is needed because
            // readyRead() reports new data, not bytes that are already buffered.
            if (guard)
                onReadyRead(guard);
        });
}

// From here on expectedAuthorization() compares with this credential and no longer looks in the
// settings.
void KvexAmpSimulator::setCredential(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
    m_ownCredential = true;
}

// Worked out anew for each request, so a credential that changes in the settings while the
// simulator runs counts from the next request on. The result is the complete header value, which
// the callers compare byte for byte.
QByteArray KvexAmpSimulator::expectedAuthorization() const
{
    if (m_ownCredential)
        return "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
    QSettings store{QLatin1String(USettings::kProxyOrganisation), QLatin1String(USettings::kApplication)};
    const QString user = store.value(QStringLiteral("kvexApiUser"), QStringLiteral("qlimbarte")).toString();
    const QString password = store.value(QStringLiteral("kvexApiPassword"), QStringLiteral("qlimbarte")).toString();
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void KvexAmpSimulator::handleHttp(QTcpSocket* socket, const QByteArray& head, const QByteArray& body)
{
    Request request;
    // Splits a request line such as "POST /am HTTP/1.1". value() gives an empty array for a part
    // that is missing, so a malformed line ends as a 404 in replyBody().
    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    request.authorization = headerValue(head, "Authorization");
    request.contentType = headerValue(head, "Content-Type");
    request.body = body;
    request.json = QJsonDocument::fromJson(body).object();
    request.receivedMs = m_clock.elapsed();
    if (m_requests.size() < MaxRecordedRequests)
        m_requests.append(request);
    // Emitted before the reply and before the Silent fault is looked at, so a test also hears of
    // requests that are refused or left unanswered.
    emit requestReceived(request.clientId(), request.authorization == expectedAuthorization());

    const bool faulty = m_fault != HttpFault::None
                        && (m_faultOnlyFor.isEmpty() || request.clientId().endsWith(m_faultOnlyFor));
    // The connection stays open without an answer, so the client runs into its own timeout rather
    // than a network error.
    if (faulty && m_fault == HttpFault::Silent)
        return;
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, request] {
        if (guard)
            answer(guard, request);
    };
    // Without a delay the reply is written within this call; with one, the guard in the lambda
    // covers a client that has gone in the meantime.
    if (m_replyDelayMs > 0)
        QTimer::singleShot(m_replyDelayMs, this, send);
    else
        send();
}

void KvexAmpSimulator::answer(QTcpSocket* socket, const Request& request)
{
    int status = 200;
    const QByteArray body = replyBody(request, &status);
    const QByteArray reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : status == 404 ? "Not Found"
                                                                                                     : "Internal Server Error";
    // The connection is kept alive, so Content-Length is what tells the client where the reply
    // ends. It counts the bytes of the body.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                          + "Content-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // Counts replies that are cut off below as well, but not requests left silent.
    ++m_answered;
    const bool faulty = m_fault != HttpFault::None
                        && (m_faultOnlyFor.isEmpty() || request.clientId().endsWith(m_faultOnlyFor));
    if (faulty && m_fault == HttpFault::CloseMidResponse) {
        // Half the bytes go out although Content-Length promises them all. The flush is needed
        // because abort() discards whatever is still waiting to be written.
        socket->write(response.left(response.size() / 2));
        socket->flush();
        socket->abort();
        return;
    }
    socket->write(response);
}

// Checks method and path first, then the credential, then the fault, so a fault does not hide a
// 404 or 401. The status is written for errors alone: the caller has to set it to 200 beforehand.
QByteArray KvexAmpSimulator::replyBody(const Request& request, int* status) const
{
    if (request.method != "POST" || request.path != "/am") {
        *status = 404;
        return QByteArray();
    }
    if (request.authorization != expectedAuthorization()) {
        *status = 401;
        return QByteArray();
    }
    const QString clientId = request.clientId();
    const bool faulty = m_fault != HttpFault::None && (m_faultOnlyFor.isEmpty() || clientId.endsWith(m_faultOnlyFor));
    if (faulty) {
        switch (m_fault) {
        case HttpFault::NonJson: return "<html>";
        case HttpFault::JsonArray: return "[]";
        case HttpFault::EmptyBody: return QByteArray();
        case HttpFault::ServerError: *status = 500; return QByteArray();
        // The values are right and just the id is off: mid(4) turns "VLR-BackupStrategyMode" into
        // "BackupStrategyMode".
        case HttpFault::NoPrefix: {
            QJsonObject reply = statusReply(clientId, request.values());
            reply.insert(QStringLiteral("clientId"), clientId.mid(4));
            return QJsonDocument(reply).toJson();
        }
        // The values asked for come back under this fixed id, whatever id the request carried.
        case HttpFault::UnknownRequestId:
            return QJsonDocument(statusReply(QStringLiteral("VLR-BackupStrategyMode"), request.values())).toJson();
        // A well-formed reply whose list of values is empty, unlike EmptyBody, which sends no JSON
        // at all.
        case HttpFault::EmptyValues: return QJsonDocument(wrapValues(clientId, QJsonArray())).toJson();
        case HttpFault::PayloadString:
            return QJsonDocument(QJsonObject{ { QStringLiteral("clientId"), clientId },
                                              { QStringLiteral("payload"), QStringLiteral("oops") } })
                .toJson();
        // CloseMidResponse comes through here: it needs an ordinary body, which answer() then cuts
        // in half.
        default: break;
        }
    }
    // This client id marks the poll, which asks for a whole branch by the path in its first value.
    // With no values the path is empty and so is the reply's list.
    if (clientId == QLatin1String("j4-eygyr")) {
        const QJsonArray asked = request.values();
        return QJsonDocument(pollReply(asked.at(0).toObject().value(QStringLiteral("id")).toString())).toJson();
    }
    return QJsonDocument(statusReply(clientId, request.values())).toJson();
}

// Builds the full table from the current state for each request, then picks out what was asked.
QJsonObject KvexAmpSimulator::statusReply(const QString& clientId, const QJsonArray& asked) const
{
    // Every id asked for that the tables know is answered; unknown ids are left out, as the amplifier does.
    QHash<QString, QJsonObject> known;
    for (int s = 0; s < 4; ++s) {
        const QString base = Live + QStringLiteral("/SourceSelection/BackupStrategy/BackupStrategy-%1").arg(s);
        known.insert(base + QStringLiteral("/Enable/Value"), boolValue(base + QStringLiteral("/Enable/Value"), m_backup[s][0]));
        known.insert(base + QStringLiteral("/PilotTone/Enable/Value"),
                     boolValue(base + QStringLiteral("/PilotTone/Enable/Value"), m_backup[s][1]));
        known.insert(base + QStringLiteral("/CustomThresholdSignalDetect/Enable/Value"),
                     boolValue(base + QStringLiteral("/CustomThresholdSignalDetect/Enable/Value"), m_backup[s][2]));
        for (int k = 0; k < 4; ++k) {
            const QString path = Live + QStringLiteral("/SourceSelection/RoutingChannel-%1/Src-%2/Value").arg(s).arg(k);
            // A negative routing leaves the id out of the table, so it is answered like an unknown
            // one: not at all.
            if (m_routing[s][k] >= 0)
                known.insert(path, intValue(path, m_routing[s][k]));
        }
        for (int c = 0; c < 4; ++c) {
            // The path names the output first and the source second, while the table is indexed
            // the other way round: m_matrixMute[0][3] is sent as Channel-3/Mute-0.
            const QString path = Live + QStringLiteral("/InputMatrix/Channels/Channel-%1/Mute-%2/Value").arg(c).arg(s);
            known.insert(path, boolValue(path, m_matrixMute[s][c]));
        }
    }
    // Same order as the flags stored by setOutputEnables().
    const char* const blocks[] = { "PilotToneGenerator", "PilotTone", "LoadMonitor", "NominalImpedance" };
    for (int c = 0; c < 4; ++c) {
        for (int b = 0; b < 4; ++b) {
            const QString path = Live + QStringLiteral("/OutputProcess/Channels/Channel-%1/%2/Enable/Value")
                                            .arg(c)
                                            .arg(QLatin1String(blocks[b]));
            known.insert(path, boolValue(path, m_outputEnables[c][b]));
        }
    }
    QJsonArray values;
    // The reply keeps the order of the request, and an id asked for twice is answered twice.
    for (const QJsonValue& value : std::as_const(asked)) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        if (known.contains(id))
            values.append(known.value(id));
    }
    return wrapValues(clientId, values);
}

// The paths are compared exactly: the outputs' path ends in a slash, the matrix's does not.
// Another path gets a reply without values.
QJsonObject KvexAmpSimulator::pollReply(const QString& path) const
{
    QJsonArray values;
    if (path == Live + QStringLiteral("/OutputProcess/Channels/")) {
        for (int c = 0; c < 4; ++c) {
            const QString channel = Live + QStringLiteral("/OutputProcess/Channels/Channel-%1").arg(c);
            // An output without an entry of its own uses the default: output 1 muted, the others
            // open.
            values.append(boolValue(channel + QStringLiteral("/Mute/Value"), m_outputMute.value(c, c == 1)));
            // The default gain halves from output to output: 1, 0.5, 0.25, 0.125.
            values.append(floatValue(channel + QStringLiteral("/Gain/Value"), m_outputGain.value(c, 1.0 / (1 << c))));
            values.append(floatValue(channel + QStringLiteral("/PeakLimiter/Gain/Value"), 0.125));
        }
        for (const QJsonValue& extra : m_extraPollValues)
            values.append(extra);
    } else if (path == Live + QStringLiteral("/InputMatrix")) {
        for (int n = 0; n < 4; ++n) {
            const QString id = Live + QStringLiteral("/InputMatrix/InMute-%1/Value").arg(n);
            // By default input 2 is the muted one.
            values.append(boolValue(id, m_inputMute.value(n, n == 2)));
            // These lie below the polled path too, so they come along with the input mutes. They
            // are fixed to true and do not follow m_matrixMute.
            values.append(boolValue(Live + QStringLiteral("/InputMatrix/Channels/Channel-%1/Mute-0/Value").arg(n), true));
        }
    }
    return wrapValues(QStringLiteral("j4-eygyr"), values);
}

// --- WebSocket -----------------------------------------------------------------------------------------

void KvexAmpSimulator::onWebSocket()
{
    while (QWebSocket* socket = m_wsServer->nextPendingConnection()) {
        // Moves the socket from the WebSocket server to the simulator, which then owns it until it
        // disconnects and deletes itself.
        socket->setParent(this);
        ++m_wsConnections;
        m_wsPaths.append(socket->requestUrl().path());
        emit webSocketOpened(socket->requestUrl().path());
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // A client on another path has already been counted and signalled, but it is closed at
        // once and not added to m_sockets, so it gets no stream and does not count as connected.
        if (socket->requestUrl().path() != QLatin1String("/socket.io")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            continue;
        }
        m_sockets.append(socket);
        connect(socket, &QWebSocket::disconnected, this, [this] { ++m_wsClosed; });
        if (m_sendHandshake) {
            // Socket.IO's opening: packet 0 carries the session's settings, then "40" confirms the
            // connection. The order matters, as a client expects the session before anything else.
            socket->sendTextMessage(
                QStringLiteral("0{\"sid\":\"sim\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000}"));
            socket->sendTextMessage(QStringLiteral("40"));
        }
    }
    // Starts the timers for the new client if streaming is on. Timers already running start over,
    // so the next frame comes a full interval after this connection.
    setStreaming(m_streaming);
}

// A stream runs when streaming is on and its kind is wanted; otherwise its timer is stopped. The
// clients stay connected either way.
void KvexAmpSimulator::setStreaming(bool on)
{
    m_streaming = on;
    if (on && m_streamMeters)
        m_metersTimer.start();
    else
        m_metersTimer.stop();
    if (on && m_streamSlows)
        m_slowsTimer.start();
    else
        m_slowsTimer.stop();
}

void KvexAmpSimulator::setStreamKinds(bool meters, bool slows)
{
    m_streamMeters = meters;
    m_streamSlows = slows;
    setStreaming(m_streaming);
}

// "42" marks a Socket.IO event: a message (4) of type event (2). Readings for "meters" become
// 42["meters",{"payload":{"readings":{"meters":{...}}}}].
QString KvexAmpSimulator::frame(const QString& event, const QString& kind, const QJsonObject& readings)
{
    const QJsonArray array{ event,
                            QJsonObject{ { QStringLiteral("payload"),
                                           QJsonObject{ { QStringLiteral("readings"),
                                                          QJsonObject{ { kind, readings } } } } } } };
    return QStringLiteral("42") + QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Sends these readings once and leaves m_meters as it is, so a running stream goes back to its own
// readings at the next tick.
void KvexAmpSimulator::sendMeters(const QJsonObject& meters)
{
    sendToAll(frame(QStringLiteral("meters"), QStringLiteral("meters"), meters));
}

void KvexAmpSimulator::sendSlows(const QJsonObject& slows)
{
    sendToAll(frame(QStringLiteral("slows"), QStringLiteral("slows"), slows));
}

// The text goes out as given, without a frame around it, so malformed messages can be sent as
// well.
void KvexAmpSimulator::sendRaw(const QString& text)
{
    sendToAll(text);
}

void KvexAmpSimulator::onStreamMeters()
{
    if (webSocketCount() > 0)
        sendMeters(m_meters);
}

void KvexAmpSimulator::onStreamSlows()
{
    if (webSocketCount() > 0)
        sendSlows(m_slows);
}

void KvexAmpSimulator::sendToAll(const QString& text)
{
    // Sockets that have been deleted leave null pointers in the list, and one that is closing may
    // still be there; both are passed over.
    for (const QPointer<QWebSocket>& socket : std::as_const(m_sockets)) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->sendTextMessage(text);
    }
}

void KvexAmpSimulator::disconnectClients(int closeCode, bool abort)
{
    // The list is emptied first and a copy walked through, since closing can run slots while the
    // loop is under way. webSocketCount() therefore gives 0 at once, even while the closing
    // handshakes are still going on.
    const QList<QPointer<QWebSocket>> sockets = std::exchange(m_sockets, {});
    for (const QPointer<QWebSocket>& socket : sockets) {
        if (!socket)
            continue;
        // An abort sends no close frame, so closeCode has no effect then.
        if (abort)
            socket->abort();
        else
            socket->close(QWebSocketProtocol::CloseCode(closeCode));
    }
}

void KvexAmpSimulator::setDropInterval(int ms)
{
    if (ms > 0)
        m_dropTimer.start(ms);
    else
        m_dropTimer.stop();
}

int KvexAmpSimulator::webSocketCount() const
{
    int count = 0;
    for (const QPointer<QWebSocket>& socket : m_sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

namespace {
// The readings of the meters stream; with faults, a source and an output clip and two outputs limit.
QJsonObject meterReadings(bool faults)
{
    QJsonArray sources;
    for (int i = 0; i < 4; ++i) {
        // The first peak rises from 0.4 to 1.6 over the sources. Source 2 has no signal in the
        // healthy readings either; the clipping flag of source 3 is what the faults add.
        sources.append(QJsonObject{ { QStringLiteral("meter_peak_0"), 0.4 * (i + 1) },
                                    { QStringLiteral("meter_peak_1"), 0.2 },
                                    { QStringLiteral("meter_peak_2"), 0.0 },
                                    { QStringLiteral("meter_peak_3"), 0.0 },
                                    { QStringLiteral("selected_backup"), i % 2 },
                                    { QStringLiteral("signal_clipping_active"), faults && i == 3 },
                                    { QStringLiteral("signal_presence_active"), i != 2 } });
    }
    QJsonArray outputs;
    // Headroom at or below 1.25 with gain reduction below 1 reads as clipping; reduction below 0.99 or
    // headroom at or below 0.7 as limiting.
    const double headroom[4] = { 2.0, 1.0, 0.5, 3.0 };
    // With faults, output 1 (headroom 1.0, reduction 0.5) meets both rules, and output 2 (0.5,
    // 1.0) meets the limiting rule alone. Output 0 (2.0, 1.0) meets neither, nor does output 3
    // (3.0, 1.0), which has its signal_clipping flag set instead.
    const double reduction[4] = { 1.0, 0.5, 1.0, 1.0 };
    for (int j = 0; j < 4; ++j) {
        outputs.append(QJsonObject{ { QStringLiteral("meter_v_post_rms"), j == 0 ? 40.0 : 4.0 / (j + 1) },
                                    { QStringLiteral("signal_clipping"), faults && j == 3 ? 1 : 0 },
                                    { QStringLiteral("signal_presence"), j != 1 ? 1 : 0 },
                                    { QStringLiteral("user_gain_reduction_total"), faults ? reduction[j] : 1.0 },
                                    { QStringLiteral("meter_headroom"), faults ? headroom[j] : 3.0 } });
    }
    return QJsonObject{ { QStringLiteral("source_selection"), sources },
                        { QStringLiteral("dsp_tskmgr"), QJsonObject{ { QStringLiteral("dsp_load_avg"), 37.5 } } },
                        { QStringLiteral("output_process"), outputs } };
}

// The readings of the slows stream; with faults, mains undervoltage (2), a short-circuited fan control (1),
// channel 1's thermal limiter, channel 2 protected while energy save is on, and no pilot-tone voltage on
// channel 3.
QJsonObject slowReadings(bool faults)
{
    QJsonArray channels;
    QJsonArray process;
    for (int j = 0; j < 4; ++j) {
        // The flags point in different directions: true is the fault for the protection entries,
        // but the good state for pilot_tone_voltage and load_monitor. With faults, channel 3's
        // load monitor fails too.
        channels.append(QJsonObject{ { QStringLiteral("protection_thermal_limiting"), faults && j == 0 },
                                     { QStringLiteral("protection"), faults && j == 1 },
                                     { QStringLiteral("protection_unrecoverable"), false },
                                     { QStringLiteral("pilot_tone_voltage"), !faults || j != 2 },
                                     { QStringLiteral("load_monitor"), !faults || j != 3 } });
        // The measured impedance differs by channel, 8.04 to 11.04, so a mix-up of channels shows.
        // With faults, channel 0's nominal impedance goes undetected.
        process.append(QJsonObject{ { QStringLiteral("pilot_tone_detection_impedence_rms"), 8.04 + j },
                                    { QStringLiteral("detection_nominal_impedence_rms"), 4.26 },
                                    { QStringLiteral("pilot_tone_detection_rms"), 1.96 },
                                    { QStringLiteral("detected_nominal_impedence"), !faults || j != 0 } });
    }
    // Usage figures and temperatures are the same with and without faults; the state entries and
    // the energy-save switch are what change.
    return QJsonObject{
        { QStringLiteral("ext_state"),
          QJsonObject{ { QStringLiteral("standby"), 0 },
                       { QStringLiteral("mains"), faults ? 2 : 0 },
                       { QStringLiteral("fan"), faults ? 1 : 0 },
                       { QStringLiteral("generic_hw_fault"), 0 },
                       { QStringLiteral("power_supply"), faults ? 3 : 0 },
                       { QStringLiteral("output_channels"), channels } } },
        { QStringLiteral("arm_info_slow"),
          QJsonObject{ { QStringLiteral("cpu_usage"), 12 },
                       { QStringLiteral("memory_usage"), 48 },
                       { QStringLiteral("disk_usage"), 61 },
                       { QStringLiteral("memory_free_mb"), 211.5 },
                       { QStringLiteral("disk_free_mb"), 1024.25 } } },
        { QStringLiteral("ampli"),
          QJsonArray{ QJsonObject{ { QStringLiteral("temp_ch_a_peak"), 41.0 }, { QStringLiteral("temp_ch_b_peak"), 44.5 } },
                      QJsonObject{ { QStringLiteral("temp_ch_a_peak"), 50.0 }, { QStringLiteral("temp_ch_b_peak"), 52.0 } } } },
        { QStringLiteral("conf_slow"), QJsonObject{ { QStringLiteral("dip_switch_energy_save"), faults } } },
        { QStringLiteral("output_process"), process }
    };
}
} // namespace

// The constructor loads these, so the faults are there from the first frame.
QJsonObject KvexAmpSimulator::defaultMeters()
{
    return meterReadings(true);
}

QJsonObject KvexAmpSimulator::defaultSlows()
{
    return slowReadings(true);
}

// Free of faults, but not uniform: source 2 and output 1 still report no signal.
QJsonObject KvexAmpSimulator::healthyMeters()
{
    return meterReadings(false);
}

QJsonObject KvexAmpSimulator::healthySlows()
{
    return slowReadings(false);
}
