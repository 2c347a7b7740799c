#pragma once

#include <QJsonDocument>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Posts one JSON document to an amplifier of the JSON line and hands back the JSON object it answers, or an
// error text. Every call is an independent request with exactly one outcome, delivered later on the main
// thread: the success callback with the answered object, or the failure callback with
// "IDS_NETWORK_ERROR" + the network's error text (refused, HTTP error status, time-out, bad address) or with
// "IDS_JSON_PARSING_ERROR_RECEIVED" when the answer is not a JSON object.
class IRestAPIClient : public QObject
{
    Q_OBJECT

public:
    using SuccessCallback = std::function<void(QJsonDocument)>;
    using ErrorCallback = std::function<void(QString)>;

    explicit IRestAPIClient(QObject* parent = nullptr);

    /// Posts the body (indented JSON) to the amplifier at host and returns at once.
    void postJson(const QString& host, const QJsonDocument& body, SuccessCallback onSuccess, ErrorCallback onError);
    /// Posts whose outcome has not been delivered yet.
    int pendingRequestCount() const { return m_pending; }

    // --- test seam -----------------------------------------------------------------------------------
    /// Answers a request with a reply body, read as an amplifier's answer is read.
    using ReplyBody = std::function<void(const QByteArray& body)>;
    /// While set, no request of the amplifier line reaches the network: every post, this client's and the
    /// live-value poll's alike, is handed to the hook with the function that answers it (fuzzing and tests
    /// feed reply bodies without a socket, and see every request made). An empty hook restores the network.
    using PostHook = std::function<void(const QString& host, const QJsonDocument& body, ReplyBody answer)>;
    static void setPostHook(PostHook hook);
    /// Hands a post to host to the hook in place of the network. firstAnswer runs at the hook's first answer
    /// only (a hook may answer more than once), then every answer goes to answer; neither runs once owner is
    /// gone. False, with nothing done, when the post goes to the network (no hook is set) or nowhere (the host
    /// is not plain).
    static bool postThroughHook(const QString& host, const QJsonDocument& body, QObject* owner,
                                std::function<void()> firstAnswer, ReplyBody answer);

signals:
    void apiCallSuccess(QJsonDocument jsonResponse);
    void apiCallFailed(QString errorString);

private:
    void finish(QNetworkReply* reply, const SuccessCallback& onSuccess, const ErrorCallback& onError);
    void finishBody(const QByteArray& bytes, const SuccessCallback& onSuccess, const ErrorCallback& onError);
    void fail(const QString& text, const ErrorCallback& onError);

    QNetworkAccessManager* m_network = nullptr; // child
    int m_pending = 0;
};
