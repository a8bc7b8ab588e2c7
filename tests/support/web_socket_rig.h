#pragma once

// A WebSocketService on the fake clock, the fake platform and fake channels,
// for tests of the service itself.
#include "core/services/api/websocket_service.h"
#include "fake_platform.h"
#include "fake_scheduler.h"
#include "fake_web_socket.h"

#include <QtTest>
#include <memory>
#include <optional>

namespace lirune::test {

struct WebSocketRig {
    std::unique_ptr<FakeScheduler> sched = std::make_unique<FakeScheduler>();
    std::unique_ptr<FakePlatform> platform = std::make_unique<FakePlatform>();
    std::unique_ptr<FakeWebSockets> sockets = std::make_unique<FakeWebSockets>();
    std::optional<QString> restToken; // what the REST client holds
    std::unique_ptr<WebSocketService> ws =
        std::make_unique<WebSocketService>(sockets->factory(), [this] { return restToken; });

    ~WebSocketRig() {
        ws.reset();
        settle();
    }
    // Runs posted work and due timers until things are quiet.
    void settle() {
        for (int i = 0; i < 4; ++i) sched->flush();
    }
    // Connects and lets the handshake complete; true when connected.
    bool connectNow(const QString &token = QStringLiteral("tok-A")) {
        ws->connect(token);
        settle();
        return ws->state() == WSConnectionState::connected;
    }
};

} // namespace lirune::test
