#pragma once

// A CallService against the test backend's REST API, with its WebSocket on a
// fake channel (the test delivers the call events itself), the scripted media
// engine of the fake platform, and time on the fake clock. Alice is the user
// of the service; bob is the peer.
#include "backend_fixture.h"
#include "core/services/api/api_client.h"
#include "core/services/api/websocket_service.h"
#include "core/services/call/call_service.h"
#include "core/services/desktop_notification_service.h"
#include "fake_scheduler.h"
#include "fake_web_socket.h"
#include "server/backend.h"

#include <QCoroTask>
#include <memory>

namespace lirune::test {

struct CallRig {
    std::unique_ptr<FakeScheduler> sched = std::make_unique<FakeScheduler>();
    std::unique_ptr<BackendFixture> be = std::make_unique<BackendFixture>();
    std::unique_ptr<FakeWebSockets> sockets = std::make_unique<FakeWebSockets>();
    testserver::TestUser alice, bob;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<WebSocketService> ws;
    std::shared_ptr<CallService> calls;
    QStringList ended; // reasons given to onCallEnded
    int connectedCalls = 0;

    ~CallRig() {
        if (calls) calls->dispose();
        calls.reset();
        if (ws) ws->dispose();
        settle();
        ws.reset();
        if (client) client->dispose();
        client.reset();
        settle();
        be.reset();
        sched.reset();
    }

    testserver::TestServer &server() { return be->server; }
    FakePlatform &platform() { return *be->platform; }
    FakeRtcEngine *engine() { return platform().rtc->last(); }
    int engines() const { return int(be->platform->rtc->engines.size()); }
    const CallServiceState &state() const { return calls->state(); }

    bool start() {
        if (!be->start()) return false;
        alice = server().createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));
        bob = server().createUser(QStringLiteral("bobby"), QStringLiteral("secret123"), QStringLiteral("Bob"));
        DesktopNotificationService::resetForTests();
        QCoro::waitFor(DesktopNotificationService::instance().initialize());
        client = std::make_shared<ApiClient>();
        client->setToken(server().issueToken(alice.id));
        ws = std::make_shared<WebSocketService>(sockets->factory(), [this] { return client->token(); });
        ws->connect(QStringLiteral("tok"));
        settle();
        calls = std::make_shared<CallService>(client, ws, [this] { return platform().rtc->createEngine(); });
        calls->onCallEnded = [this](const QString &reason) { ended << reason; };
        calls->onCallConnected = [this] { ++connectedCalls; };
        settle();
        return ws->state() == WSConnectionState::connected;
    }

    // Runs what the event loop and the fake clock have due, without moving time.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            if (sched) sched->flush();
        }
    }
    template <typename T>
    T wait(QCoro::Task<T> task) {
        T v = QCoro::waitFor(std::move(task));
        settle();
        return v;
    }
    void wait(QCoro::Task<void> task) {
        QCoro::waitFor(std::move(task));
        settle();
    }
    static bool until(const std::function<bool()> &condition) {
        return testserver::TestServer::waitUntil(condition, 5000);
    }

    void deliver(const QString &type, Json data = Json::object()) {
        Json f = Json::object();
        f["type"] = toStd(type);
        f["data"] = std::move(data);
        sockets->last().deliver(f);
        settle();
    }

    // A call from bob to alice known to the backend, announced to the service.
    qint64 ring(const QString &type = QStringLiteral("voice")) {
        auto &book = server().backend().calls;
        testserver::CallRecord c;
        c.id = book.nextId++;
        c.channel = QStringLiteral("chan-%1").arg(c.id);
        c.type = type;
        c.callerId = bob.id;
        c.calleeId = alice.id;
        c.rtcTokens.insert(bob.id, QStringLiteral("bob-token"));
        c.rtcTokens.insert(alice.id, QStringLiteral("alice-token-%1").arg(c.id));
        book.calls.emplace(c.id, c);
        deliver(QStringLiteral("incoming_call"), incomingData(c.id, type));
        waitForPreload();
        return c.id;
    }
    // The engine made while a call rings (nothing when calls are off).
    void waitForPreload() {
        until([this] { return engine() && engine()->count(QStringLiteral("enableAudio")) == 1; });
        settle();
    }
    Json incomingData(qint64 id, const QString &type = QStringLiteral("voice")) const {
        return Json{{"call_id", id},
                    {"channel_name", toStd(QStringLiteral("chan-%1").arg(id))},
                    {"caller_id", toStd(bob.idText())},
                    {"caller_name", "Bob"},
                    {"caller_avatar", "/uploads/avatars/bob.png"},
                    {"call_type", toStd(type)}};
    }
    // Rings and answers; true when the channel was joined.
    bool answer(const QString &type = QStringLiteral("voice")) {
        ring(type);
        return wait(calls->acceptCall());
    }
    // An answered call whose peer joined.
    bool connectIncoming(const QString &type = QStringLiteral("voice")) {
        if (!answer(type)) return false;
        engine()->userJoined(42);
        settle();
        return state().state == CallState::connected;
    }
    // Alice calls bob; true when placed.
    bool place(CallType type = CallType::voice) {
        return wait(calls->startCall(std::nullopt, QStringLiteral("Bob"), bob.idText(), type));
    }

    QList<testserver::LoggedRequest> requests(const QString &path, const QByteArray &method = {}) {
        return server().requests(path, method);
    }
    Json lastBody(const QString &path, const QByteArray &method = "POST") {
        const auto r = server().lastRequest(path, method);
        return r ? Json::parse(r->body.toStdString()) : Json();
    }
};

} // namespace lirune::test
