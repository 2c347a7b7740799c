#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QUdpSocket;

// A VRA60 loudspeaker array on the loopback interface, for tests and the
// dashboard picture: a UDP socket on 127.0.0.1 (or another 127.x address)
// that answers the array's query lines. Every datagram is recorded as it
// came; every query line of it gets one answer line "[ACK ]<prefix> <value>",
// and all answers go back in one datagram, lines ended by CR, to the sender
// from the same socket.
//
// The device state is plain public fields; faults are switched on per
// keyword (the query's first word) or for every query. It stops answering by
// itself after its lifetime (60 s unless set) and caps what it records.
class Vra60Simulator : public QObject
{
    Q_OBJECT

public:
    enum class Fault
    {
        None,
        Silent,      // record, never answer
        Nack,        // "NACK <prefix>" instead of the answer
        NackBusy,    // "NACK BUSY" for the next faultCount datagrams, then answers
        Garbage,     // a line that begins with no prefix the client expects
        OtherSender  // the right answer, but sent from another loopback address (127.0.0.2)
    };

    explicit Vra60Simulator(QObject* parent = nullptr);
    ~Vra60Simulator() override;

    /// Binds to address (127.0.0.1 unless given) and port (0: a free one).
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QHostAddress address() const { return m_address; }
    /// Stops answering this long after construction or the last call (default 60 s); 0 or less: never
    /// (the simulator programs, which run until they are stopped).
    void setLifetime(int ms);

    /// A fault for queries whose first word is keyword (empty: every query).
    void setFault(Fault fault, const QString& keyword = QString(), int count = 1 << 30);
    void clearFaults() { m_faults.clear(); }

    // --- device state -----------------------------------------------------------------------------------
    /// The text after "ARRAY " (empty: the answer is "ARRAY" alone).
    QString moduleCount = QStringLiteral("3");
    QString firmware = QStringLiteral("1.56");
    /// Per module 1..3 (index 0..2).
    QStringList faultCode{"0", "0", "0"};
    QStringList warningCode{"0", "0", "0"};
    QStringList driverFaults{"0x00000000", "0x00000000", "0x00000000"};
    QList<QStringList> temperatures{{"45", "44", "43", "42"}, {"45", "41", "40", "39"}, {"45", "38", "37", "36"}};
    QString audioLevel = QStringLiteral("1");
    QString inputMode = QStringLiteral("Analog");
    QString backupStrategy = QStringLiteral("FORCE");
    QString standby = QStringLiteral("0");
    QString standbyTime = QStringLiteral("0");
    QString preset = QStringLiteral("5");
    QString presetDescription = QStringLiteral("Lecture");
    /// GDATA answer per module number ("1".."3"); missing: a valid "MDN<m>:MDC<count>:".
    QHash<QString, QString> presetData;
    /// Put "ACK " before every answer line.
    bool ackMarker = true;
    /// Answers given verbatim, one per datagram received, before the device state answers again.
    QList<QByteArray> scriptedReplies;

    // --- what it saw ------------------------------------------------------------------------------------
    /// Every datagram received, exactly.
    QList<QByteArray> datagrams;
    /// Every query line received (without CR).
    QStringList queries() const;
    int count(const QString& query) const { return queries().count(query); }

    static constexpr int MaxRecorded = 10000;

signals:
    /// A datagram arrived; emitted once it is recorded and before it is answered, so a test can act at the
    /// moment a query is out (and, with the Silent fault, still unanswered).
    void datagramReceived(const QByteArray& datagram);

private:
    void onReadyRead();
    QString answer(const QString& query) const;

    QUdpSocket* m_socket = nullptr;
    QUdpSocket* m_otherSocket = nullptr; // replies of the OtherSender fault
    QHostAddress m_address;
    QTimer m_lifetime;
    bool m_expired = false;
    struct FaultRule
    {
        Fault fault;
        QString keyword;
        int remaining;
    };
    QList<FaultRule> m_faults;
};
