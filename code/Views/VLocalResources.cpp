#include "VLocalResources.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QQmlEngine>

namespace {
// The engine does not own interceptors or factories; one of each serves every engine of the process.
VLocalUrlInterceptor g_interceptor;
VLocalNetworkFactory g_factory;
} // namespace

bool VLocalResources::isLocal(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("qrc") || scheme == QLatin1String("file")
        || scheme == QLatin1String("data") || scheme == QLatin1String("image");
}

void VLocalResources::install(QQmlEngine* engine)
{
    if (!engine || engine->urlInterceptors().contains(&g_interceptor))
        return;
    engine->addUrlInterceptor(&g_interceptor);
    engine->setNetworkAccessManagerFactory(&g_factory);
}

QUrl VLocalUrlInterceptor::intercept(const QUrl& path, DataType type)
{
    Q_UNUSED(type)
    if (VLocalResources::isLocal(path))
        return path;
    qWarning() << "Not loading" << path.toString() << "- the scene loads local resources only";
    return QUrl();
}

QNetworkReply* VLocalNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                         QIODevice* data)
{
    if (VLocalResources::isLocal(request.url()))
        return QNetworkAccessManager::createRequest(op, request, data);
    qWarning() << "Not fetching" << request.url().toString() << "- the scene loads local resources only";
    // An unknown scheme makes the manager answer with an error at once, without any network traffic.
    QNetworkRequest refused(request);
    refused.setUrl(QUrl(QStringLiteral("refused:") + request.url().host()));
    return QNetworkAccessManager::createRequest(op, refused, data);
}
