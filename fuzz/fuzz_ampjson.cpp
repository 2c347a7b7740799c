// Fuzz target: the JSON reply bodies of an amplifier of the JSON line, read by the dashboard's status chain
// (protocol and record) and by the live-value poll's repository. No request reaches the network: the REST
// client's post hook keeps each request, and the input's pieces (split at the byte 0x1E) answer them in
// order; every piece is also read by the poll repository as a poll reply.
#include "FuzzDashboard.h"
#include "FuzzSupport.h"
#include "IRestAPIClient.h"
#include "KvexRestApiRepository.h"
#include "PKVEXProtocol.h"

#include <QCoreApplication>
#include <QQueue>

namespace {

QQueue<IRestAPIClient::ReplyBody> g_requests;
constexpr int MaxPieces = 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    IRestAPIClient::setPostHook([](const QString&, const QJsonDocument&, IRestAPIClient::ReplyBody answer) {
        g_requests.enqueue(std::move(answer));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\x1e');
    {
        PKVEXProtocol protocol;
        protocol.setAddress(VlrFuzz::DeviceAddress);
        QObject chassis;
        DeviceStatusInterfaceObject* record = VlrFuzz::startRecord(&chassis, &protocol, QStringLiteral("KVEX"));

        KvexRestApiRepository repository;
        repository.setKvexIpAddress(VlrFuzz::DeviceAddress);
        for (int i = 0; i < pieces.size() && i < MaxPieces; ++i) {
            repository._parseApiResponse(pieces.at(i));
            if (!g_requests.isEmpty())
                g_requests.dequeue()(pieces.at(i));
            // Failures and the end of a cycle are announced through posted calls.
            QCoreApplication::sendPostedEvents();
        }
        // Whatever the chain reached is shown as the dashboard shows a finished request.
        record->populateObjectForKavetor(protocol.getLastUpdatedModel());
        record->cleanInterfaceObject();
        g_requests.clear();
    }
    QCoreApplication::sendPostedEvents();
    VlrFuzz::finishInput();
    return 0;
}
