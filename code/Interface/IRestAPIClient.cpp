#include "IRestAPIClient.h"

#include "IKvexEndpoint.h"

#include <QDebug>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
IRestAPIClient::PostHook& postHook()
{
    static IRestAPIClient::PostHook hook;
    return hook;
}
} // namespace

void IRestAPIClient::setPostHook(PostHook hook)
{
    postHook() = std::move(hook);
}

bool IRestAPIClient::postThroughHook(const QString& host, const QJsonDocument& body, QObject* owner,
                                     std::function<void()> firstAnswer, ReplyBody answer)
{
    // A hook answers in place of the network, also while the endpoints are made inert (which only keeps
    // sockets from being opened); the rule on addresses holds for it all the same.
    if (!postHook() || !IKvexEndpoint::isPlainHost(host))
        return false;
    QPointer<QObject> alive(owner);
    auto answered = std::make_shared<bool>(false);
    postHook()(host, body, [alive, answered, firstAnswer = std::move(firstAnswer), answer = std::move(answer)](
                               const QByteArray& bytes) {
        if (!alive)
            return;
        if (!std::exchange(*answered, true))
            firstAnswer();
        answer(bytes);
    });
    return true;
}

IRestAPIClient::IRestAPIClient(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void IRestAPIClient::postJson(const QString& host, const QJsonDocument& body, SuccessCallback onSuccess,
                              ErrorCallback onError)
{
    // Counted before the hook is asked, which may answer at once; the post stops counting at its first answer.
    ++m_pending;
    if (postThroughHook(
            host, body, this, [this] { --m_pending; },
            [this, onSuccess, onError](const QByteArray& bytes) { finishBody(bytes, onSuccess, onError); }))
        return;
    --m_pending;

    const QUrl url = IKvexEndpoint::restUrl(host);
    if (!url.isValid()) {
        // Nothing is sent to an address that could carry a port, path or user of its own; the caller still
        // gets its one outcome, later, like any other failure.
        qWarning() << "Not posting to the amplifier: not a plain host address:" << host;
        ++m_pending;
        QTimer::singleShot(0, this, [this, onError] {
            --m_pending;
            fail(tr("IDS_NETWORK_ERROR") + QStringLiteral("Invalid amplifier address"), onError);
        });
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), IKvexEndpoint::basicAuthorization());
    // A silent amplifier must not keep a request (and the dashboard row waiting on it) forever.
    request.setTransferTimeout(IKvexEndpoint::transferTimeoutMs());

    QNetworkReply* reply = m_network->post(request, body.toJson(QJsonDocument::Indented));
    ++m_pending;
    // Qt reports a network error before finished(); the outcome is decided once, on finished().
    connect(reply, &QNetworkReply::errorOccurred, this, [reply](QNetworkReply::NetworkError) {
        qDebug().noquote() << "Network Reply Error." << reply->errorString();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, onSuccess = std::move(onSuccess), onError = std::move(onError)] {
                finish(reply, onSuccess, onError);
            });
}

void IRestAPIClient::finish(QNetworkReply* reply, const SuccessCallback& onSuccess, const ErrorCallback& onError)
{
    reply->deleteLater();
    --m_pending;
    if (reply->error() != QNetworkReply::NoError) {
        const QString detail = IKvexEndpoint::networkErrorText(reply->error(), reply->errorString());
        qWarning().noquote() << tr("IDS_NETWORK_ERROR") << "API Error Response: " << detail;
        fail(tr("IDS_NETWORK_ERROR") + detail, onError);
        return;
    }
    finishBody(reply->readAll(), onSuccess, onError);
}

void IRestAPIClient::finishBody(const QByteArray& bytes, const SuccessCallback& onSuccess, const ErrorCallback& onError)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "Invalid JSON Response from KVEX API: " << QString::fromUtf8(bytes.left(512));
        fail(tr("IDS_JSON_PARSING_ERROR_RECEIVED"), onError);
        return;
    }
    if (onSuccess)
        onSuccess(document);
    emit apiCallSuccess(document);
}

void IRestAPIClient::fail(const QString& text, const ErrorCallback& onError)
{
    emit apiCallFailed(text);
    if (onError)
        onError(text);
}
