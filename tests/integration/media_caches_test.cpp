/*
 * Checks the media file cache, the file cache managers and the in-memory image cache, mostly
 * against a local server with scripted answers. A typical test sets routes, asks for a file, and
 * compares what is on disk with the number of requests the server saw. Held answers fix the moment
 * at which calls overlap, a fake clock moves file ages, and a scripted reply controls the order of
 * signals. Some caches are shared by the process: tests keep apart by URL or clean up, and the
 * first one depends on running first.
 */
#include "core/services/app_network_manager.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/file_cache/file_download.h"
#include "core/services/media_file_cache.h"
#include "core/services/memory_image_cache.h"
#include "core/utils/hash.h"
#include "fake_scheduler.h"
#include "loopback_http_fixture.h"
#include "test_main.h"

#include <QCoroTask>
#include <algorithm>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace lirune;
using lirune::test::LoopbackHttpFixture;

namespace {

// One day is 86,400,000 ms. The 64-bit type matters when it is multiplied: 30 days are
// 2,592,000,000 ms, more than a 32-bit int holds.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

QByteArray cachedFileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, so a leftover whose name starts with a dot still shows up in the
// checks.
QStringList filesIn(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

QByteArray bigBody(char c, int n = 300000) { return QByteArray(n, c); }

// A reply that says what it is told, when told: Qt 6.4 runs a reply aborted
// before its queued start to its end a second time, so it can go on emitting
// after its first finish.
class ScriptedDownloadReply final : public QNetworkReply {
public:
    explicit ScriptedDownloadReply(const QNetworkRequest &request) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // The device has to be open for reading, or the receiver's read calls would fail.
        open(QIODevice::ReadOnly);
    }
    // Runs a whole reply synchronously: status, progress, data, finish. It can be called again on
    // the same object, which is how the second finish is produced.
    void answer(const QByteArray &body) {
        // The bytes are stored before the signals go out, so a slot on readyRead finds them.
        _body += body;
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        emit metaDataChanged();
        emit downloadProgress(body.size(), body.size());
        emit readyRead();
        setFinished(true);
        emit finished();
    }
    // QNetworkReply requires this method. Doing nothing leaves answer() as the one place that
    // finishes the reply.
    void abort() override {}
    // QIODevice may have moved some bytes into its own buffer already; those are added to what
    // _body still holds.
    qint64 bytesAvailable() const override { return _body.size() + QIODevice::bytesAvailable(); }

protected:
    // Hands over up to max bytes from the front and drops them from _body. With nothing left it
    // returns 0.
    qint64 readData(char *data, qint64 max) override {
        const qint64 n = std::min<qint64>(max, _body.size());
        std::copy_n(_body.constData(), n, data);
        _body.remove(0, n);
        return n;
    }

private:
    QByteArray _body;
};

class ScriptedNetwork final : public QNetworkAccessManager {
public:
    // Becomes null when the reply is deleted, so a test can see whether it still exists.
    QPointer<ScriptedDownloadReply> last;

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override {
        last = new ScriptedDownloadReply(request);
        return last.data();
    }
};

} // namespace

class MediaCachesTest : public QObject {
    Q_OBJECT

