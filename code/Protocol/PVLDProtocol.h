#pragma once

#include "IInterface.h"
#include "PProtocol.h"
#include "SMSubscriptionManager.h"

#include <QByteArray>
#include <QString>

// The processors' text protocol. Sending side (PVLDProtocol.cpp): turns the
// value of one panel control's transform into one CR-terminated command picked
// by the control's struct number (0 to 10), and a request for the control's
// value into a poll or a subscription. Receiving side (PVLDProtocolReplies.cpp):
// routes each reply line through the subscription manager to the transforms
// that wait for it and parses it by their struct.
//
// Texts are built as QStrings and written as their UTF-8 bytes through the
// chassis' transport; everything runs on the main thread.
class PVLDProtocol : public PProtocol
{
    Q_OBJECT

public:
    enum mode
    {
        Send = 0,   // build and write the set command
        Receive = 1 // build the query
    };

    /// Handed to a transform in place of a value when a reply begins with ACK (translated at use).
    static constexpr const char* MessageSyncError = QT_TR_NOOP("SYNC_ERROR");
    /// Reply time-out of every command but the struct-8 sets.
    static constexpr int ReplyTimeoutMs = 200;
    /// Reply time-out of struct-8 sets (actions such as dialling take longer to acknowledge).
    static constexpr int ActionReplyTimeoutMs = 1000;

    PVLDProtocol();
    ~PVLDProtocol() override;

    // --- PProtocol ----------------------------------------------------------------
    /// Writes the control's current value; false when offline, without attributes or refused.
    bool send(TTransform* transform) override;
    /// Asks for the control's value (a poll or a subscription).
    bool receive(TTransform* transform) override;
    using PProtocol::receive;
    using PProtocol::send;
    bool readData(const QByteArray& reply, QString tag) override;
    void checkForSubscriptionResponseTimeout(QString expected) override;
    QString getProtocolName() override;
    void setInterface(IInterface* transport) override;
    void setModel(MModel* model) override;
    void clearSubscriptions() override;
    bool isSubscriptionSupported() override { return m_subscriptionsSupported; }
    void getMeterStatus(TTransform* transform) override;

    // --- one sender per struct number (structNum is recorded in the routes) ---------
    bool sendStruct1(TTransform* transform, mode m, uint structNum);
    bool sendStruct2(TTransform* transform, mode m, uint structNum);
    bool sendStruct3(TTransform* transform, mode m, uint structNum);
    bool sendStruct4(TTransform* transform, mode m, uint structNum);
    bool sendStruct5(TTransform* transform, mode m, uint structNum);
    bool sendStruct6(TTransform* transform, mode m, uint structNum);
    bool sendStruct7(TTransform* transform, mode m, uint structNum);
    bool sendStruct8(TTransform* transform, mode m, uint structNum);
    bool sendStruct9(TTransform* transform, mode m, uint structNum);
    bool sendStruct10(TTransform* transform, mode m, uint structNum);

    // --- command texts (each complete, with its CR) -----------------------------------
    static QString buildSendStruct1(const QString& label, int i, const QString& value);
    static QString buildQueryStruct1(const QString& label, int i);
    static QString buildSendStruct2(const QString& label, int i, int j, const QString& value);
    static QString buildQueryStruct2(const QString& label, int i, int j);
    static QString buildSendStruct3(const QString& label, const QString& linkText, int j, const QString& value);
    static QString buildQueryStruct3(const QString& label, const QString& linkText, int j);
    static QString buildSendStruct4(int preset);
    static QString buildQueryStruct4();
    static QString buildSendStruct5(int i, const QString& value);
    static QString buildQueryStruct5(int i);
    static QString buildSendStruct6(int i, const QString& value);
    static QString buildQueryStruct6(int i);
    static QString buildSendStruct7(const QString& channelLabel, int j, const QString& value);
    static QString buildQueryStruct7(const QString& channelLabel, int j);
    static QString buildSendStruct8(const QString& label, int i, const QString& value);
    static QString buildQueryStruct8(const QString& label, int j);
    /// Meters have no set form; the same query.
    static QString buildSendStruct10(int slot);
    static QString buildQueryStruct10(int slot);

    /// Writes the query ("POLL"), the subscribe command ("SUB") or nothing (the subscription is in place).
    void sendQueryOrSubscription(const QString& kind, const QString& query, const QString& expected,
                                 const QString& subscribeCommand);

    // --- replies ------------------------------------------------------------------------
    /// One routed line for one entry: dispatched by the entry's struct index.
    bool processReply(const QByteArray& line, uint structIndex, TTransform* transform);
    bool moduleReply(const QByteArray& line, TTransform* transform, uint structIndex);
    bool paramReply(const QByteArray& line, TTransform* transform);
    bool groupReply(const QByteArray& line, TTransform* transform);
    bool passThroughReply(const QByteArray& line, TTransform* transform);
    bool meterReply(const QByteArray& line, TTransform* transform);
    bool isIndexCountCorrect(QString& text, TTransform* transform, uint structIndex);
    bool isLabelCorrect(QString& text, TTransform* transform, uint structIndex);
    void storeResponseIndexes(int count, QString& head, TTransform* transform);

    /// The routing table (tests and diagnostics).
    SMSubscriptionManager& getSubscriptionManager() { return m_subscriptions; }

public slots:
    /// The chassis went online or offline: a drop forgets every route and what the processor accepts.
    bool onOnlineStateChanged(bool online) override;

private:
    bool dispatch(TTransform* transform, mode m);
    /// Writes one command; refuses (warning, false) one that carries control characters.
    bool writeCommand(const QString& command, WaitType type, const QString& expected, int timeoutMs);
    /// The wait of set commands: none once the processor pushes values, else its ACK.
    WaitType setWaitType();
    /// Transform, record, node and transport are all there.
    bool hasContext(TTransform* transform) const;
    static QString valueOf(TTransform* transform);
    /// Writes a set command of structs 1, 2, 3, 7 and 8 with their wait.
    bool writeSet(const QString& command, int timeoutMs);
    /// Structs 5 (level groups) and 6 (name groups: names true).
    bool groupCommand(TTransform* transform, mode m, uint structNum, bool names);
    /// The query path of structs 1, 2, 3, 5, 6, 7 and 8.
    bool queryOrSubscribe(TTransform* transform, uint structNum, const QString& query, bool expectEquals,
                          bool alwaysPoll = false);
    void answerProbe(const QByteArray& line);

    SMSubscriptionManager m_subscriptions;
    bool m_subscriptionsSupported = false;
};
