// Push registration: a delivered token is uploaded once (never logged), a
// refused upload is retried three times 2 s apart, a failed registration is
// asked again 5 s later, and logout removes only a token that was uploaded.
#include "backend_fixture.h"
#include "core/services/api/api_client.h"
#include "core/services/push_channel.h"
#include "core/services/push_notification_service.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using testserver::TestServer;

namespace {
// Checks how a PushNotificationService turns events from the push channel into uploads and
// removals on this path. A test builds the service, feeds it events with deliver(), and reads the
// outcome from the backend's recorded requests, the log and lastToken(). Two clocks are involved:
// server answers take real time and are waited for, while retry delays pass only when a test
// advances the FakeScheduler. A retry is scheduled only after a refusal was answered, so its log
// line must be awaited before the fake clock is moved.
const QString kTokenPath = QStringLiteral("/user/push-token");
}

// Events reach the service through the process-wide PushChannel, so it must be built before
// deliver() is called. Each test keeps it as a local, which is gone before cleanup() releases the
// client.
class PushNotificationServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _sched;
    std::unique_ptr<test::BackendFixture> _be;
    std::shared_ptr<ApiClient> _client;

    TestServer &server() { return _be->server; }
    // Uploads and removals share one path, so they are told apart by HTTP method.
    int posts() { return server().requestCount(kTokenPath, "POST"); }
    int deletes() { return server().requestCount(kTokenPath, "DELETE"); }
    // Plays the platform's part. Without an argument it passes an invalid QVariant, which the
    // service treats differently from an empty string.
    static void deliver(const QString &method, const QVariant &argument = {}) {
        PushChannel::instance().invoke(method, argument);
    }
    // For lines that depend on a server answer. Lines logged during deliver() itself are checked
    // directly with logContains().
    static bool waitForLog(const QString &line) {
        return TestServer::waitUntil([&] { return test::logContains(line); });
    }

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    void init() {
        _sched = std::make_unique<FakeScheduler>();
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        const auto alice = server().createUser(QStringLiteral("alice"));
        _client = std::make_shared<ApiClient>();
        _client->setToken(server().issueToken(alice.id));
        // Several tests check that a line is absent, so lines from earlier tests must not remain.
        test::clearLog();
    }
    void cleanup() {
        // The client goes before the server it talks to, and the scheduler goes last.
        _client.reset();
        _be.reset();
        _sched.reset();
    }

    // Empty and repeated tokens upload nothing; a new token does; logout
    // removes the uploaded token once. The token's text is never logged.
    void tokenUploadedOnceAndClearedAtLogout() {
        PushNotificationService service(_client);
        deliver(QStringLiteral("onToken"));
        // An empty string gets past the missing-argument check and is stopped by the next one,
        // hence two different log lines.
        deliver(QStringLiteral("onToken"), QString());
        QVERIFY(test::logContains(QStringLiteral("onToken without a token")));
        QVERIFY(test::logContains(QStringLiteral("Empty token ignored")));

        deliver(QStringLiteral("onToken"), QStringLiteral("tok-first-7f3a"));
        // No event loop runs between these two calls, so the first upload is still unanswered: the
        // repeat is recognised from the token delivered, not from a finished upload.
        deliver(QStringLiteral("onToken"), QStringLiteral("tok-first-7f3a"));
        QVERIFY(test::logContains(QStringLiteral("Token unchanged")));
        deliver(QStringLiteral("onToken"), QStringLiteral("tok-second-91c2"));
        QVERIFY(server().waitForRequests(kTokenPath, 2, 5000, "POST"));
        // A recorded request need not be answered yet; this line is logged once an upload was
        // accepted.
        QVERIFY(waitForLog(QStringLiteral("Token uploaded")));
        // The two uploads run side by side: either may arrive first.
        QList<QByteArray> bodies;
        for (const auto &r : server().requests(kTokenPath, "POST")) bodies << r.body;
        std::sort(bodies.begin(), bodies.end());
        // Exactly two bodies, which also proves that the empty and repeated tokens sent nothing.
        QCOMPARE(bodies, (QList<QByteArray>{R"({"push_token":"tok-first-7f3a","device_type":"ios"})",
                                            R"({"push_token":"tok-second-91c2","device_type":"ios"})"}));
        QCOMPARE(service.lastToken(), std::optional<QString>(QStringLiteral("tok-second-91c2")));
        // Only the start of each token is searched for, so a shortened token in the log would be
        // found too.
        QVERIFY(!test::logContains(QStringLiteral("tok-first")));
        QVERIFY(!test::logContains(QStringLiteral("tok-second")));

        QCoro::waitFor(service.clearToken());
        QCOMPARE(deletes(), 1);
        QVERIFY(!service.lastToken());
        // The first call forgot the token, so there is nothing left to remove and the count stays
        // at 1.
        QCoro::waitFor(service.clearToken());
        QCOMPARE(deletes(), 1);
    }

    // The first logout of a run creates the service and sends nothing.
    void logoutWithoutTokenSendsNothing() {
        PushNotificationService service(_client);
        QCoro::waitFor(service.clearToken());
        QCOMPARE(deletes(), 0);
        QCOMPARE(posts(), 0);
    }

    void refusedUploadRetries_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("expectedPosts");
        QTest::addColumn<bool>("givesUp");
        // Sent with HTTP status 200: a non-zero code in the body counts as a refusal just as a 500
        // does.
        const QByteArray code1 = R"({"code":1,"message":"refused","data":null})";
        // Ten refusals outlast every attempt: one upload plus three retries makes 4 posts.
        QTest::newRow("code 1 every time") << 200 << code1 << 10 << 4 << true;
        QTest::newRow("server error every time") << 500 << QByteArray() << 10 << 4 << true;
        // Two refusals use up posts 1 and 2; the third is accepted and no retry follows.
        QTest::newRow("accepted on the third try") << 200 << code1 << 2 << 3 << false;
    }
    // At most four attempts, each a fake 2 s after the previous answer.
    void refusedUploadRetries() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, refusals);
        QFETCH(int, expectedPosts);
        QFETCH(bool, givesUp);
        // Must be in place before the token is delivered. An empty body column becomes nullopt,
        // leaving the body to the test server.
        server().failNext("POST", kTokenPath, status,
                          body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body), refusals);
        PushNotificationService service(_client);
        deliver(QStringLiteral("onToken"), QStringLiteral("tok-retry"));
        // Runs once per expected retry: with 4 posts, attempt goes from 1 to 3 and the log shows
        // 1/3, 2/3 and 3/3.
        for (int attempt = 1; attempt < expectedPosts; ++attempt) {
            QVERIFY(waitForLog(QStringLiteral("Retrying token upload (%1/3)").arg(attempt)));
            QCOMPARE(posts(), attempt);
            // Stops one millisecond short of the delay, so a retry that came early would be seen;
            // the last millisecond then releases it.
            _sched->advance(PushNotificationService::kUploadRetryDelayMs - 1);
            QCOMPARE(posts(), attempt);
            _sched->advance(1);
            QVERIFY(server().waitForRequests(kTokenPath, attempt + 1, 5000, "POST"));
        }
        QVERIFY(waitForLog(givesUp ? QStringLiteral("Token upload failed after 3 retries")
                                   : QStringLiteral("Token uploaded")));
        // Ten delays at once would set off any retry still scheduled, so an unchanged count means
        // none is left.
        _sched->advance(10 * PushNotificationService::kUploadRetryDelayMs);
        QCOMPARE(posts(), expectedPosts);
        // The same token again is taken as unchanged, even after giving up.
        deliver(QStringLiteral("onToken"), QStringLiteral("tok-retry"));
        _sched->advance(10 * PushNotificationService::kUploadRetryDelayMs);
        QCOMPARE(posts(), expectedPosts);
    }

    void registrationFailed_data() {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("logged");
        // An invalid QVariant carries no text, so the service puts in "Unknown error".
        QTest::newRow("no error text") << QVariant() << "Registration failed: Unknown error";
        QTest::newRow("error text") << QVariant(QStringLiteral("no network")) << "Registration failed: no network";
    }
    // A failed registration is asked again 5 s later (which here only logs);
    // payloads that are not JSON objects are dropped with a note.
    void registrationFailed() {
        QFETCH(QVariant, argument);
        QFETCH(QString, logged);
        PushNotificationService service(_client);
        deliver(QStringLiteral("onRegistrationFailed"), argument);
        QVERIFY(test::logContains(logged));
        const QString registered = QStringLiteral("register() called");
        // One millisecond short of the delay nothing may be logged yet; the next one triggers the
        // new registration.
        _sched->advance(PushNotificationService::kRegisterRetryDelayMs - 1);
        QVERIFY(!test::logContains(registered));
        _sched->advance(1);
        QVERIFY(test::logContains(registered));

        // This is valid JSON but an array, so parsing alone is not enough: the payload must be an
        // object.
        deliver(QStringLiteral("onNotification"), QStringLiteral("[1,2]"));
        QVERIFY(test::logContains(QStringLiteral("Failed to parse notification payload")));
        deliver(QStringLiteral("onNotificationTap"), QStringLiteral(R"({"chat_id":"c1"})"));
        QVERIFY(test::logContains(QStringLiteral(R"(Notification tapped: {"chat_id":"c1"})")));
        // Neither the failed registration nor the notifications caused an upload; only a token
        // does.
        QCOMPARE(posts(), 0);
    }

};

// The class with Q_OBJECT lives in this .cpp, so its .moc must be included after it.
LIRUNE_TEST_MAIN(PushNotificationServiceTest)
#include "push_notification_service_test.moc"
