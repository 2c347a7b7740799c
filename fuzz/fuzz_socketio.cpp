// Fuzz target: the socket.io text frames an amplifier of the JSON line streams over its WebSocket, read by
// the live-meter repository and by the dashboard protocol, whose latest "meters" and "slows" readings are
// then merged into a status record filled by a healthy status chain. Frames are split at '\n'; no socket is
// made: the REST client's post hook answers the chain, and frames are handed over as the client would.
#include "FuzzDashboard.h"
#include "FuzzSupport.h"
#include "IRestAPIClient.h"
#include "KvexConstants.h"
#include "KvexModelRepository.h"
#include "KvexTelemetryFrame.h"
#include "PKVEXProtocol.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQueue>

namespace {

struct Request
{
    QJsonDocument body;
    IRestAPIClient::ReplyBody answer;
};
QQueue<Request> g_requests;
constexpr int MaxFrames = 32;

// A healthy amplifier's answer to a READ request: its own ids, every value true or 0.
QByteArray healthyAnswer(const QJsonDocument& request)
{
    QJsonObject root = request.object();
    QJsonObject payload = root.value(QStringLiteral("payload")).toObject();
    QJsonObject action = payload.value(QStringLiteral("action")).toObject();
    QJsonArray values;
    for (const QJsonValue& value : action.value(QStringLiteral("values")).toArray()) {
        QJsonObject entry = value.toObject();
        entry.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("boolValue"), true},
                                                         {QStringLiteral("intValue"), 0}});
        values.append(entry);
    }
    action.insert(QStringLiteral("values"), values);
    payload.insert(QStringLiteral("action"), action);
    root.insert(QStringLiteral("payload"), payload);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    IRestAPIClient::setPostHook([](const QString&, const QJsonDocument& body, IRestAPIClient::ReplyBody answer) {
        g_requests.enqueue({body, std::move(answer)});
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> frames = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n');
    {
        PKVEXProtocol protocol;
        protocol.setAddress(VlrFuzz::DeviceAddress);
        KvexModelRepository repository;
        QObject chassis;
        DeviceStatusInterfaceObject* record = VlrFuzz::startRecord(&chassis, &protocol, QStringLiteral("KVEX"));
        // The chain fills the record's sources and outputs, so the merge has something to merge into.
        for (int i = 0; i < 4 && !g_requests.isEmpty(); ++i) {
            const Request request = g_requests.dequeue();
            request.answer(healthyAnswer(request.body));
        }

        for (int i = 0; i < frames.size() && i < MaxFrames; ++i) {
            const QString message = QString::fromUtf8(frames.at(i));
            protocol.onReceiveWebsocketDataSuccess(message);
            repository.onWebsocketMessage(message);
            // The merge reads the latest readings of each kind as the protocol keeps them.
            QJsonObject readings;
            const QString json = KvexTelemetryFrame::jsonOf(message);
            if (!json.isEmpty() && KvexTelemetryFrame::readingsOf(json, &readings, message)) {
                if (readings.contains(QStringLiteral("meters")))
                    protocol.processWebsocketMessageForMeters(readings.value(QStringLiteral("meters")).toObject());
                else if (readings.contains(QStringLiteral("slows")))
                    protocol.processWebsocketMessageForSlows(readings.value(QStringLiteral("slows")).toObject());
            }
        }
        record->populateObjectForKavetor(protocol.getLastUpdatedModel());
        protocol.onWebsocketDisconnect();
        repository.onWebsocketDisconnect();
        record->cleanInterfaceObject();
        g_requests.clear();
    }
    QCoreApplication::sendPostedEvents();
    VlrFuzz::finishInput();
    return 0;
}
