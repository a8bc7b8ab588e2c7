// Media downloads against the test backend: HTTPS with its own CA, trusted
// through the configuration; plain GETs without an authorisation header.
#include "core/services/api/api_config.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/media_file_cache.h"
#include "server/test_server.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lirune;
using lirune::testserver::TestServer;

namespace {

// The backend serves /uploads/<32 hex>.<ext> from its upload folder.
QString putUpload(TestServer &server, const QString &name, const QByteArray &bytes) {
    // Returns the server path, not a full URL. The file is closed when f goes out of scope at the
    // return, so a request made afterwards finds the whole content on disk.
    QDir().mkpath(server.uploadDir());
    QFile f(QDir(server.uploadDir()).filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return QStringLiteral("/uploads/") + name;
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected bytes.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One server runs for the whole class, and ApiConfig is global. A test that changes the
// configuration has to put it back for the tests after it.
class MediaCachesBackendTest : public QObject {
    Q_OBJECT
    TestServer _server;

private Q_SLOTS:
    void initTestCase() {
        // The server starts first because the configuration takes its host and CA file from it.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        ApiConfig::configure(_server.host(), _server.caFile());
    }

    void mediaFileOverTls() {
        const QByteArray video(512 * 1024, 'v');
        const QString path = putUpload(_server, QStringLiteral("0123456789abcdef0123456789abcdef.mp4"), video);
        const QString url = ApiConfig::getMediaUrl(path);
        QVERIFY(url.startsWith(QLatin1String("https://")));
        const auto local = QCoro::waitFor(MediaFileCache::instance().getOrDownload(url));
        QVERIFY(local.has_value());
        QCOMPARE(fileBytes(*local), video);
        // The server logs by path, so the lookup uses the upload path and not the full URL.
        const auto logged = _server.lastRequest(path, "GET");
        QVERIFY(logged.has_value());
        QVERIFY(logged->header("Authorization").isEmpty());

        // Missing on the server: nothing, no file.
        const QString missing = ApiConfig::getMediaUrl(QStringLiteral("/uploads/ffffffffffffffffffffffffffffffff.mp4"));
        QCOMPARE(QCoro::waitFor(MediaFileCache::instance().getOrDownload(missing)), std::nullopt);
        // The failed download must not have left anything that a later lookup would take for a
        // cached file.
        QCOMPARE(MediaFileCache::instance().cachedPathSync(missing), std::nullopt);
    }

    void avatarKeyedByServerPath() {
        const QString path = putUpload(_server, QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.png"), "png-bytes");
        const auto local = QCoro::waitFor(AvatarCacheManager::instance().getSingleFile(path));
        QVERIFY(local.has_value());
        QCOMPARE(fileBytes(*local), QByteArray("png-bytes"));
        // The absolute URL is another key: downloaded again.
        QVERIFY(QCoro::waitFor(AvatarCacheManager::instance().getSingleFile(ApiConfig::getMediaUrl(path))).has_value());
        // Two different keys for one file mean two GETs. A key based on the resolved URL would
        // have answered the second call from disk and left the count at 1.
        QCOMPARE(_server.requestCount(path, "GET"), 2);
        // The avatar cache is shared by the process, so its files are removed again here.
        QVERIFY(QCoro::waitFor(AvatarCacheManager::clearAll()).ok());
    }

    // Without the backend's CA the download fails: verification stays on.
    // (A fresh manager: an open connection would not be checked again.)
    void untrustedCertificateFails() {
        ApiConfig::configure(_server.host(), QString());
        const QString path = putUpload(_server, QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.mp4"), "secret");
        QTemporaryDir base;
        FileCacheManager manager(FileCacheConfig{QStringLiteral("untrusted"), 1000, 10}, base.path());
        // The log is cleared so that the error found below can only come from this download.
        test::clearLog();
        QCOMPARE(QCoro::waitFor(manager.getSingleFile(path)), std::nullopt);
        QVERIFY(test::logContains(QStringLiteral("[FileCache] download error: ")));
        QCOMPARE(QDir(manager.directory()).entryList(QDir::Files).size(), 0);
        // The TLS handshake fails before an HTTP request is sent, so the server has no GET to log.
        QCOMPARE(_server.requestCount(path, "GET"), 0);
        ApiConfig::configure(_server.host(), _server.caFile());
    }
};

LIRUNE_TEST_MAIN(MediaCachesBackendTest)
#include "media_caches_backend_test.moc"
