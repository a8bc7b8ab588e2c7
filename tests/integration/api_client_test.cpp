#include "backend_fixture.h"
#include "core/json/json_reader.h"
#include "core/di/app_container.h"
#include "core/services/api/api_client.h"
#include "core/services/storage/preferences.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using testserver::TestUser;

namespace {

using Tasks = std::vector<QCoro::Task<ApiResponse<Json>>>;

QList<ApiResponse<Json>> waitAll(Tasks &tasks) {
    QList<ApiResponse<Json>> out;
    for (auto &t : tasks) out.append(QCoro::waitFor(t));
    return out;
}

QByteArray envelopeBytes(const char *json) { return QByteArray(json); }

// Requests answered 401 that wait for the refresh already in flight.
int waitingForRefresh() {
    return int(test::capturedLog().filter(QStringLiteral("[API] Waiting for existing token refresh...")).size());
}

} // namespace

class ApiClientTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::BackendFixture> _be;
    TestUser _alice;
    QString _token;

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    void init() {
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        _alice = _be->server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        _token = _be->server.issueToken(_alice.id);
        Preferences::instance().clear();
    }
    void cleanup() { _be.reset(); }

    void identicalGetsShareOneRequest() {
        ApiClient client;
        client.setToken(_token);
        _be->server.delayNext("GET", QStringLiteral("/user/me"), 100);
        auto a = client.get(QStringLiteral("/user/me"));
        auto b = client.get(QStringLiteral("/user/me"));
        const auto ra = QCoro::waitFor(a);
        const auto rb = QCoro::waitFor(b);
        QCOMPARE(ra.code, 0);
        QCOMPARE(rb.code, 0);
        QCOMPARE(toJsonText(*ra.data), toJsonText(*rb.data));
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 1);
        QVERIFY(test::logContains(QStringLiteral("[API] Request dedup: waiting for GET:")));
    }

    void differentQueryOrPostsAreNotShared() {
        ApiClient client;
        client.setToken(_token);
        Tasks tasks;
        tasks.push_back(client.get(QStringLiteral("/chat/list"), {{QStringLiteral("page"), QStringLiteral("1")}}));
        tasks.push_back(client.get(QStringLiteral("/chat/list"), {{QStringLiteral("page"), QStringLiteral("2")}}));
        tasks.push_back(client.post(QStringLiteral("/user-settings/sync-official-contacts")));
        tasks.push_back(client.post(QStringLiteral("/user-settings/sync-official-contacts")));
        waitAll(tasks);
        QCOMPARE(_be->server.requestCount(QStringLiteral("/chat/list")), 2);
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user-settings/sync-official-contacts")), 2);
    }

    // The waiter gets the first attempt's failure, even when the first caller
    // then succeeds through a retry.
    void waiterGetsFirstFailure_data() {
        QTest::addColumn<int>("mode"); // 0: answer 500, 1: connection dropped
        QTest::addColumn<int>("firstCode");
        QTest::addColumn<QString>("waiterMessage");
        QTest::newRow("server error") << 0 << 500 << "网络异常，请稍后重试";
        QTest::newRow("dropped connection, retried") << 1 << 0 << "无法连接服务器，请检查网络";
    }
    void waiterGetsFirstFailure() {
        QFETCH(int, mode);
        QFETCH(int, firstCode);
        QFETCH(QString, waiterMessage);
        ApiClient client;
        client.setToken(_token);
        if (mode == 0) _be->server.failNext("GET", QStringLiteral("/user/me"), 500, QByteArray("oops"));
        else _be->server.dropNext("GET", QStringLiteral("/user/me"), -1); // Qt itself resends a dropped request
        auto first = client.get(QStringLiteral("/user/me"));
        auto waiter = client.get(QStringLiteral("/user/me"));
        const auto rw = QCoro::waitFor(waiter);
        _be->server.clearScripts(); // the first caller's retry, 500 ms later, gets through
        const auto rf = QCoro::waitFor(first);
        QCOMPARE(rw.code, -1);
        QCOMPARE(rw.message, waiterMessage);
        QCOMPARE(rf.code, qint64(firstCode));
    }

    void threeConcurrent401sShareOneRefresh() {
        ApiClient client;
        client.setToken(_token);
        int expired = 0;
        client.onTokenExpired = [&] { ++expired; };
        _be->server.expireToken(_token);
        // The refresh stays open until all three 401s have met it: a 401 that
        // comes after a finished refresh starts another one.
        _be->server.holdNext("POST", QStringLiteral("/auth/refresh"));
        test::clearLog();
        Tasks tasks;
        tasks.push_back(client.get(QStringLiteral("/user/me")));
        tasks.push_back(client.get(QStringLiteral("/chat/list")));
        tasks.push_back(client.post(QStringLiteral("/user-settings/sync-official-contacts")));
        QTRY_COMPARE(waitingForRefresh(), 2);
        QTRY_COMPARE(_be->server.requestCount(QStringLiteral("/auth/refresh")), 1); // held there
        _be->server.releaseHeld();
        for (const auto &r : waitAll(tasks)) QCOMPARE(r.code, 0);
        QCOMPARE(_be->server.requestCount(QStringLiteral("/auth/refresh")), 1);
        QCOMPARE(expired, 0);
        QVERIFY(client.token() && *client.token() != _token);
        QCOMPARE(_be->platform->secureStore->values.value(QStringLiteral("auth_token")), *client.token());
        // The replays carried the new token.
        const auto last = _be->server.lastRequest(QStringLiteral("/chat/list"));
        QCOMPARE(QString::fromUtf8(last->header("Authorization")), QStringLiteral("Bearer ") + *client.token());
    }

    void failedRefreshEndsSession_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("201") << 201 << envelopeBytes(R"({"code":0,"message":"ok","data":{"token":"new-token"}})");
        QTest::newRow("code not 0") << 200 << envelopeBytes(R"({"code":1001,"message":"no","data":{"token":"new-token"}})");
        QTest::newRow("empty token") << 200 << envelopeBytes(R"({"code":0,"message":"ok","data":{"token":""}})");
        QTest::newRow("refused") << 401 << envelopeBytes(R"({"code":401,"message":"expired","data":null})");
    }
    void failedRefreshEndsSession() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        _be->platform->secureStore->values.insert(QStringLiteral("auth_token"), _token);
        ApiClient client;
        client.setToken(_token);
        int expired = 0;
        client.onTokenExpired = [&] { ++expired; };
        _be->server.expireToken(_token);
        testserver::RouteScript s;
        s.method = "POST";
        s.path = QStringLiteral("/auth/refresh");
        s.status = status;
        s.body = body;
        s.held = true; // both requests meet the refresh in flight
        _be->server.script(s);
        test::clearLog();
        Tasks tasks;
        tasks.push_back(client.get(QStringLiteral("/user/me")));
        tasks.push_back(client.get(QStringLiteral("/chat/list")));
        QTRY_COMPARE(waitingForRefresh(), 1);
        QTRY_COMPARE(_be->server.requestCount(QStringLiteral("/auth/refresh")), 1); // held there
        _be->server.releaseHeld();
        const auto results = waitAll(tasks);
        for (const auto &r : results) QCOMPARE(r.code, 401);
        QCOMPARE(_be->server.requestCount(QStringLiteral("/auth/refresh")), 1);
        QCOMPARE(expired, 2); // once per waiting request
        QVERIFY(!client.token());
        QTRY_VERIFY(_be->platform->secureStore->values.isEmpty());
    }

    void loginRefusalIsNotRefreshed() {
        ApiClient client;
        client.setToken(_token);
        Json body = Json::object();
        body["username"] = "alice";
        body["password"] = "wrong";
        body["device_id"] = "d";
        body["device_type"] = "macos";
        body["device_name"] = "n";
        const auto r = QCoro::waitFor(client.post(QStringLiteral("/auth/login"), body));
        QVERIFY(r.code != 0);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(_be->server.requestCount(QStringLiteral("/auth/refresh")), 0);
        QVERIFY(client.token().has_value());
    }

    void connectionErrorsAreRetriedWithWaits() {
        FakeScheduler clock;
        ApiConfig::configure(QStringLiteral("127.0.0.1:1"), _be->server.caFile()); // nothing listens there
        ApiClient client;
        test::clearLog();
        auto task = client.get(QStringLiteral("/user/me"));
        // Each attempt fails at once; the waits are 500, 1000 and 1500 ms.
        const auto retries = [] {
            return test::capturedLog().filter(QStringLiteral("[API] Retrying request")).size();
        };
        QTRY_COMPARE(retries(), 1);
        clock.advance(499);
        QTest::qWait(50);
        QCOMPARE(retries(), 1);
        clock.advance(1);
        QTRY_COMPARE(retries(), 2);
        clock.advance(1000);
        QTRY_COMPARE(retries(), 3);
        clock.advance(1500);
        const auto r = QCoro::waitFor(task);
        QCOMPARE(r.code, -1);
        QCOMPARE(r.message, QStringLiteral("网络连接失败，请检查网络设置"));
        QCOMPARE(retries(), 3);
    }

    // A request waiting out its pause before a retry ends when its client is
    // disposed, or goes with its container: the caller has its failure at
    // once, no retry leaves later, and no timer of it is left.
    void disposeEndsRetryPauses_data() {
        QTest::addColumn<bool>("containerGoes");
        QTest::newRow("client disposed") << false;
        QTest::newRow("container goes") << true;
    }
    void disposeEndsRetryPauses() {
        QFETCH(bool, containerGoes);
        FakeScheduler clock;
        ApiConfig::configure(QStringLiteral("127.0.0.1:1"), _be->server.caFile()); // nothing listens there
        auto container = std::make_unique<AppContainer>();
        std::shared_ptr<ApiClient> client = container->read(apiClientProvider);
        std::weak_ptr<ApiClient> watch = client;
        test::clearLog();
        const auto retries = [] {
            return test::capturedLog().filter(QStringLiteral("[API] Retrying request")).size();
        };
        auto task = client->get(QStringLiteral("/user/me"));
        QTRY_COMPARE(retries(), 1);
        QVERIFY(!task.isReady());
        if (containerGoes) {
            client.reset();
            container.reset();
            QVERIFY(watch.expired());
        } else {
            client->dispose();
        }
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task).code, qint64(-1));
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(5000);
        QTest::qWait(50);
        QCOMPARE(retries(), 1);
    }

    void httpErrorsAreNeverRetried_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << 404 << qint64(404) << "请求的资源不存在";
        QTest::newRow("408") << 408 << qint64(408) << "请求失败";
        QTest::newRow("429") << 429 << qint64(429) << "请求失败";
        QTest::newRow("403") << 403 << qint64(403) << "没有权限";
        QTest::newRow("503") << 503 << qint64(503) << "服务器繁忙，请稍后重试";
    }
    void httpErrorsAreNeverRetried() {
        QFETCH(int, status);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        ApiClient client;
        client.setToken(_token);
        _be->server.failNext("GET", QStringLiteral("/user/me"), status, QByteArray("not json"));
        const auto r = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        QCOMPARE(r.code, code);
        QCOMPARE(r.message, message);
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 1);
    }

    void errorBodyCarriesServerCodeAndMessage() {
        ApiClient client;
        client.setToken(_token);
        _be->server.failNext("GET", QStringLiteral("/user/me"), 400, QByteArray(R"({"code":4001,"message":"名字太长"})"));
        auto r = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        QCOMPARE(r.code, qint64(4001));
        QCOMPARE(r.message, QStringLiteral("名字太长"));
        _be->server.failNext("GET", QStringLiteral("/user/me"), 400, QByteArray(R"({"code":"x","message":5})"));
        r = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        QCOMPARE(r.code, qint64(400));
        QCOMPARE(r.message, QStringLiteral("服务器错误"));
    }

    void unreadableSuccessAnswers() {
        ApiClient client;
        client.setToken(_token);
        _be->server.failNext("GET", QStringLiteral("/user/me"), 200, QByteArray("[1,2,3]"));
        QCOMPARE(QCoro::waitFor(client.get(QStringLiteral("/user/me"))).message, QStringLiteral("响应格式错误"));
        _be->server.failNext("GET", QStringLiteral("/user/me"), 200, QByteArray(R"({"code":"0","data":{}})"));
        QCOMPARE(QCoro::waitFor(client.get(QStringLiteral("/user/me"))).message, QStringLiteral("发生未知错误"));
        const JsonConverter<QString> needsName = [](const Json &j) { return JsonReader(j).text("no_such_key_is_int"); };
        _be->server.failNext("GET", QStringLiteral("/user/me"), 200,
                             QByteArray(R"({"code":0,"message":"","data":{"no_such_key_is_int":3}})"));
        const auto typed = QCoro::waitFor(client.get<QString>(QStringLiteral("/user/me"), {}, needsName));
        QCOMPARE(typed.code, qint64(-1));
        QCOMPARE(typed.message, QStringLiteral("发生未知错误"));
        QVERIFY(test::logContains(QStringLiteral("[API] Unexpected error in GET /user/me: ")));
        // Code 0 without data is a success with nothing in it.
        _be->server.failNext("GET", QStringLiteral("/user/me"), 200, QByteArray(R"({"code":0})"));
        const auto empty = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        QCOMPARE(empty.code, qint64(0));
        QVERIFY(!empty.data);
    }

    // Answers a hostile or broken server gives: a redirect is never followed
    // (it would carry the token or a password elsewhere), and a body cut
    // short is a broken connection, not an answer.
    void hostileAnswers_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("302 on a GET") << QByteArray("GET") << "/user/me" << 302 << false << qint64(-1) << "未知错误";
        QTest::newRow("307 on the sign-in") << QByteArray("POST") << "/auth/login" << 307 << false << qint64(-1) << "未知错误";
        QTest::newRow("308 on a PUT") << QByteArray("PUT") << "/user/me" << 308 << false << qint64(-1) << "未知错误";
        QTest::newRow("200 cut short") << QByteArray("GET") << "/user/me" << 200 << true << qint64(-1)
                                       << "无法连接服务器，请检查网络";
    }
    void hostileAnswers() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, cutShort);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        ApiClient client;
        client.setToken(_token);
        testserver::RouteScript s;
        s.method = method;
        s.path = path;
        s.status = status;
        s.times = -1;
        if (cutShort) {
            s.body = QByteArray(R"({"code":0,"message":"","data":{"id":1,)");
            s.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("5000")));
            s.close = true;
        } else {
            s.body = QByteArray(R"({"code":0,"message":"","data":{"token":"t"}})");
            s.headers.append(qMakePair(QByteArray("Location"), QByteArray("https://" + _be->server.host().toUtf8() + "/api/v1/elsewhere")));
        }
        _be->server.script(s);
        ApiResponse<Json> r;
        if (method == "GET") {
            r = QCoro::waitFor(client.get(path));
        } else {
            Json body = Json::object();
            body["username"] = "alice";
            body["password"] = "secret123";
            r = QCoro::waitFor(method == "POST" ? client.post(path, body) : client.put(path, body));
        }
        QCOMPARE(r.code, code);
        QCOMPARE(r.message, message);
        QVERIFY(!r.data);
        QCOMPARE(_be->server.requestCount(QStringLiteral("/elsewhere")), 0);
    }

    // A server that keeps the line busy with a byte now and then never lets
    // the idle time-out fire; the request still ends at its deadline.
    void tricklingAnswerEndsAtTheDeadline() {
        FakeScheduler clock;
        ApiClient client;
        client.setToken(_token);
        testserver::RouteScript s;
        s.method = "GET";
        s.path = QStringLiteral("/user/me");
        s.status = 200;
        s.body = QByteArray(R"({"code":0,"message":")") + QByteArray(2000, 'x') + R"(","data":null})";
        s.dripMs = 5;
        _be->server.script(s);
        auto task = client.get(QStringLiteral("/user/me"));
        QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/me"), 1));
        // Steps well under the idle time-out, with bytes arriving in each, until
        // the retry after the deadline reached the server.
        for (int step = 0; step < 20 && _be->server.requestCount(QStringLiteral("/user/me")) < 2; ++step) {
            QTest::qWait(30);
            clock.advance(5000);
        }
        const auto r = QCoro::waitFor(task);
        QCOMPARE(r.code, qint64(0)); // the retry got the real answer
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 2);
        QVERIFY(test::logContains(QStringLiteral("Receive timeout after the request's deadline")));
    }

    // An answer longer than a REST answer may be is refused, not gathered.
    void oversizedAnswerIsRefused() {
        ApiClient client;
        client.setToken(_token);
        QByteArray body = R"({"code":0,"message":"","data":")";
        body += QByteArray(17 * 1024 * 1024, 'x') + "\"}";
        _be->server.failNext("GET", QStringLiteral("/user/me"), 200, body);
        const auto r = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        QCOMPARE(r.code, qint64(-1));
        QCOMPARE(r.message, QStringLiteral("未知错误"));
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 1);
    }

    void disposedClientSendsNothing() {
        ApiClient client;
        client.setToken(_token);
        _be->server.delayNext("GET", QStringLiteral("/user/me"), 300);
        auto first = client.get(QStringLiteral("/user/me"));
        auto waiter = client.get(QStringLiteral("/user/me"));
        QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/me"), 1));
        client.dispose();
        QCOMPARE(QCoro::waitFor(waiter).code, qint64(-1));
        QCOMPARE(QCoro::waitFor(first).code, qint64(-1));
        _be->server.clearRequests();
        const auto after = QCoro::waitFor(client.post(QStringLiteral("/user-settings/sync-official-contacts")));
        QCOMPARE(after.code, qint64(-1));
        QCOMPARE(after.message, QStringLiteral("客户端已释放"));
        QTest::qWait(50);
        QCOMPARE(_be->server.requests().size(), 0);
    }

    // The container goes while a GET of its client is in flight, and work
    // still holding the client keeps it for a while (or lets it go at once):
    // the caller gets a failure, a request not yet on its way never goes out,
    // and nothing that arrives later resumes the finished request (the
    // server answering late or dropping the connection).
    void containerDestroyedWithGetInFlight_data() {
        QTest::addColumn<bool>("sent");       // the request reached the server before the container went
        QTest::addColumn<bool>("drop");       // the server drops the connection instead of answering late
        QTest::addColumn<bool>("clientKept"); // a holder keeps the disposed client beyond the container
        QTest::newRow("not yet sent, late answer") << false << false << true;
        QTest::newRow("not yet sent, dropped") << false << true << true;
        QTest::newRow("waiting, late answer") << true << false << true;
        QTest::newRow("waiting, dropped") << true << true << true;
        QTest::newRow("not yet sent, client gone") << false << true << false;
        QTest::newRow("waiting, client gone") << true << true << false;
    }
    void containerDestroyedWithGetInFlight() {
        QFETCH(bool, sent);
        QFETCH(bool, drop);
        QFETCH(bool, clientKept);
        auto container = std::make_unique<AppContainer>();
        std::shared_ptr<ApiClient> client = container->read(apiClientProvider);
        client->setToken(_token);
        // A connection to the server is open already.
        QCOMPARE(QCoro::waitFor(client->get(QStringLiteral("/user/me"))).code, qint64(0));
        testserver::RouteScript script;
        script.method = "GET";
        script.path = QStringLiteral("/user/me");
        script.action = drop ? testserver::RouteScript::Action::Drop : testserver::RouteScript::Action::Respond;
        script.delayMs = 200;
        _be->server.script(script);

        auto task = client->get(QStringLiteral("/user/me"));
        if (!clientKept) client.reset();
        if (sent) QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/me"), 2));
        container.reset();
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task).code, qint64(-1));
        QTest::qWait(500); // whatever the server does with the request happens now
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), sent ? 2 : 1);
        client.reset();
        QTest::qWait(50);
    }

    // The caller of a request is the client's last owner and lets go of it
    // in the code the request's end resumes: when the client's own dispose
    // cancels it (before or after it reached the server), or when its answer
    // arrives. The client goes inside that call without anything touching it
    // or its replies afterwards, and later network work reaches nothing.
    void lastOwnerLetsGoWhenItsRequestEnds_data() {
        QTest::addColumn<bool>("sent");     // the request reached the server first
        QTest::addColumn<bool>("disposed"); // the client's dispose ends it (else the answer does)
        QTest::newRow("cancelled before it went out") << false << true;
        QTest::newRow("cancelled while the server holds it") << true << true;
        QTest::newRow("answered") << true << false;
    }
    void lastOwnerLetsGoWhenItsRequestEnds() {
        QFETCH(bool, sent);
        QFETCH(bool, disposed);
        auto client = std::make_shared<ApiClient>();
        client->setToken(_token);
        QCOMPARE(QCoro::waitFor(client->get(QStringLiteral("/user/me"))).code, qint64(0)); // a connection is open
        if (disposed) _be->server.delayNext("GET", QStringLiteral("/user/me"), 200);
        ApiClient *raw = client.get();
        std::weak_ptr<ApiClient> watch = client;
        auto caller = [](std::shared_ptr<ApiClient> owner) -> QCoro::Task<qint64> {
            auto request = owner->get(QStringLiteral("/user/me"));
            const ApiResponse<Json> r = co_await std::move(request);
            owner.reset(); // the last owner lets go here
            co_return r.code;
        };
        auto task = caller(std::move(client));
        if (sent) QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/me"), 2));
        if (disposed) {
            raw->dispose();
            QVERIFY(task.isReady());
        }
        QCOMPARE(QCoro::waitFor(task), disposed ? qint64(-1) : qint64(0));
        QVERIFY(watch.expired());
        QTest::qWait(300); // whatever the server still does with the request happens now
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), sent ? 2 : 1);
    }

    void receiveTimeout() {
        FakeScheduler clock;
        ApiClient client;
        client.setToken(_token);
        _be->server.hangNext("GET", QStringLiteral("/user/me"), 4);
        auto task = client.get(QStringLiteral("/user/me"));
        for (int attempt = 0; attempt < 4; ++attempt) {
            QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/me"), attempt + 1));
            QTest::qWait(20);
            clock.advance(30000); // receive time-out
            QTest::qWait(20);
            clock.advance(500 * (attempt + 1)); // the retry's wait
        }
        const auto r = QCoro::waitFor(task);
        QCOMPARE(r.message, QStringLiteral("服务器响应超时"));
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 4);
    }

    void untrustedCertificateFails() {
        ApiConfig::configure(_be->server.host(), QString()); // the test CA is not trusted now
        ApiClient client;
        const auto r = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        QCOMPARE(r.message, QStringLiteral("证书验证失败"));
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user/me")), 0);
    }

    // Neither the client's retry rule nor Qt's silent resend of a request
    // whose connection closed sends a payment twice.
    void sendOnceIsNotRetried() {
        ApiClient client;
        client.setToken(_token);
        _be->server.dropNext("POST", QStringLiteral("/user-settings/sync-official-contacts"), 5);
        const auto r = QCoro::waitFor(
            client.post(QStringLiteral("/user-settings/sync-official-contacts"), std::nullopt, RequestOptions{true}));
        QCOMPARE(r.code, qint64(-1));
        QCOMPARE(_be->server.requestCount(QStringLiteral("/user-settings/sync-official-contacts")), 1);
    }

    // A retried upload sends its whole body again.
    void retriedUploadRebuildsBody() {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/lirune-upload-XXXXXX.png"));
        QVERIFY(file.open());
        const QByteArray bytes(20000, 'x');
        file.write(bytes);
        file.flush();
        ApiClient client;
        client.setToken(_token);
        _be->server.dropNext("POST", QStringLiteral("/upload/image"));
        MultipartForm form;
        form.files.append({QStringLiteral("file"), QStringLiteral("photo.png"), QString(), file.fileName(), {}});
        const auto r = QCoro::waitFor(client.upload(QStringLiteral("/upload/image"), form));
        QCOMPARE(r.code, qint64(0));
        const auto reqs = _be->server.requests(QStringLiteral("/upload/image"));
        QCOMPARE(reqs.size(), 2);
        const auto *part = reqs.last().part(QStringLiteral("file"));
        QVERIFY(part);
        QCOMPARE(part->filename, QStringLiteral("photo.png"));
        QCOMPARE(part->data.size(), bytes.size());
    }

    void tokenNeverReachesTheLog() {
        test::clearLog();
        ApiClient client;
        client.setToken(_token);
        _be->server.expireToken(_token);
        QCOMPARE(QCoro::waitFor(client.get(QStringLiteral("/user/me"))).code, qint64(0));
        const QString all = test::capturedLog().join(QLatin1Char('\n'));
        QVERIFY(!all.isEmpty());
        QVERIFY(!all.contains(_token));
        QVERIFY(!all.contains(*client.token()));
    }
};

LIRUNE_TEST_MAIN(ApiClientTest)
#include "api_client_test.moc"
