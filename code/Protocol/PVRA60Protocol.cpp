/*
 * Turns the numeric request type of a TText into a CR-terminated query line and hands the reply,
 * or an error, back to that TText. Sending registers a route in m_pending under the reply prefix,
 * then writes the line; readData is given the expected prefixes, takes the matching route out and
 * ends in processReply. Queries that cannot be queued, or are still pending when the UDP client
 * closes or the transport changes, get a timeout text and the network error marker from the event
 * loop. m_queryMap, filled in the constructor, serves both directions.
 */
#include "PVRA60Protocol.h"

#include "IInterface.h"
#include "IUDPClient.h"
#include "SMSubscriptionManager.h"
#include "TText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

const QChar Cr(0x0D);
// Replies to the version queries carry this in front of the echoed query, so their routes are
// registered with it too.
const QString VersionReplyMarker = QStringLiteral("FW ");
const QString TimeoutReply = QStringLiteral("Timeout occoured");

// The three markers are looked up at each call: constants set up before main would miss
// translators installed later. readData recognises a failed exchange by one of them at the start
// of its expected text.
QString nackMarker() { return QCoreApplication::translate("IUDPClientThread", "IDS_NACK_RECEIVED"); }
QString unknownMarker() { return QCoreApplication::translate("IUDPClientThread", "IDS_UNKNOWN_RECEIVED"); }
QString networkErrorMarker() { return QCoreApplication::translate("IUDPClientThread", "IDS_NETWORK_ERROR"); }

QString line(const QString& text) { return text + Cr; }

// Must stay in step with the keys 17 + m in initializeQueryMap, which hold the VERSION lines.
bool isVersionType(int type) { return type >= 18 && type <= 20; }

// The reply prefix of a query line: the line without its CR, "FW " first for the version queries.
QString replyPrefixOf(const QString& query, bool version)
{
    // Type 19 has the query "VERSION 2" plus CR and so the prefix "FW VERSION 2"; type 8 gives
    // plain "GCP". Cutting exactly one character relies on the CR that line() puts at the end of
    // every query.
    const QString full = version ? VersionReplyMarker + query : query;
    return full.left(full.size() - 1);
}

void writeFailureReport(const QString& reply, const QString& prefix, const QString& errorText)
{
    // Logs and nothing more: the reply that found no route is dropped by the caller, and m_pending
    // stays as it is.
    qCritical() << "Assertion failed: getRoutingInfoForReply didnt find the request";
    qDebug().noquote() << "  ************************************************************************************ ";
    qDebug().noquote() << " *                                                                                    * ";
    qDebug().noquote() << " *                           Critical failiure:                                       * ";
    qDebug().noquote() << " *  getRoutingInfoForReply didnt find the request or response received after timeout  * ";
    qDebug().noquote() << " *  message " + reply + " reply prefix " + prefix + "Error type " + errorText +
                              "                 * ";
    qDebug().noquote() << " *                                                                                    * ";
    qDebug().noquote() << "  ************************************************************************************ ";
}

} // namespace

PVRA60Protocol::PVRA60Protocol()
{
    // Both sending and the search for a reply's type read this map; before it is filled every type
    // would give an empty query.
    initializeQueryMap();
}

PVRA60Protocol::~PVRA60Protocol() = default;

// --- query lines ----------------------------------------------------------------------------------------------

QString PVRA60Protocol::buildQueryStructArrayCount() { return line("ARRAY"); }
QString PVRA60Protocol::buildQueryStructAudioLevel() { return line("AUDIOLEVEL"); }
QString PVRA60Protocol::buildQueryStructOldQueryInputMode() { return line("QINMODE"); }
QString PVRA60Protocol::buildQueryStructBkupStgMode() { return line("GBKSTG"); }
QString PVRA60Protocol::buildQueryStructNewQueryInputMode() { return line("GINPUT"); }
QString PVRA60Protocol::buildQueryStructStandbyMode() { return line("GETSBST"); }
QString PVRA60Protocol::buildQueryStructStandByTime() { return line("GETSBTIME"); }
QString PVRA60Protocol::buildQueryStructCurrentSelectedPreset() { return line("GCP"); }

