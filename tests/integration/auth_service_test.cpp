/*
 * Drives the sign-in service of an application container against a local test server and checks
 * what restoring, signing in, registering, editing the profile and signing out leave in the
 * service's state, the secure store, the preferences, the database and the memory caches. A test
 * first puts a token, a scripted answer or cached data in place and then builds the container,
 * because the restore acts on what it finds at that moment. The fixture with its server and fake
 * platform is new for each test, while the database and the preferences belong to the process and
 * are emptied in between. Restarts of the application are played by building a second container
 * over the same stores.
 */
#include "backend_fixture.h"
#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/memory_image_cache.h"
#include "core/services/offline_message_queue.h"
#include "core/services/session/session_data.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/preferences.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/utils/wallet_orders.h"
#include "features/wallet/widgets/wallet_status_cache.h"
#include "shared/desktop/desktop_selection.h"
#include "test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>

using namespace lirune;
using testserver::TestUser;

namespace {
// How the server misbehaves at a restore.
enum class Trouble { Status, Garbage, Redirect, CutShort, Certificate };
} // namespace

// Polls for up to 10 seconds and turns a timeout into a failed result, so a database that never
// answers shows up as a failed ok() check instead of a hanging test run. The result is read only
// once the future is ready.
template <typename T>
DbResult<T> restoreWaitDb(DbFuture<T> future) {
    testserver::TestServer::waitUntil([&] { return future.isReady(); }, 10000);
    return future.isReady() ? future.result() : DbResult<T>::failure(QStringLiteral("timed out"));
}

class AuthServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::BackendFixture> _be;
    // Made anew on the fresh server before each test. Tokens are issued for its id, while the
    // client's cache owner and the stored user_id are compared with its uuid.
    TestUser _alice;
    // Lives as long as the test object, not one test, because the database is opened in it once
    // and stays open between tests.
    QTemporaryDir _dbDir;

    // Reads the fake store directly instead of asking the service, so it shows what a later start
    // would find. A missing key gives an empty string, which is why isEmpty() stands for "no
    // credentials left".
    QString storedToken() { return _be->platform->secureStore->values.value(QStringLiteral("auth_token")); }

    // A container whose sign-in service has finished restoring.
    std::unique_ptr<AppContainer> startApp() {
        auto c = std::make_unique<AppContainer>();
        auto auth = c->read(authServiceProvider);
        // Without this wait a test could look at the state while the restore is still under way.
        // Whatever the restore should find has to be stored before startApp() is called.
        QCoro::waitFor(auth->waitForRestore());
        return c;
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        QVERIFY(_dbDir.isValid());
        // Opened only if it is not open yet, as localDatabase() is one object for the whole
        // process. A failure here makes Qt Test skip the test functions, which could not work
        // without the database.
        if (!localDatabase().isOpen()) QVERIFY(restoreWaitDb(localDatabase().open(_dbDir.path())).ok());
    }
    // Qt Test calls this before each data row too, so a queue or a cached chat from one row cannot
    // reach the next. The server has to be started before the account is created on it.
    void init() {
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        _alice = _be->server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        Preferences::instance().clear();
        QVERIFY(restoreWaitDb(localDatabase().clearAll()).ok());
    }
    void cleanup() { _be.reset(); }

    void noStoredTokenMeansSignedOutWithoutRequests() {
        auto c = startApp();
        QCOMPARE(c->read(authServiceProvider)->state().status, AuthStatus::unauthenticated);
        // Zero requests shows that a missing token is settled locally, without asking the server
        // who the user is.
        QCOMPARE(_be->server.requests().size(), 0);
    }

    void storedTokenRestoresSession() {
        // Only the token is stored, so the name and uuid checked below must have come from the
        // server's answer.
        _be->platform->secureStore->values.insert(QStringLiteral("auth_token"), _be->server.issueToken(_alice.id));
        auto c = startApp();
        const AuthState &s = c->read(authServiceProvider)->state();
        QCOMPARE(s.status, AuthStatus::authenticated);
        QCOMPARE(s.user->uuid, _alice.uuid);
        QCOMPARE(s.user->username, QStringLiteral("alice"));
    }

    // Server down: signed out without an error, and the token stays for the next start.
    void offlineRestoreKeepsCredentials() {
        const QString token = _be->server.issueToken(_alice.id);
        _be->platform->secureStore->values.insert(QStringLiteral("auth_token"), token);
        ApiConfig::configure(QStringLiteral("127.0.0.1:1"), _be->server.caFile()); // nobody listens
        {
            // The inner block destroys the offline container before the second start, so that one
            // can get the token only from the store and not from an object still in memory.
            auto c = startApp();
            const AuthState &s = c->read(authServiceProvider)->state();
            QCOMPARE(s.status, AuthStatus::unauthenticated);
            QVERIFY(!s.error);
        }
        QCOMPARE(storedToken(), token);
        // Points the client back at the running server, with its CA file, before the second
        // container begins its restore.
        ApiConfig::configure(_be->server.host(), _be->server.caFile());
        auto c = startApp();
        QCOMPARE(c->read(authServiceProvider)->state().status, AuthStatus::authenticated);
    }

    // A stored token the server refuses and cannot renew: the session ends
    // with its own text, the client drops the credentials, and none of the
    // logout teardown runs (the cached data of the account stays).
    void expiredTokenWithFailedRenewal() {
        const QString token = _be->server.issueToken(_alice.id);
        _be->platform->secureStore->values.insert(QStringLiteral("auth_token"), token);
        _be->server.revokeToken(token, false); // neither valid nor refreshable
        session::setCacheOwner(_alice.uuid);   // left by the earlier session
        QCoro::waitFor(DesktopNotificationService::instance().initialize());
        // Built by hand instead of with startApp(), because the wallet object has to be fetched
        // before the restore is over. Its address is the mark that later tells whether the wallet
        // state was replaced.
        AppContainer c;
        auto auth = c.read(authServiceProvider);
        const auto walletBefore = c.read(walletProvider);
        QCoro::waitFor(auth->waitForRestore());
        const AuthState &s = auth->state();
        QCOMPARE(s.status, AuthStatus::unauthenticated);
        QCOMPARE(s.error, std::optional<QString>(QStringLiteral("登录已过期，请重新登录")));
        QVERIFY(!s.user && !s.token);
        // The refused token leads to exactly one attempt at renewal; the failed attempt is not
        // repeated.
        QCOMPARE(_be->server.requestCount(QStringLiteral("/auth/refresh")), 1);
        // Retries while the event loop runs, since the credentials may be cleared a little after
        // waitForRestore() has returned.
        QTRY_VERIFY(storedToken().isEmpty()); // the client clears the credentials
        // No teardown: the data stays the account's, the conversation state is
        // not discarded, notifications are not cancelled.
        QCOMPARE(session::cacheOwner(), _alice.uuid);
        // The same address means that the provider still holds the old wallet object. After a real
        // logout the addresses differ, as logoutRunsEveryStepEvenWhenOneFails() checks.
        QCOMPARE(c.read(walletProvider).get(), walletBefore.get());
        QCOMPARE(_be->platform->notifier->cancelAllCalls, 0);
    }

    // A 403 that carries the backend's own code and message ends the session through logout. In
    // contrast to an expired token, no error text remains in the state.
    void otherRefusalRunsLogout() {
        const QString token = _be->server.issueToken(_alice.id);
        _be->platform->secureStore->values.insert(QStringLiteral("auth_token"), token);
        _be->server.failNext("GET", QStringLiteral("/user/me"), 403,
                             QByteArray(R"({"code":1003,"message":"账号已被封禁","data":null})"));
        auto c = startApp();
        const AuthState &s = c->read(authServiceProvider)->state();
        QCOMPARE(s.status, AuthStatus::unauthenticated);
        QVERIFY(!s.error);
        QVERIFY(storedToken().isEmpty());
    }

    // Only the backend's own refusal of the session ends it at restore; a
    // server that is down, answers garbage or pages of a proxy or firewall,
    // redirects, fails its certificate, or answers 200 with an error code or
    // without a user leaves the token, the cached data and the offline queue
    // for a later try.
    void restoreAgainstTroubledServer_data() {
        // The enum travels through the table as an int and is cast back in the test. The error
        // column holds an empty string where the state should have no error.
        QTest::addColumn<int>("trouble");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepsSession");
        QTest::addColumn<QString>("error");
        // Used below with 500, 400 and 200, and the session survives each time: an error code in
        // the body is not enough by itself to count as a refusal of the session.
        const QByteArray envelope(R"({"code":5001,"message":"维护中","data":null})");
        QTest::newRow("503 plain") << int(Trouble::Status) << 503 << QByteArray("down") << true << "";
        QTest::newRow("500 with envelope") << int(Trouble::Status) << 500 << envelope << true << "";
        QTest::newRow("200 not JSON") << int(Trouble::Garbage) << 200 << QByteArray("<html>") << true << "";
        QTest::newRow("200 JSON array") << int(Trouble::Garbage) << 200 << QByteArray("[1]") << true << "";
        QTest::newRow("302 elsewhere") << int(Trouble::Redirect) << 302 << QByteArray() << true << "";
        // The body stops inside the data object. The test also announces a longer body for this
        // row and closes the connection early.
        QTest::newRow("200 cut short") << int(Trouble::CutShort) << 200 << QByteArray(R"({"code":0,"data":{)") << true << "";
        // Status 0 and the empty body are placeholders, as no script is installed for this row. It
        // is the only row that expects an error text.
        QTest::newRow("untrusted certificate") << int(Trouble::Certificate) << 0 << QByteArray() << true
                                               << "证书验证失败";
        QTest::newRow("404 page of a proxy") << int(Trouble::Status) << 404
                                             << QByteArray("<html><body>Not Found</body></html>") << true << "";
        QTest::newRow("403 page of a firewall") << int(Trouble::Status) << 403
                                                << QByteArray("<html><body>Access denied</body></html>") << true << "";
        QTest::newRow("403 JSON that is no envelope") << int(Trouble::Status) << 403
                                                      << QByteArray(R"({"error":"forbidden"})") << true << "";
        QTest::newRow("400 with envelope") << int(Trouble::Status) << 400 << envelope << true << "";
        QTest::newRow("200 with an error code") << int(Trouble::Status) << 200 << envelope << true << "";
        QTest::newRow("200 without a user") << int(Trouble::Status) << 200
                                            << QByteArray(R"({"code":0,"message":"ok","data":null})") << true << "";
        // The only row that ends the session. The two other 403 rows lack the code and message of
        // the backend, so the status alone does not decide; here both come together.
        QTest::newRow("403 refusal") << int(Trouble::Status) << 403
                                     << QByteArray(R"({"code":1003,"message":"账号已被封禁","data":null})") << false << "";
    }
    void restoreAgainstTroubledServer() {
        QFETCH(int, trouble);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepsSession);
        QFETCH(QString, error);
        const QString token = _be->server.issueToken(_alice.id);
        _be->platform->secureStore->values.insert(QStringLiteral("auth_token"), token);
        // A normal start first makes alice the owner of the cache, so the later check of the owner
        // has something to find. The chat and the queue are written after it, which leaves only
        // the troubled start to change them.
        QCOMPARE(startApp()->read(authServiceProvider)->state().status, AuthStatus::authenticated);
        QCOMPARE(session::cacheOwner(), _alice.uuid);
        ChatModel cached;
        cached.id = QStringLiteral("cached-chat");
        cached.name = QStringLiteral("Cached");
        QVERIFY(restoreWaitDb(localDatabase().chatModels().put(cached)).ok());
        // One queued message in its stored JSON form, written under the queue's own key. The list
        // is later compared as text, so even a rewritten entry with the same meaning would fail
        // the test.
        const QStringList queued{QStringLiteral(R"({"id":"q-1","chatId":"c-1","type":0,"content":"later","createdAt":"2026-01-01T10:00:00","retryCount":0})")};
        const QString queueKey = QString::fromLatin1(OfflineMessageQueue::kStorageKey);
        Preferences::instance().setStringList(queueKey, queued);

        testserver::RouteScript s;
        s.method = "GET";
        s.path = QStringLiteral("/user/me");
        s.status = status;
        s.body = body;
        s.times = -1;
        // The target lies on the same test server, so a client that followed the redirect would
        // leave a request for /elsewhere that can be counted.
        if (Trouble(trouble) == Trouble::Redirect)
            s.headers.append(qMakePair(QByteArray("Location"), QByteArray("https://" + _be->server.host().toUtf8() + "/api/v1/elsewhere")));
        // The header promises 4000 bytes but the body has 18, and then the connection closes. The
        // client must notice the shortfall rather than treat status 200 as success.
        if (Trouble(trouble) == Trouble::CutShort) {
            s.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("4000")));
            s.close = true;
        }
        // With an empty CA file the client has no ground to accept the server's certificate. The
        // script is left out because the connection should fail before a request is sent.
        if (Trouble(trouble) == Trouble::Certificate) ApiConfig::configure(_be->server.host(), QString());
        else _be->server.script(s);
        // The start above may already have asked for /user/me, so the certificate row compares
        // with this count and not with zero.
        const int before = _be->server.requestCount(QStringLiteral("/user/me"));
        {
            auto c = startApp();
            const AuthState &state = c->read(authServiceProvider)->state();
            QCOMPARE(state.status, AuthStatus::unauthenticated);
            // A missing error and an empty one both become an empty string here, to match the rows
            // without an expected text.
            QCOMPARE(state.error.value_or(QString()), error);
        }
        // Guards the redirect row: the answer must not be followed, even to the same host. In the
        // other rows nothing points there.
        QCOMPARE(_be->server.requestCount(QStringLiteral("/elsewhere")), 0);
        if (Trouble(trouble) == Trouble::Certificate)
            QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), before);
        // The queue is the user's, whatever happens to the session.
        QCOMPARE(Preferences::instance().getStringList(queueKey).value_or(QStringList()), queued);
        // Read before the branch because both outcomes depend on it: a refusal must have emptied
        // the table, other trouble must have left the one chat.
        const auto chats = restoreWaitDb(localDatabase().chatModels().findAll());
        QVERIFY(chats.ok());
        // A refusal runs the logout teardown, so token and cached chats both go, while the queue
        // checked above stays. There is no kept token to try again, hence the early return.
        if (!keepsSession) {
            QTRY_VERIFY(storedToken().isEmpty());
            QVERIFY(chats.value().isEmpty());
            return;
        }
        QCOMPARE(storedToken(), token);
        QCOMPARE(session::cacheOwner(), _alice.uuid);
        QCOMPARE(chats.value().size(), 1);
        QCOMPARE(chats.value().first().id, cached.id);
        // The server is well again: the kept token signs in.
        _be->server.clearScripts();
        // Needed for the certificate row, which changed the client's settings instead of scripting
        // the server. Without it the last start would fail there again.
        ApiConfig::configure(_be->server.host(), _be->server.caFile());
        QCOMPARE(startApp()->read(authServiceProvider)->state().status, AuthStatus::authenticated);
    }

    void loginOutcomes_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("scripted"); // empty: the real endpoint answers
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("accepted") << "secret123" << QByteArray() << 0 << true << "";
        // An empty errorStart on a failing row means that the server's own message is expected,
        // not a text made by the client.
        QTest::newRow("wrong password") << "nope" << QByteArray() << 0 << false << "";
        // Code 0 claims success, but the data has no token. The client has to report a parse error
        // and stay signed out.
        QTest::newRow("code 0 without token") << "secret123" << QByteArray(R"({"code":0,"message":"ok","data":{"user":{}}})")
                                             << 200 << false << "Parse error: ";
    }
    void loginOutcomes() {
        QFETCH(QString, password);
        QFETCH(QByteArray, scripted);
        QFETCH(int, status);
        QFETCH(bool, signedIn);
        QFETCH(QString, errorStart);
        // Rows without a scripted body go to the real endpoint, which checks the password itself;
        // their status of 0 is then unused.
        if (!scripted.isEmpty()) _be->server.failNext("POST", QStringLiteral("/auth/login"), status, scripted);
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QList<AuthStatus> seen;
        // Connected after startApp() has waited for the restore, so the first status recorded
        // belongs to the login and must be loading.
        connect(auth.get(), &AuthService::stateChanged, this,
                [&](const AuthState &next, const AuthState &) { seen.append(next.status); });
        const auto r = QCoro::waitFor(auth->login(QStringLiteral("alice"), password, QStringLiteral("dev-1"), QStringLiteral("box")));
        QCOMPARE(seen.first(), AuthStatus::loading);
        QCOMPARE(auth->state().status, signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);
        QCOMPARE(r.isSuccess(), signedIn);
        if (signedIn) {
            QCOMPARE(storedToken(), *auth->state().token);
            QCOMPARE(_be->platform->secureStore->values.value(QStringLiteral("user_id")), _alice.uuid);
        } else if (errorStart.isEmpty()) {
            // The same text reaches the caller in the answer and the interface through the state.
            QCOMPARE(auth->state().error, std::optional<QString>(r.message)); // the server's message
            QVERIFY(!r.message.isEmpty());
        } else {
            QVERIFY(auth->state().error->startsWith(errorStart));
            // Code -1 marks a failure found by the client while reading the answer; it does not
            // come from the server, whose scripted code was 0.
            QCOMPARE(r.code, qint64(-1));
        }
        // The password went out exactly as typed, in the fixed key order.
        const auto req = _be->server.lastRequest(QStringLiteral("/auth/login"));
        // Compares an ordered list, so a changed key order fails as well as a missing or extra
        // key.
        QCOMPARE(req->bodyKeys(), (QStringList{"username", "password", "device_id", "device_type", "device_name"}));
        QVERIFY(!test::capturedLog().join(QLatin1Char('\n')).contains(QLatin1String("secret123")));
    }

    // Registration: the body goes out in its fixed key order with every text
    // exactly as typed; a refusal passes the server's answer on; a success
    // answer that cannot be read is a failure, not code 0.
    void registerOutcomes_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QByteArray>("scripted"); // empty: the real endpoint answers
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message"); // expected answer message; empty: the server's own
        QTest::newRow("accepted") << "newbie_1" << QByteArray() << true << "";
        // The name is in use because init() created alice, so the real endpoint refuses it.
        QTest::newRow("name taken") << "alice" << QByteArray() << false << "";
        QTest::newRow("code 0 without token")
            << "newbie_1" << QByteArray(R"({"code":0,"message":"ok","data":{"user":{"uuid":"u-9"}}})") << false
            << "Parse error: token missing";
        // This row and the next do carry a token. They show that a token must not be kept when the
        // user beside it cannot be read: first the user is a string, then its uuid is the number
        // 5.
        QTest::newRow("code 0 with a user that is no object")
            << "newbie_1" << QByteArray(R"({"code":0,"message":"ok","data":{"token":"t-9","user":"u-9"}})") << false
            << "Parse error: ";
        QTest::newRow("code 0 with a user of the wrong kinds")
            << "newbie_1" << QByteArray(R"({"code":0,"message":"ok","data":{"token":"t-9","user":{"uuid":5}}})")
            << false << "Parse error: ";
    }
    void registerOutcomes() {
        QFETCH(QString, username);
        QFETCH(QByteArray, scripted);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        if (!scripted.isEmpty()) _be->server.failNext("POST", QStringLiteral("/auth/register"), 200, scripted);
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QList<AuthStatus> seen;
        connect(auth.get(), &AuthService::stateChanged, this,
                [&](const AuthState &next, const AuthState &) { seen.append(next.status); });
        // The blanks around the password and the nickname are deliberate: trimming either one
        // would change the body compared below.
        const auto r = QCoro::waitFor(auth->registerUser(username, QStringLiteral(" pass word "), QStringLiteral("  New Bie "),
                                                         QStringLiteral("dev-1"), QStringLiteral("box")));
        QCOMPARE(seen.first(), AuthStatus::loading);
        QCOMPARE(auth->state().status, signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);
        QCOMPARE(r.isSuccess(), signedIn);
        if (signedIn) {
            QCOMPARE(auth->state().user->username, username);
            QCOMPARE(auth->state().user->nickname, QStringLiteral("  New Bie "));
            QCOMPARE(storedToken(), *auth->state().token);
            QCOMPARE(_be->platform->secureStore->values.value(QStringLiteral("user_id")), auth->state().user->uuid);
        } else {
            QVERIFY(storedToken().isEmpty());
            // The failed attempt must leave no token in the running client either, or later
            // requests would still go out with it.
            QVERIFY(!c->read(apiClientProvider)->token());
            QVERIFY(!auth->state().user);
            if (message.isEmpty()) {
                // A refusal by the server has a positive code, which sets it apart from the -1 of
                // an unreadable answer below.
                QVERIFY(r.code > 0);
                QVERIFY(!r.message.isEmpty());
            } else {
                QCOMPARE(r.code, qint64(-1));
                QVERIFY2(r.message.startsWith(message), qPrintable(r.message));
            }
            QCOMPARE(auth->state().error, std::optional<QString>(r.message));
        }
        const auto req = _be->server.lastRequest(QStringLiteral("/auth/register"));
        QCOMPARE(req->bodyKeys(),
                 (QStringList{"username", "password", "nickname", "device_id", "device_type", "device_name"}));
        const Json body = *parseJson(req->body);
        QCOMPARE(body["password"], Json(" pass word "));
        QCOMPARE(body["nickname"], Json("  New Bie "));
        QCOMPARE(body["device_id"], Json("dev-1"));
        // The test passes only a device id and a device name; the type is filled in by the client.
        QCOMPARE(body["device_type"], Json("macos"));
        QCOMPARE(body["device_name"], Json("box"));
        // Searched without the outer blanks, so a trimmed copy of the password in the log would be
        // found too.
        QVERIFY(!test::capturedLog().join(QLatin1Char('\n')).contains(QLatin1String("pass word")));
    }

    void logoutRunsEveryStepEvenWhenOneFails() {
        // Makes one logout step fail. The log line checked after logout proves that the failure
        // happened, and the checks after it prove that the other steps ran all the same.
        _be->platform->notifier->failCancel = true;
        QCoro::waitFor(DesktopNotificationService::instance().initialize());
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        QCOMPARE(auth->state().status, AuthStatus::authenticated);
        auto walletBefore = c->read(walletProvider);
        // Copied now because the state has no user after logout, and the id is still needed to
        // look up the red packet.
        const QString userId = auth->state().user->id;
        RedPacketInfo seen;
        seen.id = QStringLiteral("rp1");
        seen.isClaimed = true;
        WalletStatusCache::_instance().cacheRedPacket(userId, seen);
        // At 40 by 30 pixels and 4 bytes each the picture takes 4800 bytes. It goes into both
        // image caches, so each has something to lose at logout.
        QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        MemoryImageCache::instance().insert(QStringLiteral("avatar-of-alice"), picture);
        MemoryImageCache::chatPictures().insert(QStringLiteral("picture-alice-sent"), picture);
        QCoro::waitFor(auth->logout());
        QVERIFY(test::logContains(QStringLiteral("[Auth] Failed to cancel desktop notifications: ")));
        // Nothing decoded for the account stays in memory for the next one.
        QCOMPARE(MemoryImageCache::instance().count(), 0);
        QCOMPARE(MemoryImageCache::chatPictures().count(), 0);
        QCOMPARE(MemoryImageCache::chatPictures().bytes(), 0);
        QCOMPARE(auth->state().status, AuthStatus::unauthenticated);
        QVERIFY(!auth->state().user && !auth->state().token && !auth->state().error);
        // The whole store must be empty, not just the token: user_id was written at login as well.
        QVERIFY(_be->platform->secureStore->values.isEmpty());
        QVERIFY(!c->read(apiClientProvider)->token());
        QVERIFY(c->read(walletProvider).get() != walletBefore.get()); // wallet state starts afresh
        QVERIFY(!WalletStatusCache::_instance().getCachedRedPacket(userId, QStringLiteral("rp1")));
    }

    // Recharge orders swiped away on the wallet page stay hidden after the
    // account signs out and in again: the ids are kept with the account.
    void dismissedRechargeOrdersSurviveLogout() {
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        const QList<Json> orders{Json::parse(R"({"id":41,"status":"pending","amount":5})"),
                                 Json::parse(R"({"id":42,"status":"approved","amount":1})")};
        {
            // The inner block destroys this page before logout, so the second one can learn of the
            // dismissed order only through the preferences.
            WalletOrders page(&Preferences::instance());
            page.setOrders(orders);
            // The order has the number 41 as its id in the JSON, while dismiss() takes it as text.
            page.dismiss(QStringLiteral("41"));
        }
        QCoro::waitFor(auth->logout());
        QCOMPARE(auth->state().status, AuthStatus::unauthenticated);
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        WalletOrders again(&Preferences::instance());
        // Gets the same two orders again, as if the server still listed them. Order 41 is filtered
        // out and only the card of 42 remains.
        again.setOrders(orders);
        QCOMPARE(again.cards().size(), 1);
        QCOMPARE(again.cards()[0].id, QStringLiteral("42"));
    }

    // The next account in the same run starts at the chats tab with no chat
    // (nor its title and avatar) and no panel of the previous one.
    void logoutResetsTheDesktopSelection() {
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        // Moves the tab, the chat and the panel away from their resting values, so that each check
        // after logout sees a real reset and not an untouched default.
        desktop::switchTab(*c, kTabContacts);
        desktop::openChat(*c, SelectedChatInfo{QStringLiteral("c1"), QStringLiteral("Alice's chat"), std::nullopt, ChatType::group});
        desktop::openPanel(*c, DesktopProfileInfo{DesktopPanelType::user, QStringLiteral("7")});
        QCoro::waitFor(auth->logout());
        QCOMPARE(c->read(desktopNavIndexProvider)->value(), int(kTabChats));
        QVERIFY(!c->read(selectedChatIdProvider)->value());
        // The chat's id and its details are held by separate providers, so clearing one does not
        // show that the other is clear.
        QVERIFY(!c->read(selectedChatInfoProvider)->value());
        QCOMPARE(c->read(desktopProfileProvider)->value().type, DesktopPanelType::none);
    }

    void updateProfileWithEmptyAvatarRemovesIt() {
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        // An absent value leaves its field out of the request, while an empty string is sent. With
        // a nickname, an empty avatar and two absent values the body has just the keys nickname
        // and avatar.
        const auto r = QCoro::waitFor(auth->updateProfile(QStringLiteral("Alice A"), std::nullopt, QString(), std::nullopt));
        QCOMPARE(r.code, qint64(0));
        QCOMPARE(auth->state().user->nickname, QStringLiteral("Alice A"));
        QCOMPARE(auth->state().user->avatar, std::optional<QString>(QString()));
        // Asks for the PUT by name because the restore and other reads use GET on the same path.
        const auto req = _be->server.lastRequest(QStringLiteral("/user/me"), "PUT");
        QCOMPARE(req->bodyKeys(), (QStringList{"nickname", "avatar"}));
    }

    void updateProfileWithoutUserChangesNoState() {
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        // Gives the client a valid token without a login, so the server accepts the update while
        // the service has no user. The answer must not create one in the state.
        c->read(apiClientProvider)->setToken(_be->server.issueToken(_alice.id));
        QCoro::waitFor(auth->updateProfile(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("bio")));
        // Nothing was stored, so the start made no request and this one is the update itself.
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 1);
        QVERIFY(!auth->state().user);
    }

    // The cache belongs to one account: another account's sign-in empties it first.
    void anotherAccountGetsNoTraceOfThePrevious() {
        const TestUser bob = _be->server.createUser(QStringLiteral("bob"), QStringLiteral("secret123"));
        auto c = startApp();
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        QCOMPARE(session::cacheOwner(), _alice.uuid);
        auto aliceWallet = c->read(walletProvider);
        // Alice's session expires (no logout teardown), then Bob signs in.
        _be->server.revokeToken(*auth->state().token, false);
        // This request is the one that meets the revoked token and so ends the session; revoking
        // alone changes nothing on the client.
        QCoro::waitFor(auth->getCurrentUser());
        QTRY_COMPARE(auth->state().status, AuthStatus::unauthenticated);
        // Cleared so that the message looked for below can only come from bob's sign-in.
        test::clearLog();
        QCoro::waitFor(auth->login(QStringLiteral("bob"), QStringLiteral("secret123"), QStringLiteral("d"), QStringLiteral("n")));
        QVERIFY(test::logContains(QStringLiteral("discarding the cached data of the previous one")));
        QCOMPARE(session::cacheOwner(), bob.uuid);
        // The session ended without a teardown, so it is bob's login that has to replace alice's
        // wallet state.
        QVERIFY(c->read(walletProvider).get() != aliceWallet.get());
    }
};

LIRUNE_TEST_MAIN(AuthServiceTest)
#include "auth_service_test.moc"
