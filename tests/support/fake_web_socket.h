#pragma once

#include "core/json/json.h"
#include "core/services/api/ws_channel.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

namespace lirune::test {

// What a test sees of one channel that the service opened. It outlives the
// channel object, so tests can look at it after the service dropped it.
struct FakeSocket {
    QString url;
    QStringList sent;          // text frames written, in order
    bool closeRequested = false;
    bool detached = false;
    WSChannel::Listener listener;

    // Server side: each reports to the service (nothing after detach).
    void completeHandshake();
    void refuse(const QString &error = QStringLiteral("Connection refused"));
    void deliver(const QString &text);
    void deliver(const Json &frame);
    void fail(const QString &error = QStringLiteral("Connection reset by peer"));
    void close();

    QList<Json> sentFrames() const;
    QStringList sentTypes() const;
    bool isLive() const { return !detached && !closeRequested; }
};

// The channel factory tests hand to WebSocketService: every channel it makes
// is recorded in sockets; how its handshake goes is set by mode.
class FakeWebSockets {
public:
    enum class Mode {
        succeed, // the handshake completes on the next turn of the event loop
        refuse,  // it fails on the next turn with refuseError
        hang,    // nothing happens until the test says so
    };
    Mode mode = Mode::succeed;
    QString refuseError = QStringLiteral("Connection refused");
    std::optional<QString> sendError;  // every write fails with this while set
    std::optional<QString> closeError; // every close fails with this while set
    bool autoPong = false;             // the server answers each ping on the next turn
    // Called after each frame is written (the server side may react at once).
    std::function<void(FakeSocket &, const QString &)> onWrite;

    std::function<std::unique_ptr<WSChannel>()> factory();
    std::shared_ptr<WSChannelFactory> asProvider();

    QList<std::shared_ptr<FakeSocket>> sockets;
    FakeSocket &last() { return *sockets.last(); }
    int opened() const { return int(sockets.size()); }
    // Every frame written on any channel, in order.
    QList<Json> allSentFrames() const;
};

} // namespace lirune::test
