/*
 * Plays the part of an RTC engine over a WebSocket: JSON frames carry the signalling, while no
 * audio or video is captured or sent here. Initialising comes first, then a join opens the socket,
 * sends its frame on opening and stays pending until an answer, an error, a closed socket, a
 * time-out or a leave settles it. Later frames become calls on the registered event handler. State
 * sits in a shared block that socket and timer callbacks reach through weak pointers. Release is
 * final, as initialising again then fails.
 */
#include "core/services/call/loopback_rtc_engine.h"

#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/platform/camera_preview.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_config.h"
#include "core/services/api/ws_qt_channel.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {
namespace {

void loopbackLog(const QString &text) { LOG_LINE("RtcLoopback", text); }

// A dark view with one line of text: what a view without media shows.
QWidget *placeholderView(const QString &text) {
    // The widget has no parent, so whoever receives it must parent or delete it; label and layout
    // belong to the widget.
    auto *w = new QWidget();
    w->setObjectName(QStringLiteral("rtcPlaceholderView"));
    // Makes Qt paint the style sheet's background on a plain widget.
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("background:#0f1722;"));
    auto *label = new QLabel(text, w);
    // Keeps Qt from detecting markup in the text and rendering it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.55); font-size:12px;"));
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    return w;
}

} // namespace

// Engine state kept apart from the engine object, because a suspended joinChannel holds its own
// reference and can outlast the engine. Callbacks therefore check alive as well as locking their
// weak pointer before they touch the engine.
struct LoopbackRtcEngine::Shared {
    bool initialized = false;
    bool released = false;
    std::shared_ptr<platform::RtcEventHandler> handler;
    std::unique_ptr<WSChannel> socket;
    // Engaged only while a join awaits its result; settleJoin empties it.
    std::optional<Completer<platform::RtcResult>> join;
    TimerHandle joinTimeout;
    QString channel;
    bool inChannel = false;
    bool videoMuted = false;
    // Set by leaveChannel so that a closing socket is not reported as a lost connection; the next
    // join clears it.
    bool leaving = false;
    bool alive = true; // false once the engine object is gone
};

LoopbackRtcEngine::LoopbackRtcEngine() : _d(std::make_shared<Shared>()) {}

LoopbackRtcEngine::~LoopbackRtcEngine() {
    // Cleared first, so callbacks arriving from here on leave the engine alone. Settling the join
    // then lets a waiting caller finish with -7 instead of hanging.
    _d->alive = false;
    settleJoin(platform::RtcResult::failure(-7, QStringLiteral("engine destroyed")));
    dropSocket();
}

QString LoopbackRtcEngine::socketUrl() { return QStringLiteral("wss://") + ApiConfig::host() + QStringLiteral("/api/v1/rtc"); }

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::initialize(platform::RtcEngineContext context) {
    if (_d->released) co_return platform::RtcResult::failure(-7, QStringLiteral("engine released"));
    if (context.appId.isEmpty()) co_return platform::RtcResult::failure(-2, QStringLiteral("invalid app id"));
    _d->initialized = true;
    co_return platform::RtcResult::success();
}

void LoopbackRtcEngine::registerEventHandler(std::shared_ptr<platform::RtcEventHandler> handler) {
    _d->handler = std::move(handler);
}

void LoopbackRtcEngine::unregisterEventHandler(const std::shared_ptr<platform::RtcEventHandler> &handler) {
    if (_d->handler == handler) _d->handler.reset();
}

namespace {
// Shared answer of the media switches, which change nothing here: success once initialised, -7
// before that and after release.
QCoro::Task<platform::RtcResult> readyOr(bool initialized) {
    co_return initialized ? platform::RtcResult::success()
                          : platform::RtcResult::failure(-7, QStringLiteral("engine not initialised"));
}
} // namespace

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::enableAudio() { return readyOr(_d->initialized); }
QCoro::Task<platform::RtcResult> LoopbackRtcEngine::enableVideo() { return readyOr(_d->initialized); }
QCoro::Task<platform::RtcResult> LoopbackRtcEngine::disableVideo() { return readyOr(_d->initialized); }
QCoro::Task<platform::RtcResult> LoopbackRtcEngine::startPreview() { return readyOr(_d->initialized); }
QCoro::Task<platform::RtcResult> LoopbackRtcEngine::stopPreview() { return readyOr(_d->initialized); }
QCoro::Task<platform::RtcResult> LoopbackRtcEngine::muteLocalAudioStream(bool) { return readyOr(_d->initialized); }

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::muteLocalVideoStream(bool muted) {
    // Remembered outside a channel too, since the next join frame carries it as video_muted;
    // within a channel the server is told at once.
    _d->videoMuted = muted;
    if (_d->inChannel) sendFrame(Json::object({{"type", "mute_video"}, {"muted", muted}}));
    return readyOr(_d->initialized);
}

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::renewToken(QString token) {
    // Success means only that the frame was passed to sendFrame, which logs a send error and
    // returns nothing; the server's verdict is not awaited.
    if (!_d->inChannel) co_return platform::RtcResult::failure(-7, QStringLiteral("not in a channel"));
    sendFrame(Json::object({{"type", "renew_token"}, {"token", toStd(token)}}));
    co_return platform::RtcResult::success();
}

