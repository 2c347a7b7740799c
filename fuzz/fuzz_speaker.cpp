// Fuzz target: a loudspeaker array's reply datagrams read by its query protocol and the dashboard record's
// cycle. An inert transport takes the record's queries; each input datagram (inputs are split at '\n')
// answers the oldest query, one line per CR, tagged as the UDP worker tags lines (expected prefix, refused,
// unmatched, or the whole batch), so the record's cycle runs on as far as the answers let it.
#include "FuzzDashboard.h"
#include "FuzzSupport.h"
#include "IInterface.h"
#include "PVRA60Protocol.h"

#include <QCoreApplication>
#include <QList>
#include <QQueue>

namespace {

// Takes every query and answers nothing by itself.
class InertTransport : public IInterface
{
public:
    struct Query
    {
        WaitType type;
        QByteArray expected;
    };
    QQueue<Query> queries;

    bool open() override { return true; }
    bool close() override { return true; }
    int writeData(const char* data, uint length, WaitType type, const char* expected, int) override
    {
        queries.enqueue({type, QByteArray(expected)});
        return int(length);
    }
};

const QString NackMarker = QStringLiteral("IDS_NACK_RECEIVED");
const QString UnknownMarker = QStringLiteral("IDS_UNKNOWN_RECEIVED");
const QString NetworkErrorMarker = QStringLiteral("IDS_NETWORK_ERROR");
constexpr int MaxDatagrams = 64;

void answer(PVRA60Protocol& protocol, const InertTransport::Query& query, const QByteArray& datagram)
{
    if (datagram.isEmpty()) {
        // What the worker reports once its retries run out.
        protocol.readData(QByteArray("Timeout occoured"), NetworkErrorMarker + QString::fromUtf8(query.expected));
        return;
    }
    // The first byte chooses how the worker tags the lines; the rest is the datagram.
    const char mode = datagram.at(0);
    const QList<QByteArray> lines = datagram.mid(1).split('\r');
    const QList<QByteArray> expected = query.expected.split('\r');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const QString prefix = QString::fromUtf8(expected.value(i % qMax(1, int(expected.size()))).trimmed());
        switch (mode % 4) {
        case 0: protocol.readData(line, prefix); break;
        case 1: protocol.readData(line, NackMarker + prefix); break;
        case 2: protocol.readData(line, UnknownMarker + prefix); break;
        default: protocol.readData(line, QString::fromUtf8(query.expected)); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VlrFuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> datagrams = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n');
    {
        InertTransport transport;
        PVRA60Protocol protocol;
        protocol.setInterface(&transport);
        QObject chassis;
        DeviceStatusInterfaceObject* record = VlrFuzz::startRecord(&chassis, &protocol, QStringLiteral("VRA60"));
        int next = 0;
        while (!transport.queries.isEmpty() && next < datagrams.size() && next < MaxDatagrams) {
            answer(protocol, transport.queries.dequeue(), datagrams.at(next++));
            // Failures and the end of a cycle are announced through posted calls.
            QCoreApplication::sendPostedEvents();
        }
        QCoreApplication::sendPostedEvents();
        record->cleanInterfaceObject();
    }
    VlrFuzz::finishInput();
    return 0;
}
