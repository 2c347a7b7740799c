/*
 * Carries a status request from send() to its single answer: four HTTP reads run strictly one
 * after another and fill m_model, then stored telemetry frames are merged in. Each reply returns
 * through the callbacks set in enqueueCommandForNetworking() to onApiReply(), which picks the next
 * step from the request id inside clientId. The whole chain shares m_pending and m_serial, and a
 * reply acts only while its serial is still the current one. Success and failure both leave
 * through endPendingRequest(), which empties m_pending and raises the serial.
 */
#include "PKVEXProtocol.h"

#include "IRestAPIClient.h"
#include "IWebSocketClient.h"
#include "KvexConstants.h"
#include "TText.h"

#include <QDebug>

#include <utility>

const QString PKVEXProtocol::ErrorDecodingJson = QStringLiteral("Error decoding JSON");
const QString PKVEXProtocol::ErrorParsingResponse = QStringLiteral("Could not parse API response");
const QString PKVEXProtocol::ErrorClientIdUnknown = QStringLiteral("Client ID not recognized");
const QString PKVEXProtocol::ErrorWaitingForMeters = QStringLiteral("Waiting for meter Data");

// The timers are only set up here and start after the fourth reply. The check repeats while the
// limit fires once, so a request gets about 50 checks (5000 ms / 100 ms) before it fails.
PKVEXProtocol::PKVEXProtocol()
    : m_restClient(new IRestAPIClient)
{
    m_mergeCheckTimer.setInterval(MergeCheckIntervalMs);
    m_mergeCheckTimer.setSingleShot(false);
    m_mergeLimitTimer.setInterval(MergeLimitMs);
    m_mergeLimitTimer.setSingleShot(true);
    connect(&m_mergeCheckTimer, &QTimer::timeout, this, &PKVEXProtocol::onMergeCheck);
    connect(&m_mergeLimitTimer, &QTimer::timeout, this, &PKVEXProtocol::onMergeLimit);
}

// deleteLater() puts off the client's end until control is back in the event loop, so the client
// is not destroyed while one of its own callbacks is still on the stack.
PKVEXProtocol::~PKVEXProtocol()
{
    // Requests still in flight die with the client; their callbacks find the protocol gone and do nothing.
    m_restClient->deleteLater();
}

QString PKVEXProtocol::getProtocolName()
{
    return QStringLiteral("KVEXProtocol");
}

void PKVEXProtocol::setInterface(IInterface*)
{
}

void PKVEXProtocol::setModel(MModel*)
{
}

// False has two meanings for ownership. A null transform, or one that is not a "Text" TText, stays
// with the caller; a TText of another request type has already been taken over and will be
// deleted.
bool PKVEXProtocol::send(TTransform* transform)
{
    // A status request right after a disconnect reopens the stream whose frames it will wait for.
    if (m_webSocket && !m_webSocket->getIsRunning())
        m_webSocket->restart();

    auto* text = qobject_cast<TText*>(transform);
    if (!text || transform->getTransformType() != QLatin1String("Text"))
        return false;

    // From here the request belongs to the protocol; it goes when its last HTTP exchange has let go of it.
    const Request request(text, &QObject::deleteLater);
    if (text->getRequestType() != StatusRequest)
        return false;

    if (m_pending) {
        // One request at a time: the earlier one ends (once) before the record is emptied for the new one.
        endPendingRequest(ErrorWaitingForMeters);
    }
    m_pending = request;
    // Must come before the first read is queued, because its callbacks are stamped with the
    // current serial. Example: the first request runs as 1; a second one ends it (2) and is raised
    // to 3 here, so a late reply stamped 1 is dropped.
    ++m_serial;
    return sendRequestForBackupStrategyModeForSource(request);
}

int PKVEXProtocol::requestsInFlight() const
{
    return m_restClient->pendingRequestCount();
}

void PKVEXProtocol::connectWithWebsocketInstance(IWebSocketClient* client)
{
    // Without this, an earlier client's drop would still reach onWebsocketDisconnect(), and
    // setting the same client twice would report each drop twice.
    if (m_webSocket)
        disconnect(m_webSocket, nullptr, this, nullptr);
    m_webSocket = client;
    if (!client)
        return;
    // The client is not owned and may outlive the protocol, hence the guarded pointer in its
    // callback.
    QPointer<PKVEXProtocol> self(this);
    client->setFirstSuccessCallBack([self](const QString& message) {
        if (self)
            self->onReceiveWebsocketDataSuccess(message);
    });
    // The client reports no socket error through callbacks (a drop arrives as a disconnect).
    client->setFirstErrorCallBack([](const QString&) {});
    connect(client, &IWebSocketClient::websocketDisconnected, this, &PKVEXProtocol::onWebsocketDisconnect);
}

// --- the status chain ---------------------------------------------------------------------------------