void LoopbackRtcEngine::sendFrame(const Json &frame) {
    if (!_d->socket) return;
    if (auto error = _d->socket->sendText(toJsonText(frame))) loopbackLog(QStringLiteral("Send failed: ") + *error);
}

void LoopbackRtcEngine::settleJoin(platform::RtcResult result) {
    _d->joinTimeout.cancel();
    if (!_d->join) return;
    // The completer is moved out and the slot emptied before completing, so code run by the
    // completion finds no join pending. A second settle, say a time-out after an answer, returns
    // early.
    auto join = std::move(*_d->join);
    _d->join.reset();
    join.complete(std::move(result));
}

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::joinChannel(QString token, QString channelName, int,
                                                                platform::RtcChannelOptions) {
    if (!_d->initialized || _d->released) co_return platform::RtcResult::failure(-7, QStringLiteral("engine not initialised"));
    // One completer serves one join, so a second call while joining or joined gets -17 and leaves
    // the first untouched.
    if (_d->inChannel || _d->join) co_return platform::RtcResult::failure(-17, QStringLiteral("already in a channel"));
    std::shared_ptr<Shared> d = _d;
    d->channel = channelName;
    d->leaving = false;
    d->join.emplace();
    // Taken before the socket opens, because settleJoin discards the stored completer; this local
    // future still delivers the result.
    const SharedFuture<platform::RtcResult> answer = d->join->future();
    std::weak_ptr<Shared> weak = d;
    LoopbackRtcEngine *self = this;
    d->joinTimeout = scheduler().singleShot(kAnswerTimeoutMs, [weak, self] {
        if (auto s = weak.lock(); s && s->alive) self->settleJoin(platform::RtcResult::timeout(QStringLiteral("join timed out")));
    });

    d->socket = std::make_unique<WSQtChannel>();
    WSChannel::Listener listener;
    const QString joinText = toJsonText(Json::object({{"type", "join"},
                                                      {"channel", toStd(channelName)},
                                                      {"token", toStd(token)},
                                                      {"video_muted", d->videoMuted}}));
    // The join frame can go out only once the socket is open. If sending fails, the join fails
    // with -1 right away rather than waiting for the time-out.
    listener.opened = [weak, self, joinText] {
        auto s = weak.lock();
        if (!s || !s->alive || !s->socket) return;
        if (auto error = s->socket->sendText(joinText)) self->settleJoin(platform::RtcResult::failure(-1, *error));
    };
    listener.text = [weak, self](const QString &text) {
        if (auto s = weak.lock(); s && s->alive) self->onText(text);
    };
    listener.error = [weak, self](const QString &error) {
        if (auto s = weak.lock(); s && s->alive) self->onClosed(QStringLiteral("socket error: ") + error);
    };
    listener.closed = [weak, self] {
        if (auto s = weak.lock(); s && s->alive) self->onClosed(QStringLiteral("socket closed"));
    };
    d->socket->open(socketUrl(), std::move(listener));
    co_return co_await answer;
}

