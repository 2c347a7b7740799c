#pragma once

#include "TTransform.h"

#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class IInterface;
class ITcpClient;

// One pending query or subscription: which control waits for replies of a key
// and how its struct reads them. The loudspeaker protocol keeps its pending
// requests in the same class (there the struct index is a request type and the
// query message a reply prefix).
class RoutingInfo : public QObject
{
    Q_OBJECT

public:
    /// An empty entry, for the meta-type system.
    explicit RoutingInfo(QObject* parent = nullptr);
    RoutingInfo(int structIndex, TTransform* transform, const QString& queryMessage);

    /// The control's struct number, or ProbeStructIndex for the subscription probe.
    int getStructIndex() const { return m_structIndex; }
    /// The control's transform; null for the probe and once the transform is gone.
    TTransform* getTransform() const { return m_transform.data(); }
    /// Empty, except the preset query of struct 4 ("GS " and CR).
    QString getQueryMessage() const { return m_queryMessage; }
    /// The entry was made for a transform that has since been destroyed.
    bool isOrphan() const { return m_hadTransform && !m_transform; }

    /// Struct index of the subscription probe's entry.
    static constexpr int ProbeStructIndex = 999;

private:
    int m_structIndex = 0;
    // A control (and its transform) may be destroyed while its query is still
    // answered: the entry must not keep a dangling pointer.
    QPointer<TTransform> m_transform; // not owned
    bool m_hadTransform = false;
    QString m_queryMessage;
};

// The routing table of one processor connection: which transforms wait for the
// replies that begin with a given key, and which subscriptions are active on
// the processor. It decides for each query whether to poll it, subscribe it or
// leave it alone because a subscription already delivers it, finds the entries
// of each reply line, sends the probe that tells whether the processor accepts
// subscriptions, and cancels the active subscriptions when asked.
//
// Held by value inside each processor protocol; main thread only.
class SMSubscriptionManager : public QObject
{
    Q_OBJECT

public:
    // The answers of subscribe(); returned by reference.
    static const QString PollString;              // "POLL": write the query
    static const QString SubscribePrefix;         // "SUB": write the subscribe command
    static const QString UnsubscribePrefix;       // "UNS"
    static const QString SubcriptionActiveString; // "": a subscription already delivers the value

    explicit SMSubscriptionManager(QObject* parent = nullptr);
    ~SMSubscriptionManager() override;

    // --- wiring -------------------------------------------------------------
    /// Attaches the protocol's transport: registers the probe route, probes at
    /// once when the link is up, and probes again whenever the link first comes up.
    void setInterface(IInterface* transport);

    // --- routes ---------------------------------------------------------------
    /// Registers the route of a query (or subscribe command) and answers what to send.
    const QString& subscribe(const QString& address, uint structIndex, TTransform* transform, QString query);
    /// The entries a reply line is for, newest first (the entries stay owned here).
    QList<RoutingInfo*> checkSubscriptions(QString line);
    /// The routing key of a query text or subscribe command.
    static QString keyOf(const QString& address, uint structIndex);
    /// Keys of the table, in order (diagnostics).
    QStringList getKeys() const { return m_routes.uniqueKeys(); }
    bool isEmpty() const { return m_routes.isEmpty(); }

    // --- clearing ---------------------------------------------------------------
    /// Drops every route; with unsubscribe, first cancels each active subscription on the processor.
    void clear(bool unsubscribe);
    void clearInternal() { clear(false); }
    void clearAndUnsubscribe() { clear(true); }

    // --- subscription support ---------------------------------------------------
    void supportsSubscription(bool supported) { m_subscriptionsSupported = supported; }
    bool isSubscriptionSupported() const { return m_subscriptionsSupported; }

    /// The probe: "SUB" and CR, answered by a line that begins "SUB".
    static constexpr const char* ProbeCommand = "SUB\r";
    static constexpr const char* ProbeReply = "SUB";
    static constexpr int ReplyTimeoutMs = 200;

public slots:
    /// Sends the probe while the transport does not know whether subscriptions are accepted.
    void onConnectionActive();
    /// Cancels every subscription and drops every route.
    void onSelectedZoneChanged();

private:
    /// Drops the entries of key whose transforms have been destroyed.
    void pruneOrphans(const QString& key);

    // Several entries may share a key; the newest of a key comes first.
    QMultiMap<QString, RoutingInfo*> m_routes; // entries owned
    QPointer<ITcpClient> m_tcpClient;          // not owned; none for other transports
    bool m_subscriptionsSupported = false;
};
