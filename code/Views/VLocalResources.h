#pragma once

#include <QNetworkAccessManager>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

// The scene shows only what the program ships and what a design unpacks on this computer. A design's label
// may carry rich-text markup; its images, and any other address a design names, must never make the scene
// reach out to the network. Both the engine's URL resolution and its network access are closed to anything
// but local schemes.
class VLocalResources
{
public:
    // Installs the URL interceptor and the network access factory on the engine (once per engine).
    static void install(QQmlEngine* engine);
    // True for the schemes the scene may load: "qrc", "file", "data", "image" and relative URLs.
    static bool isLocal(const QUrl& url);
};

// Refuses every URL that is not local; a refused URL becomes an empty one.
class VLocalUrlInterceptor : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl& path, DataType type) override;
};

// Network access for the QML engine that fails every request for a non-local URL without sending anything.
class VLocalNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};

class VLocalNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager* create(QObject* parent) override { return new VLocalNetworkAccessManager(parent); }
};
