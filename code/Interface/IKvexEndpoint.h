#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

// Where and how the amplifier line is reached: one place builds the HTTP and WebSocket addresses of an
// amplifier and the Authorization header of its JSON interface, for the HTTP client, the WebSocket client
// and the REST repository alike.
//
// The amplifier serves both on port 80. The credential is a per-user setting (store
// "com.QuorvanProfessional"/"VeltraneRemote", keys "kvexApiUser" and "kvexApiPassword") whose default is the
// amplifiers' factory credential; the default is never written back, and nothing here logs it.
class IKvexEndpoint
{
public:
    static constexpr int DefaultPort = 80;
    static constexpr int DefaultTransferTimeoutMs = 10000;
    static constexpr const char* UserKey = "kvexApiUser";
    static constexpr const char* PasswordKey = "kvexApiPassword";

    // --- addresses -----------------------------------------------------------------------------
    /// Whether the text is a plain host: an IPv4 or IPv6 address or a DNS name, nothing more (no port,
    /// user, path, query or blank), so it cannot redirect a request elsewhere.
    static bool isPlainHost(const QString& host);
    /// "http://<host>:80/am"; an invalid URL when the host is not plain.
    static QUrl restUrl(const QString& host);
    /// "ws://<host>/socket.io" (the scheme's port 80); an invalid URL when the host is not plain.
    static QUrl webSocketUrl(const QString& host);

    // --- credential ----------------------------------------------------------------------------
    /// "Basic " and the Base64 of user ":" password, read from the settings. Never log it.
    static QByteArray basicAuthorization();

    // --- failures ------------------------------------------------------------------------------
    /// The text of a failed exchange: the network's own, except for the time-out, which Qt reports as a
    /// cancel ("Operation canceled") and which reads "Connection timed out (<ms> ms)" instead.
    static QString networkErrorText(QNetworkReply::NetworkError error, const QString& networkText);

    // --- test seams ----------------------------------------------------------------------------
    /// The port of both services; tests point it at a loopback simulator (0 restores 80).
    static void setPortOverride(int port);
    static int port();
    /// How long one HTTP exchange may take before it fails (0 restores the default).
    static void setTransferTimeoutOverride(int ms);
    static int transferTimeoutMs();
    /// While inert, no address is given out (as for a host that is not plain), so nothing of the amplifier
    /// line reaches the network: for programs that read designs without any device, such as the fuzzers.
    static void setInert(bool on);
    static bool isInert();
};