QString PVRA60Protocol::buildQueryStructArrayStatus(int kind, int module)
{
    // The module is written first although it is the second parameter: kind 1 and module 3 give
    // "STATUS 3 1".
    return line(QStringLiteral("STATUS %1 %2").arg(module).arg(kind));
}

QString PVRA60Protocol::buildQueryStructDriverFaults(int module)
{
    return line(QStringLiteral("DRIVERFAULTS %1").arg(module));
}

QString PVRA60Protocol::buildQueryStructVersionNumber(int module)
{
    return line(QStringLiteral("VERSION %1").arg(module));
}

QString PVRA60Protocol::buildQueryStructTemperatureOfAmplifier(int module, int sensor)
{
    return line(QStringLiteral("TEMPERATURE %1 %2").arg(module).arg(sensor));
}

QString PVRA60Protocol::buildQueryStructPresetDescription1(const QString& preset)
{
    return line(QStringLiteral("GDESC 1 ") + preset);
}

QString PVRA60Protocol::buildQueryStructReboot() { return line("REBOOT"); }

QString PVRA60Protocol::buildQueryStructPresetData(int module, int preset)
{
    return line(QStringLiteral("GDATA %1 %2").arg(module).arg(preset));
}

QString PVRA60Protocol::buildQueryStructPresetDataWildcard(const QString& modulePreset)
{
    return line(QStringLiteral("GDATA ") + modulePreset);
}

void PVRA60Protocol::initializeQueryMap()
{
    m_queryMap.insert(1, &buildQueryStructArrayCount);
    m_queryMap.insert(2, &buildQueryStructAudioLevel);
    m_queryMap.insert(3, &buildQueryStructOldQueryInputMode);
    m_queryMap.insert(4, &buildQueryStructBkupStgMode);
    m_queryMap.insert(5, &buildQueryStructNewQueryInputMode);
    m_queryMap.insert(6, &buildQueryStructStandbyMode);
    m_queryMap.insert(7, &buildQueryStructStandByTime);
    m_queryMap.insert(8, &buildQueryStructCurrentSelectedPreset);
    // Three modules share the numbering: 9 to 11 and 12 to 14 are STATUS with kind 1 and 0, 15 to
    // 17 DRIVERFAULTS, 18 to 20 VERSION. Type 11, for example, is m = 3 and gives "STATUS 3 1".
    for (int m = 1; m <= 3; ++m) {
        m_queryMap.insert(8 + m, [m] { return buildQueryStructArrayStatus(1, m); });
        m_queryMap.insert(11 + m, [m] { return buildQueryStructArrayStatus(0, m); });
        m_queryMap.insert(14 + m, [m] { return buildQueryStructDriverFaults(m); });
        m_queryMap.insert(17 + m, [m] { return buildQueryStructVersionNumber(m); });
        // Four sensors for each module fill 21 to 32: m = 2 and s = 3 give 20 + 4 + 3 = 27,
        // "TEMPERATURE 2 3".
        for (int s = 1; s <= 4; ++s)
            m_queryMap.insert(20 + 4 * (m - 1) + s, [m, s] { return buildQueryStructTemperatureOfAmplifier(m, s); });
        // Ten presets for each module, counted from 0, fill 35 to 64: m = 3 and p = 9 give 35 + 20
        // + 9 = 64, "GDATA 3 9". Types 33, 34 and 65 lie outside these blocks.
        for (int p = 0; p <= 9; ++p)
            m_queryMap.insert(35 + 10 * (m - 1) + p, [m, p] { return buildQueryStructPresetData(m, p); });
    }
    // The map has no TText to take data from, so 33 and 65 are stored with an empty argument;
    // buildQueryLine fills in the real one for a single send.
    m_queryMap.insert(33, [] { return buildQueryStructPresetDescription1(QString()); });
    m_queryMap.insert(34, &buildQueryStructReboot);
    m_queryMap.insert(65, [] { return buildQueryStructPresetDataWildcard(QString()); });
}