    QString mediaDir() const {
        // The folder the cache is expected to find by itself. The first test compares the two, and
        // other tests look for files here directly.
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/media_cache");
    }

private Q_SLOTS:
    // Runs first: the folder of the process-wide cache is not resolved yet.
    void cachedPathSyncNeedsResolvedFolder() {
        auto &cache = MediaFileCache::instance();
        const QString url = QStringLiteral("https://h/early.mp4");
        QDir().mkpath(mediaDir());
        QFile f(mediaDir() + QLatin1Char('/') + MediaFileCache::_filenameFor(url));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
        // Closing writes the bytes out. A file still at zero length would not count as cached, and
        // the test would fail for another reason.
        f.close();
        // The file is already in place under the right name, so the empty answer can only come
        // from the folder not being resolved. After warmup() the same call finds it.
        QCOMPARE(cache.cachedPathSync(url), std::nullopt);
        QCoro::waitFor(cache.warmup());
        QCOMPARE(cache.cachedPathSync(url), std::optional<QString>(f.fileName()));
        QCOMPARE(cache._cacheDir(), mediaDir());
        // An empty file is no cached file.
        QFile empty(mediaDir() + QLatin1Char('/') + MediaFileCache::_filenameFor(QStringLiteral("https://h/empty.mp4")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(cache.cachedPathSync(QStringLiteral("https://h/empty.mp4")), std::nullopt);
    }

    // The rows set out the naming rule: the query is cut off, the rest is hashed as it stands, and
    // the text after its last dot becomes the extension in lower case. An extension that is
    // missing, six letters long or holds other characters gives "bin". So "clip.MPEG?x=1" is
    // hashed as "clip.MPEG" with its host and folder, and ends in ".mpeg".
    void fileNames_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ext");
        QTest::newRow("upper-case four letters") << "https://h/v/clip.MPEG?x=1" << "https://h/v/clip.MPEG" << "mpeg";
        QTest::newRow("mp4") << "https://h/v/clip.mp4" << "https://h/v/clip.mp4" << "mp4";
        QTest::newRow("no dot near the end") << "https://h/v/clip" << "https://h/v/clip" << "bin";
        QTest::newRow("six letters") << "https://h/v/clip.abcdef" << "https://h/v/clip.abcdef" << "bin";
        QTest::newRow("dot in a folder name") << "https://h/v.1/clip" << "https://h/v.1/clip" << "bin";
        QTest::newRow("slash after dot") << "https://h/a.b/c" << "https://h/a.b/c" << "bin";
        QTest::newRow("dot dot") << "https://h/x.." << "https://h/x.." << "bin";
        QTest::newRow("percent") << "https://h/x.m%2F" << "https://h/x.m%2F" << "bin";
        QTest::newRow("trailing dot") << "https://h/x." << "https://h/x." << "bin";
        QTest::newRow("query has the dot") << "https://h/x?name=a.mp4" << "https://h/x" << "bin";
        QTest::newRow("double extension") << "https://h/x.tar.gz" << "https://h/x.tar.gz" << "gz";
    }
    void fileNames() {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(QString, ext);
        const QString name = MediaFileCache::_filenameFor(url);
        QCOMPARE(name, sha1Hex(base) + QLatin1Char('.') + ext);
        // A slash in the name would place the file outside the media folder.
        QVERIFY(!name.contains(QLatin1Char('/')));
    }

    void emptyUrlAnswersNothing() {
        QCOMPARE(QCoro::waitFor(MediaFileCache::instance().getOrDownload(QString())), std::nullopt);
    }

    void downloadsOnceThenAnswersFromDisk() {
        LoopbackHttpFixture http;
        http.route("/v/a.mp4", {200, bigBody('a')});
        auto &cache = MediaFileCache::instance();
        const auto path = QCoro::waitFor(cache.getOrDownload(http.url("/v/a.mp4?token=1")));
        QVERIFY(path.has_value());
        QCOMPARE(cachedFileBytes(*path), bigBody('a'));
        QVERIFY(path->endsWith(QLatin1String(".mp4")));
        // The lookup without a query finds the file that was downloaded with "token=1", since both
        // give the same name.
        QCOMPARE(cache.cachedPathSync(http.url("/v/a.mp4")), path);
        // Same base, other query: the same file, no request.
        QCOMPARE(QCoro::waitFor(cache.getOrDownload(http.url("/v/a.mp4?token=2"))), path);
        QCOMPARE(http.count("/v/a.mp4"), 1);
        QVERIFY(!filesIn(mediaDir()).join(u' ').contains(QLatin1String(".tmp")));
    }

    void failedAnswersLeaveNoFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("logged"); // a transport failure, not an answer
        QTest::newRow("404") << 404 << false << QByteArray("missing") << false;
        QTest::newRow("500") << 500 << false << QByteArray("oops") << false;
        QTest::newRow("204 empty") << 204 << false << QByteArray() << false;
        // A success status is not enough: without content the result would be an empty file, which
        // the cache does not accept.
        QTest::newRow("200 empty body") << 200 << false << QByteArray() << false;
        QTest::newRow("206 partial") << 206 << false << QByteArray("part") << false;
        QTest::newRow("200 cut short") << 200 << true << bigBody('c', 50000) << true;
        // Redirects are not followed: the target below would answer with a file.
        QTest::newRow("302 elsewhere") << 302 << false << QByteArray() << false;
        // One byte over the limit is enough to fail. The download is broken off instead of
        // answered, so it is logged.
        QTest::newRow("longer than a download may be") << 200 << false << bigBody('l', int(kMaxDownloadBytes) + 1) << true;
    }
    void failedAnswersLeaveNoFile() {
        QFETCH(int, status);
        QFETCH(bool, truncate);
        QFETCH(QByteArray, body);
        QFETCH(bool, logged);
        LoopbackHttpFixture http;
        // The row's name becomes its path, "200 cut short" giving "/f/200_cut_short.mp4", which
        // keeps the rows apart in the shared cache. Spaces are replaced because they separate the
        // parts of a request line.
        const QByteArray path = "/f/" + QByteArray(QTest::currentDataTag()).replace(' ', '_') + ".mp4";
        // A redirect that was followed would succeed here, leaving a file and a count of 1 for the
        // target.
        http.route("/f/target.mp4", {200, bigBody('t')});
        LoopbackHttpFixture::Answer answer{status, body, false, truncate};
        if (status == 302) answer.location = http.url(QStringLiteral("/f/target.mp4")).toUtf8();
        http.route(path, answer);
        auto &cache = MediaFileCache::instance();
        const QString url = http.url(QString::fromLatin1(path));
        test::clearLog();
        QCOMPARE(QCoro::waitFor(cache.getOrDownload(url)), std::nullopt);
        QVERIFY(!QFile::exists(mediaDir() + QLatin1Char('/') + MediaFileCache::_filenameFor(url)));
        QVERIFY(!filesIn(mediaDir()).join(u' ').contains(QLatin1String(".tmp")));
        // A transport failure is logged; an answer is not.
        QCOMPARE(test::logContains(QStringLiteral("[MediaFileCache] download error: ")), logged);
        QCOMPARE(http.count("/f/target.mp4"), 0);
        // The next call tries again. (Qt itself may send a request again when the
        // connection drops in the middle of a body.)
        const int asked = http.count(path);
        QCOMPARE(QCoro::waitFor(cache.getOrDownload(url)), std::nullopt);
        QVERIFY(http.count(path) > asked);
    }

