#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// An amplifier of the JSON line on the loopback interface, for tests: one listener on 127.0.0.1 (ephemeral
// port unless given) serving both what the amplifier serves on its port 80:
// - HTTP POST of a JSON document on "/am", with Basic authorization checked against the credential setting
//   (store "com.QuorvanProfessional"/"VeltraneRemote", keys "kvexApiUser" and "kvexApiPassword", default
//   the factory credential). It answers the four status reads ("VLR-" client ids) and the two REST polls
//   ("j4-eygyr") from its tables; a wrong credential gets 401.
// - A plain WebSocket at "/socket.io": no socket.io handshake is expected from the client. After the upgrade
//   it streams "42[\"meters\",...]" every 100 ms and "42[\"slows\",...]" every 1000 ms.
// Faults can be switched on. It is bounded: it stops by itself after its lifetime (60 s unless set) and caps
// what it buffers and records.
class KvexAmpSimulator : public QObject
{
    Q_OBJECT

public:
    enum class HttpFault
    {
        None,
        Silent,            // accept and read, never answer
        NonJson,           // 200 with "<html>"
        JsonArray,         // 200 with "[]"
        EmptyBody,         // 200 with nothing
        ServerError,       // 500
        CloseMidResponse,  // half a response, then abort
        NoPrefix,          // client id without "VLR-"
        UnknownRequestId,  // client id "VLR-BackupStrategyMode"
        EmptyValues,       // "values": []
        PayloadString      // "payload": "oops"
    };

    /// One HTTP request as it arrived.
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray body;
        QJsonObject json;
        /// When it arrived, in milliseconds since the simulator was made.
        qint64 receivedMs = 0;
        QString clientId() const { return json.value(QStringLiteral("clientId")).toString(); }
        QJsonArray values() const;
    };

    explicit KvexAmpSimulator(QObject* parent = nullptr);
    ~KvexAmpSimulator() override;

    // --- listening -----------------------------------------------------------------------------------
    /// Listens on 127.0.0.1; port 0 picks a free port.
    bool listen(quint16 port = 0);
    quint16 port() const;
    /// Stops by itself this long after construction or the last call (default 60 s); 0 or less: never
    /// (the simulator programs, which run until they are stopped).
    void setLifetime(int ms);
    /// A loopback port that nothing listens on now (unusedLoopbackPort): an amplifier that is off, or not
    /// started yet; listen(port) later starts it there. 0 when none was found.
    static quint16 unusedPort();

    // --- HTTP ----------------------------------------------------------------------------------------
    /// The fault applies to the requests whose client id ends with onlyFor (all requests when empty).
    void setHttpFault(HttpFault fault, const QString& onlyFor = QString());
    /// Expects this credential instead of the one in the settings (to play an amplifier whose password
    /// differs from the one the application has).
    void setCredential(const QString& user, const QString& password);
    /// Expects the credential in the settings again (undoes setCredential).
    void useSettingsCredential() { m_ownCredential = false; }
    /// Each answer is sent this long after its request arrived.
    void setReplyDelay(int ms) { m_replyDelayMs = ms; }
    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    /// Requests answered or failed so far (not counting silent ones).
    int answeredCount() const { return m_answered; }

    // Status tables (what the status reads answer).
    /// Backup-strategy switches (enable, pilot tone, custom threshold) of a source.
    void setBackupStrategy(int source, bool enable, bool pilotTone, bool customThreshold);
    /// Input id of a priority slot of a source (-1: the value is left out of the reply).
    void setRoutingSource(int source, int slot, int inputId) { m_routing[source][slot] = inputId; }
    void setMatrixMute(int source, int output, bool muted) { m_matrixMute[source][output] = muted; }
    /// The four enables of an output: pilot-tone generator, pilot tone, load monitor, nominal impedance.
    void setOutputEnables(int output, bool generator, bool pilotTone, bool loadMonitor, bool nominalImpedance);
    // REST tables.
    void setOutputGain(int channel, double gain) { m_outputGain[channel] = gain; }
    void setOutputMute(int channel, bool muted) { m_outputMute[channel] = muted; }
    void setInputMute(int input, bool muted) { m_inputMute[input] = muted; }
    /// Extra values appended to the output-channels poll reply (e.g. an id with a huge channel number).
    void setExtraPollValues(const QJsonArray& values) { m_extraPollValues = values; }

    // --- WebSocket -----------------------------------------------------------------------------------
    /// Streams meters every 100 ms and slows every 1000 ms (on by default); each kind can be switched off.
    void setStreaming(bool on);
    void setStreamKinds(bool meters, bool slows);
    /// Sends the socket.io open and connect packets first (which the client must ignore); off by default.
    void setSendHandshake(bool on) { m_sendHandshake = on; }
    void setMeters(const QJsonObject& meters) { m_meters = meters; }
    void setSlows(const QJsonObject& slows) { m_slows = slows; }
    QJsonObject meters() const { return m_meters; }
    QJsonObject slows() const { return m_slows; }
    void sendMeters(const QJsonObject& meters);
    void sendSlows(const QJsonObject& slows);
    void sendRaw(const QString& text);
    /// Closes every WebSocket with the code (1001 going away by default); abort drops them without a close.
    void disconnectClients(int closeCode = 1001, bool abort = false);
    /// Closes every WebSocket (1001 going away) this often, as an amplifier that keeps rebooting would; 0 stops.
    void setDropInterval(int ms);
    /// Streams closed by the drop interval so far.
    int dropCount() const { return m_drops; }
    int webSocketCount() const;
    /// WebSocket upgrades accepted since start (also those on a wrong path, closed at once).
    int connectionCount() const { return m_wsConnections; }
    /// WebSockets on "/socket.io" that have ended since start, whichever side closed or dropped them.
    int closedCount() const { return m_wsClosed; }
    /// Paths the WebSocket clients asked for.
    QStringList webSocketPaths() const { return m_wsPaths; }

    /// Default readings: four sources and outputs with plausible values and, on purpose, faults for the
    /// dashboard's alarm rows (mains undervoltage, a fan fault, a channel's thermal limiter, a protected
    /// channel, a pilot-tone voltage alarm, clipping and limiting).
    static QJsonObject defaultMeters();
    static QJsonObject defaultSlows();
    /// Readings of an amplifier with nothing wrong: the same values without any fault, warning, clip or limit.
    static QJsonObject healthyMeters();
    static QJsonObject healthySlows();
    static QString frame(const QString& event, const QString& kind, const QJsonObject& readings);

