/*
 * Plays a media engine that a test scripts by operation name. Engine calls note their arguments
 * and then go through op(), which logs the name and either answers at once or parks the caller
 * until releaseHeld(), or leaveChannel() for a join. Events travel the other way, from the test
 * through the registered handler. The factory keeps the engines it makes, so tests can reach them
 * later.
 */
#include "fake_rtc_engine.h"

#include <QLabel>

namespace lirune::test {

QCoro::Task<platform::RtcResult> FakeRtcEngine::op(QString name) {
    // Logged before any waiting, so `ops` also shows operations that are still open.
    ops << name;
    if (hang.contains(name)) {
        Completer<platform::RtcResult> held;
        // The stored copy and the local one must share one completion: releaseHeld() completes the
        // former while this coroutine awaits the latter. A held call ignores `results`.
        _held[name].push_back(held);
        co_return co_await held.future();
    }
    co_return results.value(name, platform::RtcResult::success());
}

void FakeRtcEngine::releaseHeld(const QString &name, platform::RtcResult result) {
    // Lifted first, so calls made from now on answer at once.
    hang.remove(name);
    // The list is moved out and its key dropped before completing, since a woken caller may start
    // another operation and change `_held`. A name with nothing held completes nothing.
    auto held = std::move(_held[name]);
    _held.remove(name);
    for (auto &c : held) c.complete(result);
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::initialize(platform::RtcEngineContext c) {
    // Arguments are stored before op() runs, so a test can read them while the operation is held;
    // the other calls do the same.
    context = c;
    return op(QStringLiteral("initialize"));
}

void FakeRtcEngine::registerEventHandler(std::shared_ptr<platform::RtcEventHandler> handler) {
    ops << QStringLiteral("registerEventHandler");
    _handler = std::move(handler);
}

void FakeRtcEngine::unregisterEventHandler(const std::shared_ptr<platform::RtcEventHandler> &handler) {
    ops << QStringLiteral("unregisterEventHandler");
    // A handler that has since been replaced cannot remove its successor.
    if (_handler == handler) _handler.reset();
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::joinChannel(QString token, QString channelName, int,
                                                            platform::RtcChannelOptions options) {
    joinedToken = token;
    joinedChannel = channelName;
    joinOptions = options;
    return op(QStringLiteral("joinChannel"));
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::leaveChannel() {
    // Held joins fail before "leaveChannel" is logged. `hang` is left as it was, so a later join
    // is held again.
    if (_held.contains(QStringLiteral("joinChannel"))) {
        auto held = std::move(_held[QStringLiteral("joinChannel")]);
        _held.remove(QStringLiteral("joinChannel"));
        for (auto &c : held) c.complete(platform::RtcResult::failure(-1, QStringLiteral("left before joining")));
    }
    return op(QStringLiteral("leaveChannel"));
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::muteLocalAudioStream(bool muted) {
    audioMutes.push_back(muted);
    return op(QStringLiteral("muteLocalAudioStream"));
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::muteLocalVideoStream(bool muted) {
    videoMutes.push_back(muted);
    return op(QStringLiteral("muteLocalVideoStream"));
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::renewToken(QString token, qint64 expiresInMs) {
    renewedToken = token;
    renewedExpiresInMs = expiresInMs;
    return op(QStringLiteral("renewToken"));
}

QCoro::Task<platform::RtcResult> FakeRtcEngine::release() {
    released = true;
    return op(QStringLiteral("release"));
}

QWidget *FakeRtcEngine::createLocalView() {
    // Created without a parent, so the receiver has to take ownership; the object name lets tests
    // find it.
    auto *w = new QLabel(QStringLiteral("local"));
    w->setObjectName(QStringLiteral("fakeLocalView"));
    return w;
}

QWidget *FakeRtcEngine::createRemoteView(int uid, const QString &channelName) {
    // Uid 7 in channel "room" reads "remote 7 room".
    auto *w = new QLabel(QStringLiteral("remote %1 %2").arg(uid).arg(channelName));
    w->setObjectName(QStringLiteral("fakeRemoteView"));
    return w;
}

void FakeRtcEngine::userJoined(int uid) {
    // The local shared_ptr keeps the handler alive if its callback unregisters it. Without a
    // handler or callback the event is dropped; the other events work alike.
    if (auto h = _handler; h && h->onUserJoined) h->onUserJoined(uid);
}
void FakeRtcEngine::userOffline(int uid, int reason) {
    if (auto h = _handler; h && h->onUserOffline) h->onUserOffline(uid, reason);
}
void FakeRtcEngine::remoteVideo(platform::RtcRemoteVideoState state) {
    if (auto h = _handler; h && h->onRemoteVideoStateChanged) h->onRemoteVideoStateChanged(42, state, 0);
}
void FakeRtcEngine::error(int code, const QString &message) {
    if (auto h = _handler; h && h->onError) h->onError(code, message);
}
void FakeRtcEngine::connectionState(platform::RtcConnectionState state) {
    if (auto h = _handler; h && h->onConnectionStateChanged) h->onConnectionStateChanged(state, 0);
}
void FakeRtcEngine::tokenWillExpire() {
    if (auto h = _handler; h && h->onTokenPrivilegeWillExpire) h->onTokenPrivilegeWillExpire();
}

std::shared_ptr<platform::RtcEngine> FakeRtcEngineFactory::createEngine() {
    auto e = std::make_shared<FakeRtcEngine>();
    // Runs before the engine is returned, so scripted results already apply to its first
    // operation.
    if (prepare) prepare(*e);
    engines.push_back(e);
    return e;
}

} // namespace lirune::test