QString PVRA60Protocol::getQueryForRequestType(int requestType) const
{
    // The map holds functions, so the line is built anew at each lookup. A type without an entry
    // gives an empty string, which callers must tell apart from a query.
    const auto it = m_queryMap.constFind(requestType);
    return it == m_queryMap.constEnd() ? QString() : (*it)();
}

QString PVRA60Protocol::getQueryForReplyPrefixForRequestType(int requestType) const
{
    const QString query = getQueryForRequestType(requestType);
    return query.isEmpty() ? QString() : replyPrefixOf(query, isVersionType(requestType));
}

QString PVRA60Protocol::buildQueryLine(TText* text) const
{
    if (!text)
        return QString();
    const int type = text->getRequestType();
    QString data;
    text->getData(data);
    // These two types carry an argument of the TText: type 33 with the data "5" becomes "GDESC 1
    // 5".
    if (type == 33)
        return buildQueryStructPresetDescription1(data);
    if (type == 65)
        return buildQueryStructPresetDataWildcard(data);
    // Every other line depends on the type alone; the map holds it.
    return getQueryForRequestType(type);
}

// --- sending --------------------------------------------------------------------------------------------------

bool PVRA60Protocol::send(TTransform* transform)
{
    // True here means that there was nothing to ask: a null or non-Text transform, or a type
    // outside the range, is passed over without a write. The type name must be checked first, as
    // the static_cast below relies on it.
    if (!transform || transform->getTransformType() != QLatin1String("Text"))
        return true;
    auto* text = static_cast<TText*>(transform);
    const int type = text->getRequestType();
    if (type < 1 || type > RequestTypeCount)
        return true;
    if (!m_interface) {
        // Nothing would ever answer: the dashboard must learn that the device is unreachable.
        failLater({text});
        return false;
    }
    const QString query = buildQueryLine(text);
    return enqueueCommandForNetworking(replyPrefixOf(query, isVersionType(type)), text, query, QueryTimeoutMs);
}

bool PVRA60Protocol::enqueueCommandForNetworking(const QString& replyPrefix, TText* text, const QString& query,
                                                 int timeoutMs)
{
    if (!text)
        return false;
    // Set ahead of the queue check, so that a refused TText also knows the prefix of the query it
    // failed with.
    text->setReplyPrefix(replyPrefix);
    if (!canQueue()) {
        failLater({text});
        return false;
    }
    // The route must exist before the write, or a reply could arrive with no one registered for
    // it. The same prefix is the key in m_pending and the expected text given to the transport.
    addRoutingInfoForReplyPrefix(replyPrefix, text);
    const QByteArray bytes = query.toUtf8();
    const QByteArray expected = replyPrefix.toUtf8();
    return m_interface->writeData(bytes.constData(), uint(bytes.size()), WaitForResponse, expected.constData(),
                                  timeoutMs) != 0;
}

bool PVRA60Protocol::send(QList<TTransform*> transforms)
{
    if (transforms.isEmpty())
        return false;

    // The batch goes out as one message. Types 1 and 18 give the queries "ARRAY" and "VERSION 1"
    // and the expected prefixes "ARRAY" and "FW VERSION 1", each closed by a CR at which readData
    // splits them again.
    QString queries;
    QString expected;
    QList<TText*> texts;
    for (TTransform* transform : std::as_const(transforms)) {
        if (!transform || transform->getTransformType() != QLatin1String("Text"))
            continue;
        auto* text = static_cast<TText*>(transform);
        const int type = text->getRequestType();
        const QString prefix = getQueryForReplyPrefixForRequestType(type);
        text->setReplyPrefix(prefix);
        queries += getQueryForRequestType(type);
        expected += prefix + Cr;
        texts.append(text);
    }
    // Checked before any route is added: a refused batch leaves nothing in m_pending, and each of
    // its texts gets the timeout reply instead.
    if (!canQueue()) {
        failLater(texts);
        return false;
    }
    for (TText* text : std::as_const(texts))
        addRoutingInfoForReplyPrefix(text->getReplyPrefix(), text);

    const QByteArray bytes = queries.toUtf8();
    const QByteArray expectedBytes = expected.toUtf8();
    // The worker compares each reply line with its own prefix.
    return m_interface->writeData(bytes.constData(), uint(queries.size()), WaitForMultiResponse,
                                  expectedBytes.constData(), QueryTimeoutMs) != 0;
}

