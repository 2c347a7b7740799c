/*
 * Turns a host text into the amplifier's HTTP or WebSocket address and supplies the header and
 * time-out that go with it. Both address builders pass through buildUrl, which refuses hosts that
 * fail isPlainHost. The overrides are process-wide and read at each call, so a change affects
 * later calls only.
 */
#include "IKvexEndpoint.h"

#include "USettings.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>

namespace {
// The factory credential of the amplifiers: user name and password are the same word.
const QString FactoryCredential = QStringLiteral("qlimbarte");
const QString RestPath = QStringLiteral("/am");
const QString WebSocketPath = QStringLiteral("/socket.io");

// Returned by reference so that setter and getter share one variable, created on first use.
int& portOverride()
{
    static int port = 0;
    return port;
}

bool& inert()
{
    static bool on = false;
    return on;
}

int& timeoutOverride()
{
    static int ms = 0;
    return ms;
}

QUrl buildUrl(const QString& scheme, const QString& host, const QString& path, bool explicitPort)
{
    // Either refusal yields an empty URL, so callers must test isValid() before connecting.
    if (inert() || !IKvexEndpoint::isPlainHost(host))
        return QUrl();
    QUrl url;
    url.setScheme(scheme);
    // Trimmed again because isPlainHost judged the trimmed text: a host with outer blanks passes
    // there and must not carry them into the URL.
    url.setHost(host.trimmed(), QUrl::StrictMode);
    // The WebSocket address carries no port unless a test moved the service off the scheme's own port.
    if (explicitPort || IKvexEndpoint::port() != IKvexEndpoint::DefaultPort)
        url.setPort(IKvexEndpoint::port());
    url.setPath(path);
    return url.isValid() ? url : QUrl();
}
} // namespace

bool IKvexEndpoint::isPlainHost(const QString& host)
{
    const QString text = host.trimmed();
    if (text.isEmpty() || text.size() > 253)
        return false;
    QHostAddress address;
    // Tried before the name pattern, which has no colon and would reject an IPv6 address such as
    // "::1".
    if (address.setAddress(text))
        return true;
    // A DNS name: dot-separated labels of letters, digits and inner hyphens.
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}"
                       "[A-Za-z0-9])?)*$"));
    // Each label holds 1 to 63 characters (1 + 61 + 1): "amp-1.local" matches, "-amp" and
    // "amp..local" do not.
    return name.match(text).hasMatch();
}

QUrl IKvexEndpoint::restUrl(const QString& host)
{
    return buildUrl(QStringLiteral("http"), host, RestPath, true);
}

QUrl IKvexEndpoint::webSocketUrl(const QString& host)
{
    return buildUrl(QStringLiteral("ws"), host, WebSocketPath, false);
}

QByteArray IKvexEndpoint::basicAuthorization()
{
    // Read afresh on each call, so a changed credential applies from the next request. The default
    // stands in only for an absent key; a stored empty value is used as it is.
    std::unique_ptr<QSettings> store = USettings::proxyStore();
    const QString user = store->value(QLatin1String(UserKey), FactoryCredential).toString();
    const QString password = store->value(QLatin1String(PasswordKey), FactoryCredential).toString();
    return QByteArrayLiteral("Basic ") + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QString IKvexEndpoint::networkErrorText(QNetworkReply::NetworkError error, const QString& networkText)
{
    // Nothing else cancels an amplifier's exchange: the transfer time-out is the only abort.
    if (error == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Connection timed out (%1 ms)").arg(transferTimeoutMs());
    return networkText;
}

void IKvexEndpoint::setPortOverride(int port)
{
    portOverride() = port;
}

int IKvexEndpoint::port()
{
    // Zero and negative overrides both fall back to the default.
    return portOverride() > 0 ? portOverride() : DefaultPort;
}

void IKvexEndpoint::setTransferTimeoutOverride(int ms)
{
    timeoutOverride() = ms;
}

int IKvexEndpoint::transferTimeoutMs()
{
    return timeoutOverride() > 0 ? timeoutOverride() : DefaultTransferTimeoutMs;
}

void IKvexEndpoint::setInert(bool on)
{
    inert() = on;
}

bool IKvexEndpoint::isInert()
{
    return inert();
}
