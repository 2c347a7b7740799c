#pragma once

#include "PProtocol.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QSharedPointer>
#include <QString>

#include <functional>

class RoutingInfo;
class TText;

// The query protocol of a VRA60 loudspeaker array, over the UDP client. A
// caller hands it TTexts carrying a request type (1 to 65); each becomes one
// CR-terminated ASCII query, is remembered under the reply prefix the answer
// will begin with, and its answer line (or NACK, or time-out) is written back
// into the TText, which then emits replyValueReady(). Values are not
// interpreted here: the dashboard reads the reply lines.
//
// Two paths: a single query per datagram (send(TTransform*)) and a batch of
// queries in one datagram (send(QList<TTransform*>)).
//
// Pending requests hold guarded pointers: the dashboard may discard a TText
// while its query is still out, and a late answer is then dropped.
//
// Every query gets an answer: one that cannot be queued (no transport, or a
// closed socket), and every one still out when the transport closes or is
// replaced, is answered "Timeout occoured" with the network-error marker,
// always from the event loop, never inside the call that sent or closed.
class PVRA60Protocol : public PProtocol
{
    Q_OBJECT

public:
    PVRA60Protocol();
    ~PVRA60Protocol() override;

    // --- PProtocol ------------------------------------------------------------------------------------------
    /// The single path: one TText of type "Text", by its request type; anything else sends nothing (true).
    bool send(TTransform* transform) override;
    /// The batch path: the queries of every TText in one datagram, answered line by line.
    bool send(QList<TTransform*> transforms) override;
    /// One reply line from the UDP worker; tag = expected prefix(es), possibly after a marker.
    bool readData(const QByteArray& reply, QString tag) override;
    QString getProtocolName() override;
    void setInterface(IInterface* transport) override;
    /// Stores the model only when it is not null.
    void setModel(MModel* model) override;

    // --- queries --------------------------------------------------------------------------------------------
    /// The query line of a request type (with its CR), empty for an unknown type.
    QString getQueryForRequestType(int requestType) const;
    /// The reply prefix of a request type's query ("FW " before VERSION), from the query map.
    QString getQueryForReplyPrefixForRequestType(int requestType) const;
    /// The query line the single path builds for a TText (types 33 and 65 carry the TText's text).
    QString buildQueryLine(TText* text) const;

    static QString buildQueryStructArrayCount();
    static QString buildQueryStructAudioLevel();
    static QString buildQueryStructOldQueryInputMode();
    static QString buildQueryStructBkupStgMode();
    static QString buildQueryStructNewQueryInputMode();
    static QString buildQueryStructStandbyMode();
    static QString buildQueryStructStandByTime();
    static QString buildQueryStructCurrentSelectedPreset();
    static QString buildQueryStructArrayStatus(int kind, int module);
    static QString buildQueryStructDriverFaults(int module);
    static QString buildQueryStructVersionNumber(int module);
    static QString buildQueryStructTemperatureOfAmplifier(int module, int sensor);
    static QString buildQueryStructPresetDescription1(const QString& preset);
    static QString buildQueryStructReboot();
    static QString buildQueryStructPresetData(int module, int preset);
    static QString buildQueryStructPresetDataWildcard(const QString& modulePreset);

    /// A query sent now can reach the array: there is a transport and, for the UDP client, an open socket.
    bool canQueue() const;
    /// Number of queries sent and not yet answered (each prefix counted once per entry).
    int pendingRequestCount() const { return m_pending.size(); }

    static constexpr int QueryTimeoutMs = 200;
    static constexpr int RequestTypeCount = 65;

public slots:
    /// Opens the UDP transport when online, closes it otherwise; emits onlineStateChanged.
    bool onOnlineStateChanged(bool online) override;

private:
    void initializeQueryMap();
    bool enqueueCommandForNetworking(const QString& replyPrefix, TText* text, const QString& query, int timeoutMs);
    void failLater(const QList<TText*>& texts);
    /// Answers every pending query as unsendable (see failLater) and forgets them.
    void failPendingRequests();
    void addRoutingInfoForReplyPrefix(const QString& prefix, TText* text);
    QSharedPointer<RoutingInfo> getRoutingInfoForReplyPrefix(const QString& prefix);
    bool getTransformAndProcessReplyFor(QString& reply, const QString& prefix, const QString& errorText);
    bool processReply(QString& reply, TText* text, const QString& errorText);
    int findRequestTypeForReply(const QString& reply) const;

    QMap<int, std::function<QString()>> m_queryMap;
    QMultiMap<QString, QSharedPointer<RoutingInfo>> m_pending;
    QMetaObject::Connection m_transportClosed; // the UDP transport's closed() to failPendingRequests
};