    // A download ends at its reply's first finish: what the reply emits after
    // it reaches neither the caller's progress report nor the finished file.
    void replyFinishedTwiceReachesNothingTheSecondTime() {
        QTemporaryDir dir;
        ScriptedNetwork network;
        const QString target = dir.filePath(QStringLiteral("a.bin"));
        QList<qint64> reported;
        DownloadOptions options;
        options.onProgress = [&reported](qint64 received, qint64) { reported << received; };
        auto download = downloadToFile(&network, QStringLiteral("http://h/a.bin"), target, 60000, options);
        // The download runs up to its first wait inside the call, so the reply exists without the
        // event loop having run.
        QVERIFY(network.last);
        QPointer<ScriptedDownloadReply> reply = network.last;
        reply->answer("first");
        // The first finish completes the download inside answer(), again without the event loop.
        QVERIFY(download.isReady());
        QCOMPARE(reported, QList<qint64>{5});
        reply->answer("again"); // before the reply's deferred deletion
        // "again" has five bytes as well, so a report that got through would turn the list into
        // {5, 5}.
        QCOMPARE(reported, QList<qint64>{5});
        const DownloadOutcome outcome = QCoro::waitFor(download);
        QVERIFY(outcome.ok);
        QCOMPARE(cachedFileBytes(target), QByteArray("first"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.bin")});
    }

    void onlyWebUrlsAreFetched() {
        QTemporaryDir dir;
        QFile secret(dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("private");
        secret.close();
        // The file exists and can be read, so the refusal has to come from the file: scheme.
        const QString url = QUrl::fromLocalFile(secret.fileName()).toString();
        QCOMPARE(QCoro::waitFor(MediaFileCache::instance().getOrDownload(url)), std::nullopt);
        QVERIFY(!QFile::exists(mediaDir() + QLatin1Char('/') + MediaFileCache::_filenameFor(url)));
    }

    // Two callers at once: one request, one intact file, the same answer. URLs
    // that differ only in their query share the download too.
    void concurrentFetchesShareOneDownload() {
        LoopbackHttpFixture http;
        // The answer is held, so the download cannot end before all three callers have asked.
        // Without that, later callers might simply be served from disk.
        http.route("/v/shared.mp4", {200, bigBody('s', 2000000), true});
        auto &cache = MediaFileCache::instance();
        auto a = cache.getOrDownload(http.url("/v/shared.mp4"));
        auto b = cache.getOrDownload(http.url("/v/shared.mp4"));
        auto c = cache.getOrDownload(http.url("/v/shared.mp4?sig=other"));
        // Waiting here runs the event loop until the request has reached the server; a release()
        // before that would find nothing to answer.
        QTRY_COMPARE(http.held(), 1);
        http.release();
        const auto pa = QCoro::waitFor(a);
        const auto pb = QCoro::waitFor(b);
        const auto pc = QCoro::waitFor(c);
        QVERIFY(pa.has_value());
        QCOMPARE(pb, pa);
        QCOMPARE(pc, pa);
        QCOMPARE(http.count("/v/shared.mp4"), 1);
        QCOMPARE(cachedFileBytes(*pa), bigBody('s', 2000000));
        QVERIFY(!filesIn(mediaDir()).join(u' ').contains(QLatin1String(".tmp")));
    }

    // ---- file cache managers ----------------------------------------------

    void evictsBeyondCountLeastRecentlyUsedFirst_data() {
        QTest::addColumn<int>("store");
        QTest::newRow("database store") << int(FileCacheConfig::MetadataStore::Database);
        QTest::newRow("json store") << int(FileCacheConfig::MetadataStore::JsonFile);
    }
    void evictsBeyondCountLeastRecentlyUsedFirst() {
        QFETCH(int, store);
        FakeScheduler clock;
        QTemporaryDir base;
        LoopbackHttpFixture http;
        for (int i = 0; i < 5; ++i) http.route("/img/" + QByteArray::number(i) + ".png", {200, bigBody('0' + i, 1000)});
        // There is room for three files. The clock moves by seconds in this test, so the 30-day
        // period removes nothing and what goes is decided by the count.
        FileCacheManager manager(FileCacheConfig{QStringLiteral("test_cache"), 30 * kDayMs, 3,
                                                 FileCacheConfig::MetadataStore(store), 10},
                                 base.path());
        QStringList paths;
        auto get = [&](int i) {
            const auto p = QCoro::waitFor(manager.getSingleFile(http.url(QStringLiteral("/img/%1.png").arg(i))));
            // Moving the clock after a use gives the files different times of last use, which
            // makes the order of eviction definite.
            clock.advance(1000);
            return p.value_or(QString());
        };
        for (int i = 0; i < 3; ++i) paths << get(i);
        QCOMPARE(filesIn(manager.directory()).size(), 3);
        // Using the oldest again makes it the most recently used: 1 goes first.
        QCOMPARE(get(0), paths[0]);
        // File 0 was last used at 3 s, file 1 at 1 s and file 2 at 2 s. The fourth file, 3, pushes
        // out 1; then file 4 pushes out 2, now the oldest.
        paths << get(3);
        // The eviction may happen after the new file has been returned, so the test waits for it.
        QTRY_VERIFY(!QFile::exists(paths[1]));
        paths << get(4);
        QTRY_VERIFY(!QFile::exists(paths[2]));
        // Waiting for a full clean-up first means the count below is taken once the folder has
        // settled.
        QCoro::waitFor(manager.cleanup());
        QCOMPARE(filesIn(manager.directory()).size(), 3);
        QVERIFY(QFile::exists(paths[0]) && QFile::exists(paths[3]) && QFile::exists(paths[4]));
        // The second get(0) was answered from disk, so one request is all the server saw for it.
        QCOMPARE(http.count("/img/0.png"), 1);
        // An evicted file is downloaded again.
        QVERIFY(!get(1).isEmpty());
        QCOMPARE(http.count("/img/1.png"), 2);
    }

    void evictsFilesUnusedForTheStalePeriod() {
        FakeScheduler clock;
        QTemporaryDir base;
        LoopbackHttpFixture http;
        http.route("/a.jpg", {200, "aaaa"});
        http.route("/b.jpg", {200, "bbbb"});
        FileCacheManager manager(FileCacheConfig{QStringLiteral("aging"), 30 * kDayMs, 500}, base.path());
        const auto a = QCoro::waitFor(manager.getSingleFile(http.url("/a.jpg")));
        QVERIFY(a.has_value());
        clock.advance(29 * kDayMs);
        const auto b = QCoro::waitFor(manager.getSingleFile(http.url("/b.jpg")));
        QCoro::waitFor(manager.cleanup());
        QVERIFY(QFile::exists(*a)); // 29 days unused: kept
        // This makes day 31. File b was fetched on day 29 and is two days old, so it stays while a
        // passes the 30 days.
        clock.advance(2 * kDayMs);
        QCoro::waitFor(manager.cleanup());
        QTRY_VERIFY(!QFile::exists(*a)); // 31 days unused: gone
        QVERIFY(QFile::exists(*b));
    }

    // Pictures kept at most 1080 px wide: a wider one is scaled down once
    // (aspect kept) and the copy is served afterwards without a download; a
    // narrower one is served as downloaded. Only that one file stays on disk,
    // also when two ask for the picture at once.
    void imageFileWithinAWidth_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("kept");
        // Halving the width from 2160 to 1080 halves the height too, from 1440 to 720. The next
        // row sits on the limit itself and must come back unchanged.
        QTest::newRow("wider") << QSize(2160, 1440) << QSize(1080, 720);
        QTest::newRow("exactly 1080") << QSize(1080, 500) << QSize(1080, 500);
        QTest::newRow("narrower") << QSize(600, 900) << QSize(600, 900);
    }
    void imageFileWithinAWidth() {
        QFETCH(QSize, picture);
        QFETCH(QSize, kept);
        FakeScheduler clock;
        QTemporaryDir base;
        LoopbackHttpFixture http;
        QImage image(picture, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 40));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        http.route("/p.png", {200, png});
        FileCacheManager manager(FileCacheConfig{QStringLiteral("within"), kDayMs, 10}, base.path());
        // The two calls are made before either is waited for, so the second meets the first one's
        // work while it is still going on.
        auto asked = manager.getImageFileWithin(http.url("/p.png"), 1080);
        auto askedToo = manager.getImageFileWithin(http.url("/p.png"), 1080);
        const auto first = QCoro::waitFor(std::move(asked));
        QVERIFY(first.has_value());
        QCOMPARE(QCoro::waitFor(std::move(askedToo)), first);
        QCOMPARE(QImage(*first).size(), kept);
        // For the wide picture this also shows that the full-size download is not kept beside the
        // scaled copy.
        QCOMPARE(filesIn(manager.directory()), QStringList{QFileInfo(*first).fileName()});
        const auto again = QCoro::waitFor(manager.getImageFileWithin(http.url("/p.png"), 1080));
        QCOMPARE(again, first);
        QCOMPARE(http.count("/p.png"), 1);
    }

    void staleFileServesWhileItIsFetchedAgain() {
        FakeScheduler clock;
        QTemporaryDir base;
        LoopbackHttpFixture http;
        http.route("/s.png", {200, "old!"});
        FileCacheManager manager(FileCacheConfig{QStringLiteral("stale"), kDayMs, 10}, base.path());
        const auto first = QCoro::waitFor(manager.getSingleFile(http.url("/s.png")));
        QVERIFY(first.has_value());
        // Half the period has passed, so the file is served with no new request.
        clock.advance(kDayMs / 2);
        QCOMPARE(QCoro::waitFor(manager.getSingleFile(http.url("/s.png"))), first);
        QCOMPARE(http.count("/s.png"), 1); // still fresh
        // The file is now one and a half days old, past the period of one day.
        clock.advance(kDayMs);
        // Both bodies have four bytes, so the content and not the size tells the copies apart.
        http.route("/s.png", {200, "new!"});
        QCOMPARE(QCoro::waitFor(manager.getSingleFile(http.url("/s.png"))), first); // the old copy at once
        // The call above returned before the new download was done; the second request turns up in
        // the background.
        QTRY_COMPARE(http.count("/s.png"), 2);
        // The new copy is stored under another name, so the old path disappears and is not
        // overwritten.
        QTRY_VERIFY(!QFile::exists(*first)); // replaced by the new copy
        const auto second = QCoro::waitFor(manager.getSingleFile(http.url("/s.png")));
        QVERIFY(second.has_value());
        QCOMPARE(cachedFileBytes(*second), QByteArray("new!"));
        QCOMPARE(http.count("/s.png"), 2);
        QCOMPARE(filesIn(manager.directory()).size(), 1);
    }

    void downloadsAtMostTheLimitAtOnce() {
        QTemporaryDir base;
        LoopbackHttpFixture http;
        for (int i = 0; i < 6; ++i) http.route("/p/" + QByteArray::number(i) + ".jpg", {200, "pic", true});
        // The last value limits this manager to two downloads at a time.
        FileCacheManager manager(FileCacheConfig{QStringLiteral("limited"), kDayMs, 100,
                                                 FileCacheConfig::MetadataStore::JsonFile, 2},
                                 base.path());
        std::vector<QCoro::Task<std::optional<QString>>> tasks;
        for (int i = 0; i < 6; ++i) tasks.push_back(manager.getSingleFile(http.url(QStringLiteral("/p/%1.jpg").arg(i))));
        // Held answers keep the first two downloads running, so the other four have to wait in the
        // limiter.
        QTRY_COMPARE(http.held(), 2);
        QCOMPARE(manager.limiter().running(), 2);
        QCOMPARE(manager.limiter().waiting(), 4);
        // A release ends two downloads, which lets the next two start; three rounds serve the six.
        // The wait at the top of the loop gives the next pair time to arrive.
        for (int round = 0; round < 3; ++round) {
            QTRY_COMPARE(http.held(), 2);
            http.release();
        }
        for (auto &t : tasks) QVERIFY(QCoro::waitFor(t).has_value());
        // The highest number ever held covers the moments between the checks, too.
        QCOMPARE(http.maxHeldAtOnce(), 2);
        QCOMPARE(http.requests().size(), 6);
        QCOMPARE(manager.limiter().running(), 0);
    }

    void removeAndEmpty_data() {
        QTest::addColumn<int>("store");
        QTest::newRow("database store") << int(FileCacheConfig::MetadataStore::Database);
        QTest::newRow("json store") << int(FileCacheConfig::MetadataStore::JsonFile);
    }
    void removeAndEmpty() {
        QFETCH(int, store);
        QTemporaryDir base;
        LoopbackHttpFixture http;
        http.route("/1.png", {200, "one"});
        http.route("/2.png", {200, "two"});
        const FileCacheConfig config{QStringLiteral("removal"), kDayMs, 100, FileCacheConfig::MetadataStore(store), 10};
        QString one;
        {
            // The inner scope ends this manager before a second one opens the same folder, as a
            // restart would.
            FileCacheManager manager(config, base.path());
            one = *QCoro::waitFor(manager.getSingleFile(http.url("/1.png")));
            QVERIFY(QCoro::waitFor(manager.getSingleFile(http.url("/2.png"))).has_value());
        }
        // The store survives a restart: known files are not downloaded again.
        FileCacheManager manager(config, base.path());
        // The same path comes back and the count stays at 2, so the record was read from the
        // store.
        QCOMPARE(QCoro::waitFor(manager.getSingleFile(http.url("/1.png"))), std::optional(one));
        QCOMPARE(http.requests().size(), 2);

        QVERIFY(QCoro::waitFor(manager.removeFile(http.url("/1.png"))).ok());
        QVERIFY(!QFile::exists(one));
        QCOMPARE(filesIn(manager.directory()).size(), 1);
        QVERIFY(QCoro::waitFor(manager.emptyCache()).ok());
        QCOMPARE(filesIn(manager.directory()).size(), 0);
        QVERIFY(QCoro::waitFor(manager.getSingleFile(http.url("/2.png"))).has_value());
        // A second request shows that emptying the cache removed the record as well as the file.
        QCOMPARE(http.count("/2.png"), 2);
    }

    // A removal asked for while the URL's download is on its way removes the
    // file that download brings: nothing of the URL stays behind.
    void removalWaitsForTheDownloadOnItsWay() {
        QTemporaryDir base;
        LoopbackHttpFixture http;
        http.route("/slow.png", {200, "slow", true});
        FileCacheManager manager(FileCacheConfig{QStringLiteral("removing"), kDayMs, 100}, base.path());
        auto download = manager.getSingleFile(http.url("/slow.png"));
        // The request has to be at the server before the removal is asked for, otherwise the two
        // would not overlap.
        QTRY_COMPARE(http.held(), 1);
        auto removal = manager.removeFile(http.url("/slow.png"));
        http.release();
        // The caller still gets a path, although the removal deletes that file right after.
        QVERIFY(QCoro::waitFor(download).has_value());
        QVERIFY(QCoro::waitFor(removal).ok());
        QCOMPARE(filesIn(manager.directory()).size(), 0);
        // The new route does not hold, so the next download can finish without a release().
        http.route("/slow.png", {200, "slow"});
        QVERIFY(QCoro::waitFor(manager.getSingleFile(http.url("/slow.png"))).has_value());
        QCOMPARE(http.count("/slow.png"), 2);
    }

    // The application quits (or a test ends) while downloads wait for the
    // server's answer: every request is aborted and its manager deleted
    // before the application object goes, each download ends at once as
    // failed and leaves no file, the late answer reaches nothing, and the
    // cache fetches again on a manager of its own afterwards.
    void quittingEndsDownloadsOnTheirWay() {
        QTemporaryDir base;
        LoopbackHttpFixture http;
        http.route("/held.png", {200, "late", true});
        http.route("/held.bin", {200, "late", true});
        FileCacheManager manager(FileCacheConfig{QStringLiteral("quitting"), kDayMs, 100}, base.path());
        auto cached = manager.getSingleFile(http.url("/held.png"));
        QPointer<QNetworkAccessManager> network = newAppNetworkManager();
        const QString target = base.path() + QStringLiteral("/direct.bin");
        auto direct = downloadToFile(network.data(), http.url("/held.bin"), target, 60000);
        QTRY_COMPARE(http.held(), 2);
        QList<QPointer<QNetworkReply>> replies;
        // The search goes down from the application object, so it finds the replies of both
        // network managers. The pointers turn null on deletion, which is checked below.
        for (QNetworkReply *r : QCoreApplication::instance()->findChildren<QNetworkReply *>()) replies << r;
        QCOMPARE(replies.size(), 2);

        endAppNetworkManagers();
        // No event loop runs between the call and these checks, so both downloads must have ended
        // inside endAppNetworkManagers().
        QVERIFY(cached.isReady());
        QVERIFY(direct.isReady());
        QCOMPARE(QCoro::waitFor(cached), std::nullopt);
        const DownloadOutcome outcome = QCoro::waitFor(direct);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.error.isEmpty());
        QVERIFY(network.isNull());
        for (const auto &r : replies) QVERIFY(r.isNull());
        http.release();
        // Leaves time for a late answer to do harm before the folders are examined.
        QTest::qWait(100);
        QCOMPARE(filesIn(manager.directory()).size(), 0);
        // The pattern also catches a partial file named after the target with something added.
        QVERIFY(QDir(base.path()).entryList({QStringLiteral("direct.bin*")}, QDir::Files | QDir::Hidden).isEmpty());

        http.route("/held.png", {200, "now"});
        const std::optional<QString> again = QCoro::waitFor(manager.getSingleFile(http.url("/held.png")));
        QVERIFY(again.has_value());
        QCOMPARE(cachedFileBytes(*again), QByteArray("now"));
    }

