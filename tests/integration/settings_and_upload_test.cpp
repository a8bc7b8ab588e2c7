/*
 * Runs the settings and upload services against a test backend and checks both what they return
 * and how many requests reached the server. A test first puts settings, a delay or a canned answer
 * into the server, then builds a service on the shared client and waits for its coroutine. The
 * request counts tell a cached answer from a fetched one where the values alone would look the
 * same. Settings also pass through Preferences, which outlives a service object, so that store has
 * to be emptied between tests.
 */
#include "backend_fixture.h"
#include "core/services/api/api_client.h"
#include "core/services/api/system_settings_service.h"
#include "core/services/storage/preferences.h"
#include "core/services/upload_service.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;

// Qt Test runs the private slots as tests, with init() and cleanup() around every data row. A slot
// ending in _data fills the rows for the slot of the same name, and its column names and types
// must match the QFETCH lines there.
class SettingsAndUploadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::BackendFixture> _be;
    std::shared_ptr<ApiClient> _client;

private Q_SLOTS:
    // A new fixture per row lets the request counts start at zero. Preferences is one instance for
    // the whole process: without clear(), settings cached by an earlier row would answer here and
    // the expected requests would not be made.
    void init() {
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        const auto alice = _be->server.createUser(QStringLiteral("alice"));
        _client = std::make_shared<ApiClient>();
        _client->setToken(_be->server.issueToken(alice.id));
        Preferences::instance().clear();
    }
    // The client goes first, while the server it talks to still exists.
    void cleanup() {
        _client.reset();
        _be.reset();
    }

    void answerIsReadAndCached() {
        _be->server.setSetting("app_update_url", "https://example.org/get");
        // The numbers 0 and 1 are deliberately not JSON booleans, so neither flag leaves its
        // default: registration stays on and the forced update stays off.
        _be->server.setSetting("allow_register", 0);
        _be->server.setSetting("app_force_update", 1);
        _be->server.setSetting("max_image_size", 12);
        SystemSettingsService service(_client);
        const SystemSettings s = QCoro::waitFor(service.getSettings());
        QCOMPARE(s.appUpdateUrlIos, QStringLiteral("https://example.org/get"));
        QVERIFY(s.allowRegister);   // only JSON false turns it off
        QVERIFY(!s.appForceUpdate); // only JSON true turns it on
        QCOMPARE(s.maxImageSize, qint64(12));
        // The server setting is called app_update_url, but the cached text holds the value under
        // app_update_url_ios. Both names matter when the cache format changes.
        const auto cached = parseJson(*Preferences::instance().getString(QStringLiteral("system_settings_cache")));
        QCOMPARE(QString::fromStdString((*cached)["app_update_url_ios"].get<std::string>()), QStringLiteral("https://example.org/get"));
        // Memory copy: no second request, and every later read answers the
        // same settings (the copy is handed out, never used up).
        for (int read = 2; read <= 3; ++read) {
            const SystemSettings again = QCoro::waitFor(service.getSettings());
            QCOMPARE(again.maxImageSize, qint64(12));
            QCOMPARE(again.appUpdateUrlIos, QStringLiteral("https://example.org/get"));
            // Comparing the whole JSON form also covers the fields not checked by name.
            QCOMPARE(again.toJson(), s.toJson());
        }
        QCOMPARE(_be->server.requestCount(QStringLiteral("/app/settings")), 1);
    }

    void unreadableAnswerGivesDefaults_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("fraction") << QByteArray("10.5");
        QTest::newRow("quoted number") << QByteArray("\"10\"");
    }
    void unreadableAnswerGivesDefaults() {
        QFETCH(QByteArray, value);
        // The row text is parsed and dereferenced unchecked, so a new row must be valid JSON even
        // when its type is wrong for the setting.
        _be->server.setSetting("max_image_size", *parseJson(value));
        SystemSettingsService service(_client);
        const SystemSettings s = QCoro::waitFor(service.getSettings());
        QCOMPARE(s.maxImageSize, qint64(10));
        QVERIFY(s.allowRegister);
        // Defaults are not remembered: the next call asks again.
        QCoro::waitFor(service.getSettings());
        // The default is 10, which a lenient reading of 10.5 or "10" could also give. The count
        // settles it: an accepted answer would have been cached and left one request, not two.
        QCOMPARE(_be->server.requestCount(QStringLiteral("/app/settings")), 2);
    }

    // Cache age in minutes -> whether the server is asked.
    void cacheAge_data() {
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<bool>("asksServer");
        QTest::newRow("29 min") << qint64(29) << false;
        QTest::newRow("31 min") << qint64(31) << true;
        // A negative age puts the stamp five minutes ahead of the clock. Such a cache counts as
        // stale, not as very fresh.
        QTest::newRow("written in the future") << qint64(-5) << true;
    }
    void cacheAge() {
        QFETCH(qint64, ageMinutes);
        QFETCH(bool, asksServer);
        FakeScheduler clock;
        SystemSettings cached;
        // 77 marks the cached copy. The server path gives 100, so the value shows which source
        // answered.
        cached.maxFileSize = 77;
        Preferences::instance().setString(QStringLiteral("system_settings_cache"), toJsonText(cached.toJson()));
        // The stamp is counted back from the clock in milliseconds: 29 minutes is 1,740,000 ms
        // earlier, and -5 gives 300,000 ms later.
        Preferences::instance().setInt(QStringLiteral("system_settings_cache_time"), clock.nowMs() - ageMinutes * 60000);
        SystemSettingsService service(_client);
        const SystemSettings s = QCoro::waitFor(service.getSettings());
        QCOMPARE(_be->server.requestCount(QStringLiteral("/app/settings")), asksServer ? 1 : 0);
        QCOMPARE(s.maxFileSize, asksServer ? qint64(100) : qint64(77));
    }

    // The official lists: an element that is not text fails only the set read
    // from its list; the limits are still read, kept and cached. A value that
    // is not a list at all makes the whole answer unreadable.
    void officialSets_data() {
        QTest::addColumn<QByteArray>("users");
        QTest::addColumn<QByteArray>("groups");
        QTest::addColumn<QByteArray>("channels");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("userIds");  // "!" = the set fails
        QTest::addColumn<QStringList>("chatIds");
        const QStringList failed{QStringLiteral("!")};
        // "both" is in the two lists and must end up in the chat set once. Sets are compared, so
        // order does not matter.
        QTest::newRow("groups and channels merge")
            << QByteArray(R"(["u1"])") << QByteArray(R"(["g1","both"])") << QByteArray(R"(["both","c1"])") << true
            << QStringList{"u1"} << QStringList{"g1", "both", "c1"};
        // The 7 fails the user set only. Null in place of the channel list counts as an empty
        // list, so the chats are still g1.
        QTest::newRow("number among the users")
            << QByteArray(R"(["u1",7])") << QByteArray(R"(["g1"])") << QByteArray("null") << true
            << failed << QStringList{"g1"};
        // One bad channel fails the merged chat set as a whole; the valid c1 is not kept.
        QTest::newRow("object among the channels")
            << QByteArray(R"(["u1"])") << QByteArray("[]") << QByteArray(R"(["c1",{"id":"c2"}])") << true
            << QStringList{"u1"} << failed;
        // Null as an element is a failure, unlike null in place of the list.
        QTest::newRow("null among the groups")
            << QByteArray("[]") << QByteArray(R"([null])") << QByteArray("[]") << true
            << QStringList{} << failed;
        // With an unreadable answer the sets are empty rather than failed, and the image limit
        // falls back to 10 although the server has 12.
        QTest::newRow("users not a list")
            << QByteArray(R"({"u1":true})") << QByteArray("[]") << QByteArray("[]") << false
            << QStringList{} << QStringList{};
    }
    void officialSets() {
        QFETCH(QByteArray, users);
        QFETCH(QByteArray, groups);
        QFETCH(QByteArray, channels);
        QFETCH(bool, readable);
        QFETCH(QStringList, userIds);
        QFETCH(QStringList, chatIds);
        _be->server.setSetting("official_users", *parseJson(users));
        _be->server.setSetting("official_groups", *parseJson(groups));
        _be->server.setSetting("official_channels", *parseJson(channels));
        _be->server.setSetting("max_image_size", 12);
        // Turns a row's list into the expected result: "!" becomes nullopt, while an empty list
        // becomes a set that is present but empty. The two must not be confused.
        const auto expect = [](const QStringList &ids) -> std::optional<QSet<QString>> {
            if (ids == QStringList{QStringLiteral("!")}) return std::nullopt;
            return QSet<QString>(ids.begin(), ids.end());
        };
        {
            // The block ends this service's life, so its memory copy cannot answer for the second
            // service below.
            SystemSettingsService service(_client);
            QCOMPARE(QCoro::waitFor(service.settings()).maxImageSize, readable ? qint64(12) : qint64(10));
            QCOMPARE(QCoro::waitFor(service.officialUsers()), expect(userIds));
            QCOMPARE(QCoro::waitFor(service.officialChats()), expect(chatIds));
            // The three calls share one request even in the unreadable row, whereas two
            // getSettings() calls after an unreadable answer ask twice.
            QCOMPARE(_be->server.requestCount(QStringLiteral("/app/settings")), 1);
        }
        QCOMPARE(Preferences::instance().getString(QStringLiteral("system_settings_cache")).has_value(), readable);
        if (!readable) return;
        // The cache keeps the lists as they came: a new service answers the
        // same from it without asking the server.
        SystemSettingsService again(_client);
        QCOMPARE(QCoro::waitFor(again.settings()).maxImageSize, qint64(12));
        QCOMPARE(QCoro::waitFor(again.officialUsers()), expect(userIds));
        QCOMPARE(QCoro::waitFor(again.officialChats()), expect(chatIds));
        // The count covers both services, so still 1 means the second one sent nothing.
        QCOMPARE(_be->server.requestCount(QStringLiteral("/app/settings")), 1);
    }

    void syncOfficialContacts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("added");
        QTest::newRow("added 3") << QByteArray(R"({"code":0,"message":"","data":{"added":3}})") << qint64(3);
        QTest::newRow("no added") << QByteArray(R"({"code":0,"message":"","data":{}})") << qint64(0);
        // A nonzero code wins over the data: the 3 in it is ignored.
        QTest::newRow("code 1") << QByteArray(R"({"code":1,"message":"no","data":{"added":3}})") << qint64(0);
        QTest::newRow("added not integer") << QByteArray(R"({"code":0,"message":"","data":{"added":"3"}})") << qint64(0);
    }
    void syncOfficialContacts() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, added);
        // The canned answer has HTTP status 200 in all rows, so the result depends on the body
        // alone.
        _be->server.failNext("POST", QStringLiteral("/user-settings/sync-official-contacts"), 200, body);
        SystemSettingsService service(_client);
        QCOMPARE(QCoro::waitFor(service.syncOfficialContacts()), added);
    }

    void uploadsSendOneFilePartNamedAfterTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        // QImage picks the format from the file suffix, so this writes a real PNG.
        QVERIFY(img.save(path));
        UploadService uploads(_client);
        const auto url = QCoro::waitFor(uploads.uploadAvatar(path));
        QVERIFY(url && !url->isEmpty());
        const auto req = _be->server.lastRequest(QStringLiteral("/upload/avatar"));
        QCOMPARE(req->parts.size(), 1);
        QCOMPARE(req->parts.first().name, QStringLiteral("file"));
        QCOMPARE(req->parts.first().filename, QStringLiteral("photo.png"));
        QCOMPARE(QString::fromUtf8(req->parts.first().contentType), QStringLiteral("image/png"));
        // The stored name is the server's own, never the client's.
        QVERIFY(!url->contains(QLatin1String("photo")));
        // Raw bytes bring no file name of their own, so the part is sent under a fixed one.
        const auto thumb = QCoro::waitFor(uploads.uploadImageData(QByteArray("\xff\xd8\xff", 3)));
        QCOMPARE(_be->server.lastRequest(QStringLiteral("/upload/image"))->parts.first().filename, QStringLiteral("video_thumb.jpg"));
        Q_UNUSED(thumb);
    }

    void sameImageUploadedOnceAtATime() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(path));
        UploadService uploads(_client);
        // The delay keeps the first upload open while the second starts. Without it the first
        // could be finished by then and the second would be accepted.
        _be->server.delayNext("POST", QStringLiteral("/upload/image"), 200);
        // A QCoro task starts running when it is called, not when it is awaited, so the first
        // upload is already under way at the next line.
        auto first = uploads.uploadImage(path);
        auto second = uploads.uploadImage(path);
        // The second call for the same path gives nothing instead of waiting for or sharing the
        // first result.
        QCOMPARE(QCoro::waitFor(second), std::nullopt);
        QVERIFY(QCoro::waitFor(first).has_value());
        // Once the first upload has ended, the same path is accepted again.
        QVERIFY(QCoro::waitFor(uploads.uploadImage(path)).has_value());
        // Three calls but two requests: the refused one never reached the server.
        QCOMPARE(_be->server.requestCount(QStringLiteral("/upload/image")), 2);
        uploads.dispose();
        QCOMPARE(QCoro::waitFor(uploads.uploadImage(path)), std::nullopt);
        QVERIFY(QCoro::waitFor(uploads.uploadAvatar(path)).has_value()); // not affected by dispose
    }

    void failuresGiveNothing_data() {
        QTest::addColumn<QByteArray>("body"); // empty: a missing file
        QTest::newRow("no url") << QByteArray(R"({"code":0,"message":"","data":{}})");
        QTest::newRow("no data") << QByteArray(R"({"code":0,"message":""})");
        // The refusal is in the body's code; the HTTP status is still 200.
        QTest::newRow("refused") << QByteArray(R"({"code":413,"message":"too big","data":null})");
        QTest::newRow("missing file") << QByteArray();
    }
    void failuresGiveNothing() {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("v.mp4"));
        if (!body.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("video");
            // Closing flushes the text to disk before the upload reads the file.
            f.close();
            _be->server.failNext("POST", QStringLiteral("/upload/video"), 200, body);
        }
        UploadService uploads(_client);
        QCOMPARE(QCoro::waitFor(uploads.uploadVideo(path)), std::nullopt);
        if (body.isEmpty()) {
            // A missing file fails before anything is sent, and the log line is the only trace of
            // the cause, since the caller just gets nullopt.
            QCOMPARE(_be->server.requestCount(QStringLiteral("/upload/video")), 0);
            QVERIFY(test::logContains(QStringLiteral("[Upload] Video error: ")));
        }
    }
};

// A Q_OBJECT class defined in a .cpp file needs its .moc included after it, or its meta-object
// code is missing at link time.
LIRUNE_TEST_MAIN(SettingsAndUploadTest)
#include "settings_and_upload_test.moc"
