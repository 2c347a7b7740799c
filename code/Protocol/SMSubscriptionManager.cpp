#include "SMSubscriptionManager.h"

#include "ITcpClient.h"
#include "TTransform.h"

#include <QDebug>
#include <QRegularExpression>

const QString SMSubscriptionManager::PollString = QStringLiteral("POLL");
const QString SMSubscriptionManager::SubscribePrefix = QStringLiteral("SUB");
const QString SMSubscriptionManager::UnsubscribePrefix = QStringLiteral("UNS");
const QString SMSubscriptionManager::SubcriptionActiveString;

namespace {

constexpr QChar Cr(0x0D);
constexpr int RoomCombiningStruct = 9;

// What the preset query's replies ("S {hex}") are routed by, and its subscription.
const QString PresetKey = QStringLiteral("S");
const QString PresetSubscriptionKey = QStringLiteral("SUB \"GS\"");

// Replies are split at every white-space character, keeping empty parts.
QStringList splitAtWhiteSpace(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    return text.split(whiteSpace);
}

} // namespace

// --- RoutingInfo --------------------------------------------------------------

RoutingInfo::RoutingInfo(QObject* parent) : QObject(parent) {}

RoutingInfo::RoutingInfo(int structIndex, TTransform* transform, const QString& queryMessage)
    : m_structIndex(structIndex), m_transform(transform), m_hadTransform(transform != nullptr),
      m_queryMessage(queryMessage)
{
}

// --- SMSubscriptionManager ------------------------------------------------------

SMSubscriptionManager::SMSubscriptionManager(QObject* parent) : QObject(parent) {}

SMSubscriptionManager::~SMSubscriptionManager()
{
    qDeleteAll(m_routes);
}

void SMSubscriptionManager::setInterface(IInterface* transport)
{
    ITcpClient* client = qobject_cast<ITcpClient*>(transport);
    if (m_tcpClient && m_tcpClient != client)
        disconnect(m_tcpClient, &ITcpClient::connectionActive, this, &SMSubscriptionManager::onConnectionActive);
    m_tcpClient = client;

    subscribe(QString::fromLatin1(ProbeReply), RoutingInfo::ProbeStructIndex, nullptr, QString());

    if (!client)
        return;
    if (client->isOnline())
        onConnectionActive();
    // The model attaches the transport again every time the user goes online;
    // one connection is enough, or each first connection would probe once per visit.
    connect(client, &ITcpClient::connectionActive, this, &SMSubscriptionManager::onConnectionActive,
            Qt::UniqueConnection);
}

QString SMSubscriptionManager::keyOf(const QString& address, uint structIndex)
{
    QString key = address;
    if (key.endsWith(Cr))
        key.chop(1);
    // A room-combining reply reads "GRC {id},[...]": its key keeps the comma.
    if (structIndex == RoomCombiningStruct)
        key += QLatin1Char(',');
    return key;
}

const QString& SMSubscriptionManager::subscribe(const QString& address, uint structIndex, TTransform* transform,
                                                QString query)
{
    const QString key = keyOf(address, structIndex);

    // The first route of an empty table brings the probe's route (and the
    // probe, while the processor's answer is not known).
    if (m_routes.isEmpty() && address != QLatin1String(ProbeReply)) {
        m_routes.insert(QString::fromLatin1(ProbeReply), new RoutingInfo(RoutingInfo::ProbeStructIndex, nullptr, QString()));
        onConnectionActive();
    }

    pruneOrphans(key);

    const QList<RoutingInfo*> entries = m_routes.values(key); // newest first
    const bool found = !entries.isEmpty();
    bool matched = false;
    bool newest = false;
    for (int i = 0; i < entries.size(); ++i) {
        const RoutingInfo* entry = entries.at(i);
        if (entry->getStructIndex() == int(structIndex) && entry->getTransform() == transform
            && entry->getQueryMessage() == query) {
            matched = true;
            newest = i == 0;
            break;
        }
    }
    if (!matched)
        m_routes.insert(key, new RoutingInfo(int(structIndex), transform, query));

    if (!m_subscriptionsSupported) {
        // Without subscriptions only the newest transform of a key polls; the
        // reply reaches every entry of the key.
        if (!found || newest)
            return PollString;
        return SubcriptionActiveString;
    }

    if (!found)
        return SubscribePrefix;
    // A subscribe command has no subscription of its own to look for.
    QString subscriptionKey;
    if (address == PresetKey)
        subscriptionKey = PresetSubscriptionKey;
    else if (!address.startsWith(SubscribePrefix))
        subscriptionKey = QStringLiteral("SUB \"") + key + QLatin1Char('"');
    const bool subscribed = !subscriptionKey.isEmpty() && m_routes.contains(subscriptionKey);
    if (!subscribed || !matched)
        return SubscribePrefix;
    return SubcriptionActiveString;
}

