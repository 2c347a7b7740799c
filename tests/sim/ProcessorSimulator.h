#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A processor on the loopback interface, for tests: a TCP server on
// 127.0.0.1 and an ephemeral port that speaks the processor's text protocol.
//
// Commands are cut at CR and recorded as they came. Sets are acknowledged
// with ACK (0x06), anything it does not know with NAK (0x15); queries are
// answered from a value table that sets change, so a set is seen by the next
// query; "SUB" probes are answered yes or no; after `SUB "{query}"` the
// current value is pushed at once and again on every change. Faults can be
// switched on to test the client's error handling.
//
// Value table keys (what setValue/value take):
//   module parameters  the text after SA/GA/MA and one optional blank, up to "=":  "Gain 1">1
//   parameter set      S            (value: the preset number in lower-case hex, "1a")
//   groups             GG {i} / GN {i}  with {i} as the client writes it
//   meters             GL {slot}    (value: the bracketed list, "[1,2,3,4]")
//   room combining     GRC {group}  (value: the text after the comma, "[1,2][3,4]")
//                      SRC joins ("SRC g,a,b,J"), splits ("SRC g,a,b,S") and states ("SRC g,[1,2][3,4]")
//                      change that value; a malformed one is refused with NAK
//   telephone calls    "{label}">0>1 (call state, "IDLE") and "{label}">0>2 (caller id); the
//                      actions MA "{label}">{action}[=argument] are acknowledged and can move
//                      the call state by a script (setCallScript)
//
// It is bounded: it stops by itself after its lifetime (60 s unless set),
// and caps what it buffers and records.
class ProcessorSimulator : public QObject
{
    Q_OBJECT

public:
    enum class Fault
    {
        None,
        Silent,             // accept and record, never answer
        SplitReply,         // each answer in two writes, splitDelay apart
        DisconnectMidReply, // half an answer, then an orderly close
        AbortMidReply,      // half an answer, then a reset
        Garbage,            // garbage bytes instead of each answer
        NakAll              // NAK to everything
    };

    enum class ProbeAnswer
    {
        Yes,   // "SUB,yes": subscriptions accepted
        No,    // "SUB,no"
        Nak,   // NAK
        Silent // no answer
    };

    explicit ProcessorSimulator(QObject* parent = nullptr);
    ~ProcessorSimulator() override;

    // --- listening ----------------------------------------------------------
    /// Listens on 127.0.0.1; port 0 picks a free port. Remembered for resume().
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    bool isListening() const;
    /// Stops listening (connections to the port are refused) and drops every client.
    void refuse();
    /// Listens again on the same port.
    bool resume();
    /// Closes every client connection (abort: with a reset instead of an orderly close).
    void dropClients(bool abort = false);
    int clientCount() const;
    /// Connections accepted since start.
    int connectionCount() const { return m_connectionCount; }
    /// Stops by itself this long after construction or the last call (default 60 s); 0 or less: never
    /// (the simulator programs, which run until they are stopped).
    void setLifetime(int ms);

    // --- what arrived -------------------------------------------------------
    /// Every command as received, with its CR.
    QList<QByteArray> received() const { return m_received; }
    /// Everything received, as it came.
    QByteArray receivedBytes() const { return m_receivedBytes; }
    /// Number of commands received that equal line (with its CR).
    int count(const QByteArray& line) const { return int(m_received.count(line)); }
    void clearReceived();

    // --- the processor's values -----------------------------------------------
    /// Changes a value as the processor's own front panel would: subscribers get it pushed.
    void setValue(const QString& key, const QString& value);
    QString value(const QString& key) const;
    bool hasValue(const QString& key) const { return m_values.contains(key); }
    /// Queries of the subscriptions that are active (e.g. "GA\"Gain 1\">1", "GS").
    QStringList subscriptions() const;

    // --- how it answers ---------------------------------------------------------
    void setFault(Fault fault) { m_fault = fault; }
    Fault fault() const { return m_fault; }
    /// Every answer (and push) is written this long after its command.
    void setReplyDelay(int ms) { m_replyDelay = ms; }
    /// Time between the two halves of a split answer.
    void setSplitDelay(int ms) { m_splitDelay = ms; }
    void setProbeAnswer(ProbeAnswer answer) { m_probeAnswer = answer; }
    /// Query answers begin with an ACK byte.
    void setAckPrefix(bool on) { m_ackPrefix = on; }
    /// What follows a bare ACK or NAK (default CR; empty for the single byte).
    void setAckTerminator(const QByteArray& terminator) { m_ackTerminator = terminator; }
    /// What the Garbage fault writes.
    void setGarbage(const QByteArray& bytes) { m_garbage = bytes; }
    /// A scripted answer: called with each command (without CR); a value is
    /// written instead of the default answer (empty: no answer), nullopt keeps the default.
    using Responder = std::function<std::optional<QByteArray>(const QByteArray& command)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    /// Writes bytes to every client now, outside any answer (faults and delays apply).
    void send(const QByteArray& bytes);
    /// A telephone interface's script: after the action MA "{label}">{action}, the call-state
    /// query GA"{label}">0>1 answers state (e.g. 2 dial -> "ACTIVE", 3 end -> "IDLE").
    void setCallScript(const QString& label, int action, const QString& state);

    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;

signals:
    void commandReceived(const QByteArray& command);
    void clientConnected();
    void clientDisconnected();

private:
    struct Client
    {
        QByteArray input;
        QSet<QString> subscriptions; // the queries, as between the quotes of SUB "..."
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handleCommand(QTcpSocket* socket, const QByteArray& command);
    QByteArray answer(QTcpSocket* socket, const QByteArray& command);
    QByteArray queryAnswer(const QByteArray& query, bool* known = nullptr) const;
    QByteArray ackBytes() const;
    QByteArray nakBytes() const;
    void reply(QTcpSocket* socket, const QByteArray& bytes);
    void write(QPointer<QTcpSocket> socket, const QByteArray& bytes);
    void changeValue(const QString& key, const QString& value);
    void push(const QString& key);
    void stopAll();

    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    QHash<QTcpSocket*, Client> m_clients;
    int m_connectionCount = 0;
    QTimer m_lifetime;

    QList<QByteArray> m_received;
    QByteArray m_receivedBytes;
    QMap<QString, QString> m_values;

    Fault m_fault = Fault::None;
    ProbeAnswer m_probeAnswer = ProbeAnswer::No;
    int m_replyDelay = 0;
    int m_splitDelay = 20;
    bool m_ackPrefix = false;
    QByteArray m_ackTerminator = "\r";
    QByteArray m_garbage = QByteArray("\x01\xff\xfe#?!\x7f\x80junk\r");
    Responder m_responder;
    QHash<QString, QString> m_callScript; // "{label}">{action} -> call state
};
