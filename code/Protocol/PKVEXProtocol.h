#pragma once

#include "KvexDetailedModel.h"
#include "PProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

class IRestAPIClient;
class IWebSocketClient;
class TText;

// The dashboard protocol of one amplifier of the JSON line. A status request (a TText of request type 1)
// runs a chain of four READ requests over HTTP, each sent once the previous reply has been read into the
// status record, and then merges the latest telemetry of the amplifier's WebSocket (a "meters" and a "slows"
// frame) into the record. Every accepted request ends exactly once: its TText gets an error text ("" for
// success) and emits replyValueReady(); the record is then read with getLastUpdatedModel().
//
// The wait for telemetry is asynchronous (timers owned by the protocol), so other amplifiers, the dashboard
// and the user are never held up, and a protocol deleted meanwhile is never called back.
class PKVEXProtocol : public PProtocol
{
    Q_OBJECT

public:
    enum APIType { ApiRead = 1 };
    /// Request type of a status request.
    static constexpr int StatusRequest = 1;
    /// Telemetry merge: how often the frames are checked and how long they are waited for.
    static constexpr int MergeCheckIntervalMs = 100;
    static constexpr int MergeLimitMs = 5000;

    // Error texts given to the request's TText.
    static const QString ErrorDecodingJson;
    static const QString ErrorParsingResponse;
    static const QString ErrorClientIdUnknown;
    static const QString ErrorWaitingForMeters;

    PKVEXProtocol();
    ~PKVEXProtocol() override;

    // --- PProtocol ---------------------------------------------------------------------------------
    /// Restarts a stopped WebSocket, then takes a TText of request type 1 and starts the status chain.
    bool send(TTransform* transform) override;
    using PProtocol::send;
    /// "KVEXProtocol".
    QString getProtocolName() override;
    /// The protocol keeps no transport and no model.
    void setInterface(IInterface* transport) override;
    void setModel(MModel* model) override;

    // --- wiring --------------------------------------------------------------------------------------
    void setAddress(const QString& address) { m_address = address; }
    QString getAddress() const { return m_address; }
    /// Takes the chassis' WebSocket (not owned): its frames first reach this protocol.
    void connectWithWebsocketInstance(IWebSocketClient* client);
    /// A copy of the status record.
    KvexDetailedModel getLastUpdatedModel() const { return m_model; }
    /// Whether a status request is running (chain or merge).
    bool isRequestPending() const { return !m_pending.isNull(); }
    /// HTTP requests of status chains still waiting for their outcome (also those of an ended request).
    int requestsInFlight() const;

    // --- requests (built from the amplifier-line constants) ------------------------------------------
    static QJsonDocument createJsonReadRequest(const QJsonArray& values, APIType type, const QString& requestId);
    QJsonArray buildRequestForBackupStrategyModeForSource() const;
    QJsonArray buildRequestForInputPriorityDefinationsForSource() const;
    QJsonArray buildRequestForMatrixDefinations() const;
    QJsonArray buildRequestForPilotToneFaultActiveStatus() const;

    // --- replies into the record ---------------------------------------------------------------------
    /// Reads a reply into the record by request id; false only when the reply has no usable values list.
    bool parseApiResponse(const QJsonDocument& reply, const QString& requestId);
    static QJsonArray stripAPIResponseAndGetValues(const QJsonDocument& reply);
    static bool findBoolValueById(const QJsonArray& values, const QString& id);
    static int findIntValueById(const QJsonArray& values, const QString& id);
    static SignalSourceObject createAndSetBackupStrategyForSignalSource(bool enable, bool pilotTone,
                                                                        bool customThreshold);
    static PriorityObject createAndGetPriorityObjectForID(int id);
    static bool isObjectContainsMember(const QJsonObject& object, const QString& key);
    static bool isObjectContainsValidObject(const QJsonObject& object, const QString& key);
    static bool isObjectContainsValidList(const QJsonObject& object, const QString& key);

    // --- telemetry -------------------------------------------------------------------------------------
    /// One text frame of the WebSocket.
    void onReceiveWebsocketDataSuccess(const QString& message);
    /// The JSON text of a "42[" event frame (from the "["), else "".
    static QString extractJsonFromWebsocketMessage(const QString& message);
    void processWebsocketMessageForMeters(const QJsonObject& meters);
    void processWebsocketMessageForSlows(const QJsonObject& slows);
    bool hasMeters() const { return m_metersReceived; }
    bool hasSlows() const { return m_slowsReceived; }
    static double _rmsToDbfs(double rms);
    static double _normalizeDbfs(double dbfs);
    static double _rmsToNormalizedValue(double rms);

signals:
    /// The WebSocket disconnected; the stored telemetry was dropped.
    void websocketDisconnect();

public slots:
    void onWebsocketDisconnect();

private:
    using Request = QSharedPointer<TText>;

    bool sendRequestForBackupStrategyModeForSource(const Request& request);
    bool sendRequestForInputPriorityDefinationsForSource(const Request& request);
    bool sendRequestForForMatrixDefinations(const Request& request);
    bool sendRequestForPilotToneFaultActiveStatus(const Request& request);
    void enqueueCommandForNetworking(const QJsonDocument& document, const Request& request);
    void onApiReply(quint64 serial, const QJsonDocument& reply);
    void onApiFailure(quint64 serial, const QString& text);
    /// After the fourth reply: waits for a meters and a slows frame, then merges them.
    void addWebsocketDataForCurrentDeviceStatusModel();
    void onMergeCheck();
    void onMergeLimit();
    /// Ends the pending request once (success when the error text is empty).
    void endPendingRequest(const QString& errorText);
    void processFinalReplyForDeviceStatusDashboard(const Request& request, bool success, const QString& errorText);

    QString m_address;
    QPointer<IWebSocketClient> m_webSocket; // the chassis'; not owned
    KvexDetailedModel m_model;
    IRestAPIClient* m_restClient = nullptr; // owned

    // The one status request in progress; the serial tells its replies from those of an ended one.
    Request m_pending;
    quint64 m_serial = 0;
    QTimer m_mergeCheckTimer;
    QTimer m_mergeLimitTimer;

    bool m_noTelemetry = true;
    bool m_metersReceived = false;
    bool m_slowsReceived = false;
    QJsonObject m_latestMeters;
    QJsonObject m_latestSlows;
};