    void avatarPrefetchSkipsEmptyAndRepeatedUrls() {
        LoopbackHttpFixture http;
        http.route("/avatar/a.png", {200, "A"});
        http.route("/avatar/b.png", {200, "B"});
        AvatarCacheManager::prefetchUrls({QString(), http.url("/avatar/a.png"), http.url("/avatar/a.png"),
                                          http.url("/avatar/b.png")});
        // The prefetch is not waited for, so the test polls. Of the four entries one is empty and
        // one is a repeat, which leaves two requests.
        QTRY_COMPARE(http.requests().size(), 2);
        QCOMPARE(http.requests(), (QList<QByteArray>{"/avatar/a.png", "/avatar/b.png"}));
        // A failed prefetch is silent.
        QCoro::waitFor(AvatarCacheManager::prefetch(http.url("/avatar/missing.png")));
        QCOMPARE(AvatarCacheManager::instance().config().cacheKey, QStringLiteral("avatarCache"));
        QCOMPARE(AvatarCacheManager::instance().config().maxNrOfCacheObjects, 500);
        // 2592000 seconds are 30 days. In milliseconds that no longer fits a 32-bit int, hence the
        // LL.
        QCOMPARE(AvatarCacheManager::instance().config().stalePeriodMs, 2592000LL * 1000);
        QTRY_COMPARE(filesIn(AvatarCacheManager::instance().directory()).size(), 2);
        // The files are on disk before their records are: join both downloads
        // (no new request) so that the removal finds a's record.
        QVERIFY(QCoro::waitFor(AvatarCacheManager::instance().getSingleFile(http.url("/avatar/a.png"))));
        QVERIFY(QCoro::waitFor(AvatarCacheManager::instance().getSingleFile(http.url("/avatar/b.png"))));
        // Two avatars and the failed missing.png make three; the two calls above added none.
        QCOMPARE(http.requests().size(), 3);
        QVERIFY(QCoro::waitFor(AvatarCacheManager::removeFile(http.url("/avatar/a.png"))).ok());
        QCOMPARE(filesIn(AvatarCacheManager::instance().directory()).size(), 1);
        QVERIFY(QCoro::waitFor(AvatarCacheManager::clearAll()).ok());
        QCOMPARE(filesIn(AvatarCacheManager::instance().directory()).size(), 0);

        const auto &chat = ChatImageCacheManager::_instance().config();
        QCOMPARE(chat.cacheKey, QStringLiteral("chat_image_cache_v1"));
        QCOMPARE(chat.maxNrOfCacheObjects, 5000);
        // 15552000 seconds are 180 days.
        QCOMPARE(chat.stalePeriodMs, 15552000LL * 1000);
        QCOMPARE(chat.maxConcurrentDownloads, 10);
        QVERIFY(chat.store == FileCacheConfig::MetadataStore::JsonFile);
    }

    void memoryImageCacheKeepsItsBudget() {
        // An image of 100 by 100 pixels at 4 bytes each takes 40000 bytes, so the budget of 120000
        // holds exactly three.
        MemoryImageCache cache(3 * 100 * 100 * 4);
        auto image = [](int fill) {
            QImage i(100, 100, QImage::Format_ARGB32);
            i.fill(fill);
            return i;
        };
        cache.insert(QStringLiteral("a"), image(1));
        cache.insert(QStringLiteral("b"), image(2));
        cache.insert(QStringLiteral("c"), image(3));
        QVERIFY(!cache.find(QStringLiteral("a")).isNull()); // a is now the most recent
        // A fourth image would bring the total to 160000 bytes. Because a has just been looked up,
        // b is the least recently used and has to go.
        cache.insert(QStringLiteral("d"), image(4));
        QVERIFY(cache.find(QStringLiteral("b")).isNull());
        QVERIFY(!cache.find(QStringLiteral("a")).isNull());
        QCOMPARE(cache.count(), 3);
        QVERIFY(cache.bytes() <= 3 * 100 * 100 * 4);
        cache.clear();
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.bytes(), 0);
    }
};

LIRUNE_TEST_MAIN(MediaCachesTest)
#include "media_caches_test.moc"