void LoopbackRtcEngine::onText(const QString &text) {
    const std::optional<Json> frame = parseJson(text);
    if (!frame || !frame->is_object()) return;
    const std::string type = frame->value("type", std::string());
    // A missing or non-integer uid is passed on as 0.
    const int uid = frame->contains("uid") && (*frame)["uid"].is_number_integer() ? (*frame)["uid"].get<int>() : 0;
    auto handler = _d->handler; // a handler may unregister itself while it runs
    if (type == "joined") {
        // Set before the join is settled, so a caller resumed by the result can already renew its
        // token or send a mute frame.
        _d->inChannel = true;
        settleJoin(platform::RtcResult::success());
        if (handler && handler->onJoinChannelSuccess) handler->onJoinChannelSuccess(_d->channel);
    } else if (type == "error") {
        const int code = frame->contains("code") && (*frame)["code"].is_number_integer() ? (*frame)["code"].get<int>() : -1;
        const QString message = fromStd(frame->value("message", std::string()));
        // An error during a join becomes its result with the sign flipped: code 110 gives failure
        // -110. Once no join is pending, the handler receives 110 unchanged.
        if (_d->join) {
            settleJoin(platform::RtcResult::failure(-code, message));
        } else if (handler && handler->onError) {
            handler->onError(code, message);
        }
    } else if (type == "user_joined") {
        if (handler && handler->onUserJoined) handler->onUserJoined(uid);
    } else if (type == "user_offline") {
        if (handler && handler->onUserOffline) handler->onUserOffline(uid, frame->value("reason", 0));
    } else if (type == "remote_video") {
        // The number is cast as it stands, so the server's numbering must match the enum; an
        // absent state counts as 0.
        const auto state = static_cast<platform::RtcRemoteVideoState>(frame->value("state", 0));
        if (handler && handler->onRemoteVideoStateChanged) handler->onRemoteVideoStateChanged(uid, state, 0);
    } else if (type == "token_expiring") {
        if (handler && handler->onTokenPrivilegeWillExpire) handler->onTokenPrivilegeWillExpire();
    }
}

void LoopbackRtcEngine::onClosed(const QString &why) {
    // A socket that ends during a join is reported through the join's result alone, not as a
    // connection change.
    if (_d->join) {
        settleJoin(platform::RtcResult::failure(-1, QStringLiteral("connection failed: ") + why));
        dropSocket();
        return;
    }
    // Worked out before inChannel is cleared. The handler is called last, when the engine's state
    // already shows the channel as gone.
    const bool lost = _d->inChannel && !_d->leaving;
    _d->inChannel = false;
    dropSocket();
    if (lost) {
        loopbackLog(QStringLiteral("Connection lost: ") + why);
        if (auto handler = _d->handler; handler && handler->onConnectionStateChanged) {
            handler->onConnectionStateChanged(platform::RtcConnectionState::disconnected, 0);
        }
    }
}

void LoopbackRtcEngine::dropSocket() {
    if (!_d->socket) return;
    // Emptying the member first means a nested call finds no socket and returns.
    std::unique_ptr<WSChannel> socket = std::move(_d->socket);
    socket->detach();
    // Closing waits for the server's answer; the channel lives until then.
    auto close = [](std::unique_ptr<WSChannel> s) -> QCoro::Task<void> { (void)co_await s->close(); };
    // Nobody awaits this task. The socket is a by-value parameter, so the coroutine's frame owns
    // it while closing, even if the engine is destroyed meanwhile.
    close(std::move(socket));
}

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::leaveChannel() {
    // Raised before anything else so that a close seen from now on counts as intended. The leave
    // frame must precede dropSocket, because sendFrame does nothing without a socket.
    _d->leaving = true;
    if (_d->join) settleJoin(platform::RtcResult::failure(-1, QStringLiteral("left before joining")));
    if (_d->inChannel) sendFrame(Json::object({{"type", "leave"}}));
    _d->inChannel = false;
    dropSocket();
    co_return platform::RtcResult::success();
}

QCoro::Task<platform::RtcResult> LoopbackRtcEngine::release() {
    // Leaving first settles a pending join and tells the server; an idle engine skips this, so
    // releasing twice also succeeds.
    if (_d->inChannel || _d->join) (void)co_await leaveChannel();
    _d->released = true;
    _d->initialized = false;
    _d->handler.reset();
    co_return platform::RtcResult::success();
}

QWidget *LoopbackRtcEngine::createLocalView() {
    // Without a camera plug-in, or when it yields no preview, the placeholder is shown, so the
    // result is never null.
    if (auto *camera = platform::registry().get<platform::CameraPreview>()) {
        if (QWidget *preview = camera->createPreview()) return preview;
    }
    return placeholderView(i18n::currentTexts().get(u"call_no_camera"));
}

QWidget *LoopbackRtcEngine::createRemoteView(int uid, const QString &) {
    QWidget *w = placeholderView(i18n::currentTexts().get(u"call_no_media_on_platform"));
    // Lets the peer's uid be read back from the widget, as the placeholder itself shows only text.
    w->setProperty("rtcUid", uid);
    return w;
}

} // namespace lirune
