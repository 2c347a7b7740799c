#pragma once

#include "KvexRestModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;

// Keeps a snapshot of the output gains and mutes and the input mutes of one amplifier by reading two
// subtrees of its JSON interface every 5000 ms. A poll is skipped while the previous poll's requests are
// still in flight, so a silent amplifier does not pile requests up. An amplifier that stops answering is
// logged once, when it stops, not at every poll.
class KvexRestApiRepository : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 5000;
    /// Channel numbers above this are not amplifier channels; such ids are ignored.
    static constexpr int HighestChannel = 63;

    explicit KvexRestApiRepository(QObject* parent = nullptr);

    void setKvexIpAddress(const QString& address);
    QString getKvexIpAddress() const { return m_address; }
    /// Polls at once, then every 5000 ms; while the previous poll is still in flight, polls as soon as it ends.
    void startRestPoll();
    void stopRestPoll();
    bool isPollRunning() const { return m_pollTimer.isActive(); }
    /// Requests of this repository still waiting for their reply.
    int requestsInFlight() const { return m_inFlight; }
    const KvexRestModel& getModel() const { return m_model; }

    static QJsonDocument _createPollReadPayload(const QString& path);
    /// (log2(gain) + 10) / 10 x 100, truncated; 0 for a gain that is 0 or less or not finite.
    static int calculateSliderPositionFromGainRead(double gain);
    static int _extractChannelIndexFromOutputResult(const QString& id);
    static int _extractChannelIndexFromInputResult(const QString& id);
    /// Reads one reply body into the record (emits kvexRestPostSuccess when it reached the record update).
    void _parseApiResponse(const QByteArray& body);

signals:
    void kvexRestPostSuccess(const KvexRestModel& dataModel);
    void kvexRestReplyError(QString text, QNetworkReply::NetworkError code);

public slots:
    void onPollLoopTimeout();
    void onNetworkReplyFinished(QNetworkReply* reply);

private:
    void _postKvexRestRequest(const QJsonDocument& document);
    /// A request is no longer in flight.
    void requestEnded();
    /// One answer to a request of the poll: an error text, or a body to read; then a poll asked for while
    /// this one was in flight goes out.
    void finishRequest(QNetworkReply::NetworkError error, const QString& errorText, const QByteArray& body);
    void _parseCombinedOutputResponse(const QJsonArray& values);
    void storeOutputMute(int channel, bool muted);
    void storeOutputGain(int channel, double gain);
    void storeInputMute(int channel, bool muted);
    /// Logs a change of whether the amplifier answers (a failure once, not at every poll).
    void noteAnswered(bool answered, const QString& errorText);

    KvexRestModel m_model;
    QString m_address;
    QNetworkAccessManager* m_network = nullptr; // child, made by the first request
    QTimer m_pollTimer;
    int m_inFlight = 0;
    bool m_pollWhenAnswered = false; // a poll was asked for while the previous one was in flight
    enum class Reachability { Unknown, Answering, NotAnswering };
    Reachability m_reachability = Reachability::Unknown;
};