QList<RoutingInfo*> SMSubscriptionManager::checkSubscriptions(QString line)
{
    QString key;
    if (line.contains(QLatin1Char('='))) {
        // Module replies: the text before "=". A value that holds "=" itself
        // cannot be told from its key and is routed nowhere.
        const QStringList parts = line.split(QLatin1Char('='));
        if (parts.size() != 2)
            return {};
        key = parts.at(0);
    } else if (line.startsWith(QLatin1String("GRC "))) {
        key = line.left(line.indexOf(QLatin1Char(','))) + QLatin1Char(',');
    } else if (line.startsWith(QLatin1String("GL"))) {
        // Meter lists: "GL {slot} [...]". The slot is sent in upper-case hex;
        // a processor that echoes it in lower case still finds its route.
        const QStringList parts = splitAtWhiteSpace(line);
        if (parts.size() < 2)
            return {};
        key = parts.at(0) + QLatin1Char(' ') + parts.at(1);
        if (!m_routes.contains(key))
            key = key.toUpper();
    } else {
        // Group replies and confirmations ("GG 1f,3", `SUB "GS",yes`), else
        // preset replies and the probe's answer ("S 1a", "SUB yes").
        const QStringList parts = line.split(QLatin1Char(','));
        if (parts.size() == 2) {
            key = parts.at(0);
        } else if (parts.size() == 1) {
            const QStringList words = splitAtWhiteSpace(line);
            if (words.size() <= 1)
                return {};
            key = words.at(0);
        } else {
            return {};
        }
    }
    pruneOrphans(key);
    return m_routes.values(key);
}

void SMSubscriptionManager::clear(bool unsubscribe)
{
    while (!m_routes.isEmpty()) {
        const QString key = m_routes.firstKey();
        const QList<RoutingInfo*> entries = m_routes.values(key);

        if (m_tcpClient && unsubscribe) {
            QString query = entries.first()->getQueryMessage();
            if (query.isEmpty())
                query = key;
            if (query.startsWith(SubscribePrefix)) {
                // `SUB "{query}"` is cancelled by `UNS "{query}"`; the probe's
                // key and polled keys leave nothing to cancel.
                const QString rest = query.mid(5);
                if (!rest.isEmpty()) {
                    const QString command = UnsubscribePrefix + QStringLiteral(" \"") + rest;
                    const QByteArray bytes = (command + Cr).toUtf8();
                    const QByteArray expected = (command + QStringLiteral(",yes")).toUtf8();
                    m_tcpClient->writeData(bytes.constData(), uint(bytes.size()), WaitForResponse,
                                           expected.constData(), ReplyTimeoutMs);
                }
            }
        }

        m_routes.remove(key);
        qDeleteAll(entries);
    }
}

void SMSubscriptionManager::onConnectionActive()
{
    if (!m_tcpClient || m_tcpClient->isSubscriptionStateKnown())
        return;
    m_tcpClient->writeData(ProbeCommand, 4, WaitForResponse, ProbeReply, ReplyTimeoutMs);
}

void SMSubscriptionManager::onSelectedZoneChanged()
{
    clearAndUnsubscribe();
}

void SMSubscriptionManager::pruneOrphans(const QString& key)
{
    auto it = m_routes.find(key);
    while (it != m_routes.end() && it.key() == key) {
        if (it.value()->isOrphan()) {
            delete it.value();
            it = m_routes.erase(it);
        } else {
            ++it;
        }
    }
}
