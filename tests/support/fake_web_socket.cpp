/*
 * Plays the network under a WebSocket service in tests. Each channel shares a record with the
 * test, which acts as the server by calling the record's methods; these run the listener that the
 * service gave to open. Writes go the other way, into the record's sent list. The channels and the
 * factory keep a plain pointer to the FakeWebSockets object, so it must outlive them.
 */
#include "fake_web_socket.h"

#include "core/async/scheduler.h"

namespace lirune::test {
namespace {

class FakeChannel final : public WSChannel {
public:
    FakeChannel(std::shared_ptr<FakeSocket> socket, FakeWebSockets *owner)
        : _socket(std::move(socket)), _owner(owner) {}
    ~FakeChannel() override { detach(); }

    void open(const QString &url, Listener listener) override {
        _socket->url = url;
        _socket->listener = std::move(listener);
        // The posted tasks hold the record weakly: if it is gone when their turn comes, they do
        // nothing.
        std::weak_ptr<FakeSocket> weak = _socket;
        switch (_owner->mode) {
        case FakeWebSockets::Mode::succeed:
            scheduler().post([weak] {
                if (auto s = weak.lock()) s->completeHandshake();
            });
            break;
        case FakeWebSockets::Mode::refuse:
            scheduler().post([weak, error = _owner->refuseError] {
                if (auto s = weak.lock()) s->refuse(error);
            });
            break;
        case FakeWebSockets::Mode::hang: break;
        }
    }
    std::optional<QString> sendText(const QString &text) override {
        // A set sendError wins over the state of the socket, and a refused text is not added to
        // sent.
        if (_owner->sendError) return _owner->sendError;
        if (!_socket->isLive()) return QStringLiteral("WebSocket is not open");
        _socket->sent.append(text);
        // Compares the start of the raw text, so "type" must be the first key, written without
        // spaces.
        if (_owner->autoPong && text.startsWith(QLatin1String("{\"type\":\"ping\""))) {
            std::weak_ptr<FakeSocket> weak = _socket;
            scheduler().post([weak] {
                if (auto s = weak.lock()) s->deliver(QStringLiteral("{\"type\":\"pong\"}"));
            });
        }
        // Runs with the frame already in sent; an answer delivered from here arrives before the
        // queued pong.
        if (_owner->onWrite) _owner->onWrite(*_socket, text);
        return std::nullopt;
    }
    void detach() override {
        _socket->detached = true;
        // With empty callbacks, later server-side calls on the record do nothing.
        _socket->listener = Listener{};
    }
    QCoro::Task<std::optional<QString>> close() override {
        _socket->closeRequested = true;
        co_return std::optional<QString>(_owner->closeError); // a copy: the setting stays
    }

private:
    std::shared_ptr<FakeSocket> _socket;
    FakeWebSockets *_owner;
};

} // namespace

void FakeSocket::completeHandshake() {
    // The callback is copied first because it may detach the channel, which clears the listener
    // while the call still runs.
    if (auto fn = listener.opened) fn();
}

void FakeSocket::refuse(const QString &error) {
    if (auto fn = listener.error) fn(error);
    if (auto fn = listener.closed) fn();
}

void FakeSocket::deliver(const QString &text) {
    if (auto fn = listener.text) fn(text);
}

void FakeSocket::deliver(const Json &frame) { deliver(toJsonText(frame)); }

void FakeSocket::fail(const QString &error) {
    if (auto fn = listener.error) fn(error);
}

void FakeSocket::close() {
    if (auto fn = listener.closed) fn();
}

QList<Json> FakeSocket::sentFrames() const {
    QList<Json> out;
    // Text that is not JSON becomes a null value, so positions still match those in sent.
    for (const QString &t : sent) out.append(parseJson(t).value_or(Json()));
    return out;
}

QStringList FakeSocket::sentTypes() const {
    QStringList out;
    for (const Json &f : sentFrames()) out.append(fromStd(f.value("type", std::string())));
    return out;
}

std::function<std::unique_ptr<WSChannel>()> FakeWebSockets::factory() {
    return [this]() -> std::unique_ptr<WSChannel> {
        auto socket = std::make_shared<FakeSocket>();
        sockets.append(socket);
        return std::make_unique<FakeChannel>(socket, this);
    };
}

std::shared_ptr<WSChannelFactory> FakeWebSockets::asProvider() {
    return std::make_shared<WSChannelFactory>(WSChannelFactory{factory()});
}

QList<Json> FakeWebSockets::allSentFrames() const {
    QList<Json> out;
    // Grouped by channel in order of creation: if the first wrote a and c, and the second b in
    // between, the result is a, c, b.
    for (const auto &s : sockets) out.append(s->sentFrames());
    return out;
}

} // namespace lirune::test
