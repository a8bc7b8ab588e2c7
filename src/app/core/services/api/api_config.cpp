#include "core/services/api/api_config.h"

#include "core/config/config_file.h"
#include "core/log/log.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace lirune {
namespace {

struct Settings {
    QString host = QString::fromLatin1(ConfigFile::kDefaultHost);
    QList<QSslCertificate> extraCas;
    QString shareLinkHost;
    bool loaded = false;
};

Settings &settings() {
    static Settings s;
    return s;
}

QList<QSslCertificate> readCas(const QString &caFile) {
    if (caFile.isEmpty()) return {};
    QFile f(caFile);
    if (!f.open(QIODevice::ReadOnly)) {
        LOG_LINE("API", QStringLiteral("Cannot read CA file %1").arg(caFile));
        return {};
    }
    const auto certs = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    if (certs.isEmpty()) LOG_LINE("API", QStringLiteral("No certificate in CA file %1").arg(caFile));
    return certs;
}

Settings &loaded() {
    Settings &s = settings();
    if (!s.loaded) ApiConfig::load();
    return s;
}

} // namespace

void ApiConfig::load() {
    const ConfigFile cfg = ConfigFile::load();
    configure(cfg.apiHost, cfg.apiCaFile);
    settings().shareLinkHost = cfg.shareLinkHost;
}

QString ApiConfig::shareLinkHost() { return loaded().shareLinkHost; }

void ApiConfig::setShareLinkHost(const QString &host) { settings().shareLinkHost = host; }

void ApiConfig::configure(const QString &host, const QString &caFile) {
    Settings &s = settings();
    s.host = host;
    s.extraCas = readCas(caFile);
    s.loaded = true;
}

QString ApiConfig::host() { return loaded().host; }

QString ApiConfig::baseUrl() { return QStringLiteral("https://") + host() + QStringLiteral("/api/v1"); }

QString ApiConfig::mediaOrigin() { return QStringLiteral("https://") + host(); }

QString ApiConfig::wsUrl() { return QStringLiteral("wss://") + host() + QStringLiteral("/api/v1/ws"); }

QString ApiConfig::getMediaUrl(const QString &path) {
    if (path.isEmpty()) return QString();
    if (!path.startsWith(QLatin1String("http://")) && !path.startsWith(QLatin1String("https://"))) {
        return path.startsWith(QLatin1Char('/')) ? mediaOrigin() + path : mediaOrigin() + QLatin1Char('/') + path;
    }
    const QUrl url(path);
    const QString h = url.host();
    if (h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1")) {
        QString p = url.path(QUrl::FullyEncoded);
        if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
        QString out = mediaOrigin() + p;
        const QString q = url.query(QUrl::FullyEncoded);
        if (!q.isEmpty()) out += QLatin1Char('?') + q;
        return out;
    }
    // Media on other hosts is never fetched in clear text.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        QUrl secure(url);
        secure.setScheme(QStringLiteral("https"));
        if (secure.port() == 80) secure.setPort(-1);
        return secure.toString(QUrl::FullyEncoded);
    }
    return path;
}

QList<QSslCertificate> ApiConfig::extraCaCertificates() { return loaded().extraCas; }

QSslConfiguration ApiConfig::sslConfiguration() {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const auto &extra = loaded().extraCas;
    if (!extra.isEmpty()) {
        auto cas = c.caCertificates();
        cas.append(extra);
        c.setCaCertificates(cas);
    }
    return c;
}

} // namespace lirune
