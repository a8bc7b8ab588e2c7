#pragma once

// Message lists of alice's chat with bob against the test backend: the REST
// client and chat service signed in as alice, her WebSocket connected over
// the real channel, the process-wide local database open in a temporary
// folder, the offline queue fresh, time on the fake clock.
#include "backend_fixture.h"
#include "core/di/app_container.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_qt_channel.h"
#include "core/services/offline_message_queue.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/preferences.h"
#include "fake_scheduler.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_provider.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <memory>

namespace lirune::test {

using testserver::TestServer;

template <class T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

template <class T>
DbResult<T> awaitDb(DbFuture<T> f) {
    auto wrap = [](DbFuture<T> future) -> QCoro::Task<DbResult<T>> { co_return co_await future; };
    return QCoro::waitFor(wrap(f));
}

// Starts a task; the flag (shared, so it may outlive the caller) turns true
// when the task is done.
inline std::shared_ptr<bool> startTask(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    }(std::move(task), done);
    return done;
}

// Opens the process-wide local database once per test process.
inline bool openMessageDatabase() {
    static QTemporaryDir dir;
    if (localDatabase().isOpen()) return true;
    return awaitDb(localDatabase().open(dir.path())).ok();
}

struct MessageRig {
    // The fake clock starts at the real time, as the backend stamps messages with it.
    std::unique_ptr<FakeScheduler> sched =
        std::make_unique<FakeScheduler>(Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()));
    BackendFixture be;
    testserver::TestUser alice, bob;
    QString chat;
    QString token;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<ChatService> chats;
    std::shared_ptr<WebSocketService> ws;
    QList<Json> newMessageFrames; // every "new_message" alice's socket handed on (after the lists)

    testserver::TestServer &server() { return be.server; }

    bool start(bool connect = true) {
        if (!be.start() || !openMessageDatabase()) return false;
        if (!awaitDb(localDatabase().clearAll()).ok()) return false;
        Preferences::instance().clear();
        OfflineMessageQueue::resetForTests();
        alice = server().createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));
        bob = server().createUser(QStringLiteral("bobby"), QStringLiteral("secret123"), QStringLiteral("Bob"));
        chat = server().createPrivateChat(alice.id, bob.id);
        token = server().issueToken(alice.id);
        client = std::make_shared<ApiClient>();
        client->setToken(token);
        chats = std::make_shared<ChatService>(client);
        ws = std::make_shared<WebSocketService>([] { return std::make_unique<WSQtChannel>(); },
                                                [c = client] { return c->token(); });
        return !connect || connectWs();
    }

    bool connectWs() {
        ws->connect(token);
        return testserver::TestServer::waitUntil([&] { return ws->state() == WSConnectionState::connected; });
    }

    ~MessageRig() {
        if (ws) ws->dispose();
        ws.reset();
        // Channels are dropped by posted work: let it run while the fake clock lives.
        settle(20);
        chats.reset();
        if (client) client->dispose();
        client.reset();
        OfflineMessageQueue::resetForTests();
    }

    std::shared_ptr<MessageListNotifier> makeList(const QString &chatId = {}) {
        return std::make_shared<MessageListNotifier>(chatId.isEmpty() ? chat : chatId, chats, ws, client, alice.uuid);
    }

    // Counts "new_message" frames after the lists registered theirs, so a
    // count reached means the lists have handled the frame.
    void watchPushes() {
        ws->registerHandler(QStringLiteral("new_message"), [this](const Json &f) { newMessageFrames.append(f); });
    }
    // Counts frames of a type that reached alice (after the lists' handlers).
    std::shared_ptr<int> countFrames(const QString &type) {
        auto n = std::make_shared<int>(0);
        ws->registerHandler(type, [n](const Json &) { ++*n; });
        return n;
    }
    bool waitPushes(int count) {
        return testserver::TestServer::waitUntil([&] { return newMessageFrames.size() >= count; });
    }

    // Stored records of the chat, newest first.
    QList<MessageModel> stored(const QString &chatId = {}) {
        auto r = awaitDb(localDatabase()
                             .messageModels()
                             .where()
                             .filter(MessageModelQueryFilter::chatIdEqualTo(chatId.isEmpty() ? chat : chatId))
                             .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                             .findAll());
        return r.ok() ? r.value() : QList<MessageModel>();
    }
    std::optional<MessageModel> storedById(const QString &id) {
        for (const MessageModel &m : stored())
            if (m.id == id) return m;
        return std::nullopt;
    }
    void putStored(const QList<MessageModel> &records) {
        awaitDb(localDatabase().messageModels().putAll(records));
    }

    // Server messages from bob (seq 1..n), oldest first.
    QList<Json> addFromBob(int n, bool push = false) {
        QList<Json> out;
        for (int i = 0; i < n; ++i) out.append(server().addMessage(chat, bob.id, QStringLiteral("b%1").arg(i), push));
        return out;
    }

    // Runs a task to its end while moving the clock in steps (retries and
    // delays on the fake clock); false when it did not end.
    bool runWithClock(QCoro::Task<void> task, qint64 stepMs = 250, int maxSteps = 200) {
        const auto done = startTask(std::move(task));
        for (int i = 0; i < maxSteps && !*done; ++i) {
            QTest::qWait(5);
            if (!*done) sched->advance(stepMs);
        }
        return *done;
    }

    // Runs posted work and lets answers arrive without moving the clock.
    void settle(int ms = 50) {
        sched->flush();
        QTest::qWait(ms);
        sched->flush();
    }
};

// The app's own services on a rig's backend: Alice signed in through the
// container's auth service, its socket connected, the rig's chat open.
struct SignedInApp {
    std::unique_ptr<AppContainer> app;
    FamilyRef<MessageListNotifier> list;

    // False with the failing step left in `failed`.
    bool start(MessageRig &r) {
        await(OfflineMessageQueue::instance().initialize());
        app = std::make_unique<AppContainer>(*r.sched);
        AppContainer::setCurrent(app.get());
        auto auth = app->read(authServiceProvider);
        await(auth->waitForRestore());
        const auto login = await(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"),
                                             QStringLiteral("device-1"), QStringLiteral("host")));
        if (login.code != 0) return fail(QStringLiteral("sign-in answered %1").arg(login.code));
        // The WebSocket follows the sign-in.
        if (!TestServer::waitUntil([&] {
                return app->read(webSocketServiceProvider)->state() == WSConnectionState::connected;
            }))
            return fail(QStringLiteral("the socket did not connect"));
        list = app->watch(messageListProvider, r.chat);
        r.settle();
        return true;
    }
    void stop() {
        list.reset();
        AppContainer::setCurrent(nullptr);
        app.reset();
    }
    QString failed;

private:
    bool fail(const QString &why) {
        failed = why;
        return false;
    }
};

// For a chat's held list and for plain lists alike.
template <typename Items = QList<MessageItem>>
QStringList itemIds(const Items &items) {
    QStringList out;
    for (const MessageItem &m : items) out << m.id;
    return out;
}

template <typename Items>
const MessageItem *findItem(const Items &items, const QString &id) {
    for (const MessageItem &m : items)
        if (m.id == id) return &m;
    return nullptr;
}

} // namespace lirune::test
