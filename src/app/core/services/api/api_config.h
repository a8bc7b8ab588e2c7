#pragma once

#include <QString>
#include <QtContainerFwd>

class QSslCertificate;
class QSslConfiguration;

namespace lirune {

// Where the backend lives and how to reach it safely. One host serves the
// REST API ("https://" + host + "/api/v1"), the WebSocket and media files.
// Loaded from the configuration file at start; tests point it elsewhere.
class ApiConfig {
public:
    static QString host();
    static QString baseUrl();      // "https://" + host + "/api/v1"
    static QString mediaOrigin();  // "https://" + host
    static QString wsUrl();        // "wss://" + host + "/api/v1/ws"

    // Turns a server media path into an absolute URL on the API host; absolute
    // URLs on localhost/127.0.0.1 move onto the API host; others stay as they are,
    // except that http on another host becomes https.
    static QString getMediaUrl(const QString &path);

    // TLS settings for every connection to the backend: peer verification on,
    // the system CAs plus the configured extra CA (api_ca_file).
    static QSslConfiguration sslConfiguration();
    // The configured extra CA certificates alone (empty without api_ca_file).
    static QList<QSslCertificate> extraCaCertificates();

    // Applies the configuration file (host and extra CA).
    static void load();
    static void configure(const QString &host, const QString &caFile);

    // The host of the short links of shared channels ("share_link_host"; a
    // host name without scheme, empty when not configured).
    static QString shareLinkHost();
    static void setShareLinkHost(const QString &host);
};

} // namespace lirune