signals:
    /// A request arrived; authorized tells whether its credential matched (the header itself is not given out).
    void requestReceived(const QString& clientId, bool authorized);
    void webSocketOpened(const QString& path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handleHttp(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);
    void answer(QTcpSocket* socket, const Request& request);
    QByteArray replyBody(const Request& request, int* status) const;
    QJsonObject statusReply(const QString& clientId, const QJsonArray& asked) const;
    QJsonObject pollReply(const QString& path) const;
    void onWebSocket();
    void onStreamMeters();
    void onStreamSlows();
    void sendToAll(const QString& text);
    QByteArray expectedAuthorization() const;

    QTcpServer* m_server = nullptr;
    QWebSocketServer* m_wsServer = nullptr;
    QList<QPointer<QWebSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QTimer m_lifetime;
    QTimer m_metersTimer;
    QTimer m_slowsTimer;
    QTimer m_dropTimer;
    int m_drops = 0;
    bool m_streaming = true;
    bool m_streamMeters = true;
    bool m_streamSlows = true;
    bool m_sendHandshake = false;
    int m_wsConnections = 0;
    int m_wsClosed = 0;
    QStringList m_wsPaths;
    QElapsedTimer m_clock; // since construction: when each request arrived

    HttpFault m_fault = HttpFault::None;
    QString m_faultOnlyFor;
    int m_replyDelayMs = 0;
    QList<Request> m_requests;
    QString m_user;
    QString m_password;
    bool m_ownCredential = false;
    int m_answered = 0;

    bool m_backup[4][3] = {};
    int m_routing[4][4] = {};
    bool m_matrixMute[4][4] = {};
    bool m_outputEnables[4][4] = {};
    QHash<int, double> m_outputGain;
    QHash<int, bool> m_outputMute;
    QHash<int, bool> m_inputMute;
    QJsonArray m_extraPollValues;
    QJsonObject m_meters;
    QJsonObject m_slows;
};
