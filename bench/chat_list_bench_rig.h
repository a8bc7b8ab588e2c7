#pragma once
// The chat list benchmarks' set-up: alice signed in against the test backend,
// a 1,000-row chat list loaded, 1,000 "new_message" frames over 200 chats
// ready to be delivered through the WebSocket service's receiving path.
#include "bench_sounds.h"
#include "bench_support.h"
#include "bench_ws_channel.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/platform/desktop_notifier.h"
#include "core/platform/platform_registry.h"
#include "core/platform/sound_player.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_channel.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/storage/local_database.h"
#include "features/chat/providers/chat_by_id_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "server/test_server.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace lirune::bench::chatlist {

using bench::BenchChannel;

constexpr int kRows = 1000;
constexpr int kPinned = 50;
constexpr int kPushes = 1000;
constexpr int kChatsPushed = 200;


// A notification server that shows at once.
class BenchNotifier final : public platform::DesktopNotifier {
public:
    QCoro::Task<platform::NotifierResult> initialize() override { co_return platform::NotifierResult{true, {}}; }
    QCoro::Task<platform::NotifierResult> show(platform::DesktopNotification) override {
        ++shown;
        co_return platform::NotifierResult{true, {}};
    }
    QCoro::Task<platform::NotifierResult> cancel(quint32) override { co_return platform::NotifierResult{true, {}}; }
    QCoro::Task<platform::NotifierResult> cancelAll() override { co_return platform::NotifierResult{true, {}}; }
    int shown = 0;
};

inline std::string chatId(int i) { return "chat-0a8012e-7d4f-4a55-" + std::to_string(100000 + i); }

inline QByteArray chatListAnswer(int rows = kRows) {
    Json list = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json row = Json::object();
        row["id"] = std::to_string(500 + i);
        row["chat_id"] = chatId(i);
        row["name"] = "会话 " + std::to_string(i);
        row["last_msg_text"] = "上一条消息 " + std::to_string(i);
        row["last_msg_time"] = "2026-01-01T08:" + std::to_string(10 + i % 50) + ":00Z";
        row["last_msg_type"] = 1;
        row["last_msg_sender"] = "Bob";
        row["last_msg_sender_id"] = "10002";
        row["unread_count"] = i % 3;
        row["is_pinned"] = i < kPinned;
        row["is_muted"] = i % 10 == 9;
        row["type"] = i % 2 ? 2 : 1;
        row["member_count"] = 3;
        row["status"] = 1;
        list.push_back(row);
    }
    Json body = Json::object({{"code", 0}, {"message", "success"}, {"data", Json::object({{"list", list}})}});
    return QByteArray::fromStdString(body.dump());
}

// The chat of push i: 200 chats spread evenly over the list (every fifth row
// of 1,000), seven apart in turn.
inline std::string pushedChatId(int i, int rows = kRows) {
    return chatId((i * 7) % kChatsPushed * (rows / kChatsPushed));
}

inline QString pushFrame(int i, const QString &myUuid, int rows = kRows) {
    const bool mine = i % 10 == 3;
    Json message = Json::object();
    message["id"] = 900000 + i;
    message["msg_id"] = "m-7d4f-4a55-9b8e-" + std::to_string(100000 + i);
    message["chat_id"] = pushedChatId(i, rows);
    message["seq"] = 1000 + i;
    message["sender_id"] = mine ? myUuid.toStdString() : "u-bob-7d4f-4a55-9b8e";
    message["sender_name"] = mine ? "Alice" : "Bob";
    message["type"] = i % 5 == 4 ? 2 : 1;
    message["content"] = Json::object({{"text", "今天晚上一起吃饭吗？ see you at seven " + std::to_string(i)}});
    message["status"] = 1;
    message["created_at"] = "2026-12-01T10:20:30.123456+08:00";
    Json frame = Json::object({{"type", "new_message"}, {"seq", 50000 + i}, {"message", message}});
    return toJsonText(frame);
}

struct Stats {
    double meanUs = 0, medianUs = 0, p99Us = 0, maxUs = 0;
};
inline Stats stats(std::vector<double> us) {
    Stats s;
    if (us.empty()) return s;
    double sum = 0;
    for (double v : us) sum += v;
    std::sort(us.begin(), us.end());
    s.meanUs = sum / double(us.size());
    s.medianUs = us[us.size() / 2];
    s.p99Us = us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))];
    s.maxUs = us.back();
    return s;
}

// Everything a run needs, set up once, for a list of `rows` chats.
struct Rig {
    explicit Rig(int rows = kRows) : rows(rows) {}
    int rows;
    testserver::TestServer server;
    QTemporaryDir dir;
    WSChannel::Listener listener;
    std::unique_ptr<AppContainer> c;
    std::shared_ptr<ChatListNotifier> list;
    std::vector<FamilyRef<ChatById>> watchers;
    std::shared_ptr<BenchNotifier> notifier = std::make_shared<BenchNotifier>();
    QList<QString> frames;
    QString error;

    bool start() {
        platform::registry().registerPlugin(std::make_shared<bench::BenchSounds>());
        platform::registry().registerPlugin(notifier);
        QCoro::waitFor(DesktopNotificationService::instance().initialize());
        auto opened = localDatabase().open(dir.path());
        testserver::TestServer::waitUntil([&] { return opened.isReady(); }, 10000);
        if (!server.start()) return fail(QStringLiteral("backend: ") + server.errorString());
        ApiConfig::configure(server.host(), server.caFile());
        server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));

        c = std::make_unique<AppContainer>();
        c->override(wsChannelFactoryProvider, std::make_shared<WSChannelFactory>(WSChannelFactory{
                                                  [this] { return std::make_unique<BenchChannel>(&listener); }}));
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("bench-device"),
                                   QStringLiteral("Bench")));
        if (auth->state().status != AuthStatus::authenticated) return fail(QStringLiteral("sign-in failed"));
        auto ws = c->read(webSocketServiceProvider);
        testserver::TestServer::waitUntil([&] { return ws->state() == WSConnectionState::connected; }, 5000);
        if (!listener.text) return fail(QStringLiteral("socket did not open"));

        list = c->read(chatListProvider);
        // Every load of the list (the page's own start-up loads and refreshes
        // included) answers the same 1,000 rows: alice has no chats of her own
        // on the backend, and an empty answer would empty the list.
        server.failNext("GET", QStringLiteral("/chat/list"), 200, chatListAnswer(rows), -1);
        QCoro::waitFor(list->loadFromServer());
        settle();
        if (list->state().allChats().size() != rows) return fail(QStringLiteral("list not loaded"));
        list->activeChatId = QString::fromStdString(chatId(0));
        for (int i = 0; i < 10; ++i)
            watchers.push_back(c->watch(chatByIdProvider, QString::fromStdString(chatId(i * 97))));
        for (int i = 0; i < kPushes; ++i) frames.append(pushFrame(i, auth->state().user->uuid, rows));
        return true;
    }
    // Everything goes before the database closes, and the database closes
    // (running the writes still queued) while its folder and the statics its
    // thread uses are there: left to the static destructors, that thread
    // would write with statics already gone.
    ~Rig() {
        watchers.clear();
        list.reset();
        c.reset();
        settle();
        localDatabase().close();
    }
    bool fail(const QString &why) {
        error = why;
        return false;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

} // namespace lirune::bench::chatlist
