#pragma once

// The conversation state of a running app against the test backend: alice
// signed in (restored from the keychain), her WebSocket connected, the local
// database open, system notifications and sounds on the fake platform, and
// time on the fake clock.
#include "backend_fixture.h"
#include "core/di/app_container.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/preferences.h"
#include "fake_scheduler.h"
#include "features/chat/providers/chat_list_notifier.h"

#include <QCoroTask>
#include <QStandardPaths>
#include <memory>

namespace lirune::test {

template <typename T>
DbResult<T> waitDb(DbFuture<T> future) {
    testserver::TestServer::waitUntil([&] { return future.isReady(); }, 10000);
    return future.isReady() ? future.result() : DbResult<T>::failure(QStringLiteral("timed out"));
}

// Opens the process's local database once (tests empty it in between).
inline void openLocalDatabase() {
    if (localDatabase().isOpen()) return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/db");
    QVERIFY(waitDb(localDatabase().open(dir)).ok());
}

struct ChatListRig {
    std::unique_ptr<FakeScheduler> sched = std::make_unique<FakeScheduler>();
    std::unique_ptr<BackendFixture> be = std::make_unique<BackendFixture>();
    testserver::TestUser alice, bob, carol;
    std::unique_ptr<AppContainer> c;
    bool _markerHandler = false;
    int _markers = 0;
    int _markersSent = 0;

    ~ChatListRig() {
        c.reset();
        settle();
        be.reset();
        sched.reset();
    }

    testserver::TestServer &server() { return be->server; }
    FakePlatform &platform() { return *be->platform; }
    std::shared_ptr<ChatListNotifier> list() { return c->read(chatListProvider); }
    const ChatListState &state() { return list()->state(); }

    // The backend with three users; nothing of the app yet.
    bool startBackend() {
        if (!be->start()) return false;
        alice = server().createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));
        bob = server().createUser(QStringLiteral("bobby"), QStringLiteral("secret123"), QStringLiteral("Bob"));
        carol = server().createUser(QStringLiteral("carol"), QStringLiteral("secret123"), QStringLiteral("Carol"));
        Preferences::instance().clear();
        waitDb(localDatabase().clearAll());
        DesktopNotificationService::resetForTests();
        QCoro::waitFor(DesktopNotificationService::instance().initialize());
        return true;
    }

    // Alice signed in and connected.
    bool startApp() {
        platform().secureStore->values.insert(QStringLiteral("auth_token"), server().issueToken(alice.id));
        c = std::make_unique<AppContainer>();
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        if (auth->state().status != AuthStatus::authenticated) return false;
        auto ws = c->read(webSocketServiceProvider);
        return waitUntil([&] { return ws->state() == WSConnectionState::connected; }) &&
               server().waitForSockets(alice.id, 1);
    }

    bool start() { return startBackend() && startApp(); }

    static bool waitUntil(const std::function<bool()> &condition, int ms = 5000) {
        return testserver::TestServer::waitUntil(condition, ms);
    }
    // Runs what the event loop and the fake clock have due, without moving time.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            if (sched) sched->flush();
        }
    }
    // Moves the clock past the reload throttle.
    void pastThrottle() { sched->advance(ChatListNotifier::kThrottleMs + 1); }

    // A full load of the list, waited for (with the throttle behind it).
    void load() {
        pastThrottle();
        QCoro::waitFor(list()->loadFromServer());
        settle();
    }

    // Pushes a frame to alice and waits until every handler of it has run
    // (a marker frame sent behind it has arrived).
    bool pushAndWait(const Json &frame) {
        if (!_markerHandler) {
            _markerHandler = true;
            c->read(webSocketServiceProvider)->registerHandler(QStringLiteral("test_marker"), [this](const Json &) {
                ++_markers;
            });
        }
        const int target = ++_markersSent;
        server().push(alice.id, frame);
        server().push(alice.id, Json::object({{"type", "test_marker"}}));
        return waitUntil([&] { return _markers >= target; });
    }

    const ChatItem *row(const QString &chatId) { return list()->rowInMap(chatId); }
    QStringList ids(const ChatRows &rows) {
        QStringList out;
        for (const ChatItem &r : rows) out << r.id;
        return out;
    }
    int requests(const QString &path, const QByteArray &method = {}) { return server().requestCount(path, method); }
};

} // namespace lirune::test