QJsonDocument PKVEXProtocol::createJsonReadRequest(const QJsonArray& values, APIType type, const QString& requestId)
{
    QJsonObject action;
    action.insert(QStringLiteral("type"), type == ApiRead ? QStringLiteral("READ") : QStringLiteral("WRITE"));
    action.insert(QStringLiteral("values"), values);
    QJsonObject payload;
    payload.insert(QStringLiteral("type"), QStringLiteral("ACTION"));
    payload.insert(QStringLiteral("action"), action);
    QJsonObject root;
    // The reply is recognised by this string: onApiReply() demands the same prefix and chooses the
    // next step by what follows it.
    root.insert(QStringLiteral("clientId"), KvexConstants::ClientIdPrefix + requestId);
    root.insert(QStringLiteral("payload"), payload);
    return QJsonDocument(root);
}

namespace {
QJsonObject idValue(const QString& path)
{
    return QJsonObject{ { QStringLiteral("id"), path } };
}
} // namespace

QJsonArray PKVEXProtocol::buildRequestForBackupStrategyModeForSource() const
{
    QJsonArray values;
    for (int source = 0; source < 4; ++source) {
        values.append(idValue(KvexConstants::BackupStrategyEnable[source]));
        values.append(idValue(KvexConstants::BackupStrategyPilotTone[source]));
        values.append(idValue(KvexConstants::BackupStrategyCustomThreshold[source]));
    }
    return values;
}

// Depends on the sources the first reply put into m_model; with none there the list is empty.
// Example: four sources, one of them forced, give 1 + 4 + 4 + 4 = 13 ids. The bound of 4 keeps the
// index inside the routing table.
QJsonArray PKVEXProtocol::buildRequestForInputPriorityDefinationsForSource() const
{
    QJsonArray values;
    for (int position = 0; position < m_model.sources.size() && position < 4; ++position) {
        // A forced source has only its first slot.
        const int slotCount = m_model.sources.at(position).mode == SignalSourceObject::ModeForce ? 1 : 4;
        for (int slot = 0; slot < slotCount; ++slot)
            values.append(idValue(KvexConstants::RoutingSource[position][slot]));
    }
    return values;
}

QJsonArray PKVEXProtocol::buildRequestForMatrixDefinations() const
{
    QJsonArray values;
    for (int source = 0; source < 4; ++source) {
        for (int channel = 0; channel < 4; ++channel)
            values.append(idValue(KvexConstants::MatrixMute[source][channel]));
    }
    return values;
}

QJsonArray PKVEXProtocol::buildRequestForPilotToneFaultActiveStatus() const
{
    QJsonArray values;
    // Each family must have at least four entries, one per channel; the 16 ids go out family by
    // family.
    for (const QString* family : { KvexConstants::PilotToneGeneratorEnable, KvexConstants::PilotToneEnable,
                                   KvexConstants::LoadMonitorEnable, KvexConstants::NominalImpedanceEnable }) {
        for (int channel = 0; channel < 4; ++channel)
            values.append(idValue(family[channel]));
    }
    return values;
}

bool PKVEXProtocol::sendRequestForBackupStrategyModeForSource(const Request& request)
{
    if (!request)
        return false;
    // Starts from an empty record so that nothing of an earlier status survives. Until the request
    // ends, getLastUpdatedModel() can return a partly filled record.
    m_model = KvexDetailedModel();
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForBackupStrategyModeForSource(), ApiRead, KvexConstants::BackupStrategyModeId),
        request);
    // True says only that the read was handed to the client; its outcome comes through
    // onApiReply() or onApiFailure().
    return true;
}

bool PKVEXProtocol::sendRequestForInputPriorityDefinationsForSource(const Request& request)
{
    if (!request)
        return false;
    enqueueCommandForNetworking(createJsonReadRequest(buildRequestForInputPriorityDefinationsForSource(), ApiRead,
                                                      KvexConstants::InputPrioritiesId),
                                request);
    return true;
}

bool PKVEXProtocol::sendRequestForForMatrixDefinations(const Request& request)
{
    if (!request)
        return false;
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForMatrixDefinations(), ApiRead, KvexConstants::MatrixSelectionId), request);
    return true;
}

bool PKVEXProtocol::sendRequestForPilotToneFaultActiveStatus(const Request& request)
{
    if (!request)
        return false;
    enqueueCommandForNetworking(
        createJsonReadRequest(buildRequestForPilotToneFaultActiveStatus(), ApiRead, KvexConstants::PilotToneFaultsId),
        request);
    return true;
}