bool PVRA60Protocol::canQueue() const
{
    if (!m_interface)
        return false;
    // A closed UDP client drops every message: nothing would ever answer it.
    auto* udp = qobject_cast<IUDPClient*>(m_interface);
    // A transport of another kind counts as ready, because the open state is asked of UDP clients
    // alone.
    return !udp || udp->isOpen();
}

void PVRA60Protocol::failLater(const QList<TText*>& texts)
{
    // Queued, so that a caller that connects to the TText right after sending still sees the answer.
    QList<QPointer<TText>> guarded;
    // Guarded pointers, since a TText may be deleted before the timer fires; those are skipped
    // then. With this as the timer's context, the call is also dropped when the protocol itself is
    // destroyed.
    for (TText* text : texts)
        guarded.append(text);
    QTimer::singleShot(0, this, [this, guarded] {
        for (const QPointer<TText>& text : guarded) {
            if (!text)
                continue;
            // A fresh copy for each text, because processReply takes the reply by non-const
            // reference.
            QString reply = TimeoutReply;
            processReply(reply, text, networkErrorMarker());
        }
    });
}

void PVRA60Protocol::failPendingRequests()
{
    if (m_pending.isEmpty())
        return;
    QList<TText*> texts;
    for (const QSharedPointer<RoutingInfo>& info : std::as_const(m_pending)) {
        // A route whose TText has gone yields null here and is dropped with the rest.
        if (auto* text = qobject_cast<TText*>(info->getTransform()))
            texts.append(text);
    }
    // The routes go at once, while the answers follow from the event loop. A query registered in
    // between therefore keeps its own route, as failLater does not look into m_pending.
    m_pending.clear();
    failLater(texts);
}

void PVRA60Protocol::addRoutingInfoForReplyPrefix(const QString& prefix, TText* text)
{
    m_pending.insert(prefix, QSharedPointer<RoutingInfo>::create(text->getRequestType(), text, prefix));
}

QSharedPointer<RoutingInfo> PVRA60Protocol::getRoutingInfoForReplyPrefix(const QString& prefix)
{
    // The entry registered last answers; older ones with the same prefix are forgotten.
    const auto it = m_pending.constFind(prefix);
    if (it == m_pending.constEnd())
        return {};
    QSharedPointer<RoutingInfo> info = *it;
    // A route serves one reply: a second line with the same prefix finds nothing and ends in the
    // failure report.
    m_pending.remove(prefix);
    return info;
}

// --- receiving ------------------------------------------------------------------------------------------------

bool PVRA60Protocol::readData(const QByteArray& data, QString expected)
{
    QString reply = QString::fromUtf8(data);
    // Without this cut the split below would add an empty prefix after the last CR, and every
    // reply starts with an empty string.
    if (expected.endsWith(Cr)) {
        expected.chop(1);
        expected = expected.trimmed();
    }

    QString errorText;
    // A failed exchange has its marker in front of the first prefix. It has to be removed before
    // the split, or that prefix would match no key in m_pending.
    for (const QString& marker : {nackMarker(), unknownMarker(), networkErrorMarker()}) {
        if (expected.startsWith(marker)) {
            errorText = marker;
            expected.remove(0, marker.size());
            break;
        }
    }

    const QStringList prefixes = expected.split(Cr);
    if (errorText.isEmpty()) {
        // With a single prefix the reply is not compared with it here: it goes to whoever
        // registered that prefix, whatever its text.
        if (prefixes.size() == 1) {
            getTransformAndProcessReplyFor(reply, expected.trimmed(), QString());
            return true;
        }
        // In a batch the start of the reply decides whose it is. The loop does not stop at the
        // first hit, so a line is offered to each prefix it begins with.
        for (const QString& prefix : prefixes) {
            if (!reply.startsWith(prefix))
                continue;
            if (getTransformAndProcessReplyFor(reply, prefix.trimmed(), QString()))
                continue;
            // The prefix fitted but has no route: the request type is worked out from the reply
            // itself and its prefix from the map is tried.
            const int type = findRequestTypeForReply(reply);
            if (type > 0)
                getTransformAndProcessReplyFor(reply, getQueryForReplyPrefixForRequestType(type), QString());
            else
                qDebug() << "some thing went wrong!! ideally it should never happen";
        }
        return true;
    }

    // An unexpected line may still belong to another pending request, so its own start is tried
    // first. When that finds a route, the prefixes that were expected keep theirs and go on
    // waiting.
    if (errorText == unknownMarker()) {
        const int type = findRequestTypeForReply(reply);
        if (type > 0 && getTransformAndProcessReplyFor(reply, getQueryForReplyPrefixForRequestType(type), errorText))
            return true;
        if (type <= 0)
            qDebug() << "some thing went wrong!! ideally it should never happen";
    }
    // NACK, network error, or an unexpected line no request claims: every prefix gets it.
    for (const QString& prefix : prefixes)
        getTransformAndProcessReplyFor(reply, prefix.trimmed(), errorText);
    return true;
}

int PVRA60Protocol::findRequestTypeForReply(const QString& reply) const
{
    for (auto it = m_queryMap.constBegin(); it != m_queryMap.constEnd(); ++it) {
        if (reply.startsWith(getQueryForReplyPrefixForRequestType(it.key())))
            return it.key();
    }
    // Zero is free to mean "no match", since the types in the map start at 1.
    return 0;
}

bool PVRA60Protocol::getTransformAndProcessReplyFor(QString& reply, const QString& prefix, const QString& errorText)
{
    QSharedPointer<RoutingInfo> info = getRoutingInfoForReplyPrefix(prefix);
    // Version routes are stored with "FW " in front; this second try finds them when the prefix
    // comes without it.
    if (!info && prefix.startsWith(QLatin1String("VERSION")))
        info = getRoutingInfoForReplyPrefix(VersionReplyMarker + prefix);
    if (!info) {
        writeFailureReport(reply, prefix, errorText);
        return false;
    }
    // The route has already been taken out, so a vanished asker counts as handled and callers do
    // not search any further.
    auto* text = qobject_cast<TText*>(info->getTransform());
    if (!text) {
        qDebug() << "VRA60: reply for a request that was discarded meanwhile:" << reply;
        return true; // answered; the asker is gone
    }
    return processReply(reply, text, errorText);
}

bool PVRA60Protocol::processReply(QString& reply, TText* text, const QString& errorText)
{
    // The error text must be in place before the TText announces its reply.
    text->setErrorText(errorText.isEmpty() ? QString() : errorText);
    text->setReplyData(reply);
    return true;
}

// --- identity and link ----------------------------------------------------------------------------------------

QString PVRA60Protocol::getProtocolName() { return QStringLiteral("VRA60"); }

void PVRA60Protocol::setInterface(IInterface* transport)
{
    if (transport == m_interface)
        return;
    // Otherwise the old client, closing later, would fail the queries sent through the new one.
    QObject::disconnect(m_transportClosed);
    // The old transport's queries can no longer be answered.
    failPendingRequests();
    PProtocol::setInterface(transport);
    // A closed socket drops every message it had; their queries must not wait for answers forever.
    if (auto* udp = qobject_cast<IUDPClient*>(transport))
        m_transportClosed = connect(udp, &IUDPClient::closed, this, &PVRA60Protocol::failPendingRequests);
}

void PVRA60Protocol::setModel(MModel* model)
{
    // A null model is ignored, and PProtocol keeps what it had.
    if (model)
        PProtocol::setModel(model);
}

bool PVRA60Protocol::onOnlineStateChanged(bool online)
{
    // The link is opened or closed before the signal goes out, and the signal is sent even without
    // a transport.
    if (m_interface) {
        if (online)
            m_interface->open();
        else
            m_interface->close();
    }
    emit onlineStateChanged(online);
    return false;
}