void PKVEXProtocol::enqueueCommandForNetworking(const QJsonDocument& document, const Request& request)
{
    // The callbacks hold a share of the request (so its TText lives as long as the exchange) and find out
    // through the guard and the serial whether the protocol and the request are still there.
    QPointer<PKVEXProtocol> self(this);
    // Copied now, so that the callbacks can compare it with whatever m_serial has become when the
    // outcome arrives.
    const quint64 serial = m_serial;
    m_restClient->postJson(
        m_address, document,
        [self, serial, request](QJsonDocument reply) {
            if (self)
                self->onApiReply(serial, reply);
        },
        [self, serial, request](QString text) {
            if (self)
                self->onApiFailure(serial, text);
        });
    qDebug().noquote() << "API Call Enqueued:" << document.object().value(QStringLiteral("clientId")).toString();
}

void PKVEXProtocol::onApiReply(quint64 serial, const QJsonDocument& reply)
{
    if (serial != m_serial || !m_pending)
        return; // the reply of a request that has already ended
    // A reply that is not a JSON object yields an empty object here, so its clientId counts as
    // missing and the id stays empty.
    const QJsonValue clientId = reply.object().value(QStringLiteral("clientId"));
    const QString id = clientId.isString() ? clientId.toString() : QString();
    if (!id.startsWith(KvexConstants::ClientIdPrefix)) {
        endPendingRequest(ErrorDecodingJson);
        return;
    }
    const QString requestId = id.mid(KvexConstants::ClientIdPrefix.size());
    // Parsing has to precede the next send, since the input priority request is built from the
    // sources just read.
    if (!parseApiResponse(reply, requestId)) {
        endPendingRequest(ErrorParsingResponse);
        return;
    }
    // All four steps of a request share one serial, so the id alone tells which step was answered
    // and what follows.
    if (requestId == KvexConstants::BackupStrategyModeId)
        sendRequestForInputPriorityDefinationsForSource(m_pending);
    else if (requestId == KvexConstants::InputPrioritiesId)
        sendRequestForForMatrixDefinations(m_pending);
    else if (requestId == KvexConstants::MatrixSelectionId)
        sendRequestForPilotToneFaultActiveStatus(m_pending);
    else if (requestId == KvexConstants::PilotToneFaultsId)
        addWebsocketDataForCurrentDeviceStatusModel();
    else
        endPendingRequest(ErrorClientIdUnknown);
}

void PKVEXProtocol::onApiFailure(quint64 serial, const QString& text)
{
    // The failure of an ended request must not end the one that replaced it.
    if (serial != m_serial || !m_pending)
        return;
    qDebug().noquote() << "API Call Failed:" << text;
    endPendingRequest(text);
}

void PKVEXProtocol::addWebsocketDataForCurrentDeviceStatusModel()
{
    // With this flag set, the request fails at once instead of waiting out the full limit.
    if (m_noTelemetry) {
        endPendingRequest(ErrorWaitingForMeters);
        return;
    }
    // The flags are looked at on the first check, not at once, as a status request always did.
    m_mergeCheckTimer.start();
    m_mergeLimitTimer.start();
}

void PKVEXProtocol::onMergeCheck()
{
    if (!m_pending) {
        m_mergeCheckTimer.stop();
        m_mergeLimitTimer.stop();
        return;
    }
    // Both frames are needed, but they need not be new: frames stored before the request count
    // while their flags are set, and then the first check already succeeds.
    if (!m_metersReceived || !m_slowsReceived)
        return;
    m_mergeCheckTimer.stop();
    m_mergeLimitTimer.stop();
    // The merge comes before the request ends, because the receiver reads the record as soon as it
    // is told.
    processWebsocketMessageForMeters(m_latestMeters);
    processWebsocketMessageForSlows(m_latestSlows);
    endPendingRequest(QString());
}

void PKVEXProtocol::onMergeLimit()
{
    m_mergeCheckTimer.stop();
    if (m_pending)
        endPendingRequest(ErrorWaitingForMeters);
}

void PKVEXProtocol::endPendingRequest(const QString& errorText)
{
    m_mergeCheckTimer.stop();
    m_mergeLimitTimer.stop();
    // The request is detached and the serial raised before the answer goes out, so a receiver that
    // calls send() from its handler finds no pending request and starts a fresh one. The local
    // share keeps the TText alive until the answer has been given.
    const Request request = std::exchange(m_pending, Request());
    ++m_serial; // late replies, checks and time-outs of this request are ignored from now on
    if (request)
        processFinalReplyForDeviceStatusDashboard(request, errorText.isEmpty(), errorText);
}

void PKVEXProtocol::processFinalReplyForDeviceStatusDashboard(const Request& request, bool success,
                                                              const QString& errorText)
{
    if (!request)
        return;
    // The error text is set first because setting the reply data announces the result, and
    // receivers look at the error then. The data stays empty: the status itself is in m_model.
    request->setErrorText(success ? QString() : errorText);
    QString empty;
    request->setReplyData(empty);
}
