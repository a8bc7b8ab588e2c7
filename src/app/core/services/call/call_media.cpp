// The media side of CallService: configuration, the engine, the channel,
// token renewal, engine events, views and the mute and camera switches.
#include "core/config/config_file.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/call/call_service.h"
#include "core/utils/path_segment.h"

#include <QColor>
#include <QWidget>
#include <algorithm>

namespace lirune {
namespace {

void mediaLog(const QString &text) { LOG_LINE("CallService", text); }

} // namespace

// Turns the server's seconds into milliseconds: 3600 becomes 3,600,000. A missing, zero or
// negative lifetime gives 0.
qint64 CallService::tokenLifetimeMs(const JsonReader &answer) {
    const std::optional<qint64> seconds = answer.integerOrNull("token_expires_in");
    return seconds && *seconds > 0 ? *seconds * 1000 : 0;
}

// An empty Step means success. The timeout flag is tested before the code, so a timed-out request
// is reported as a timeout whatever code came with it.
CallService::Step CallService::_stepOf(const platform::RtcResult &r) {
    if (r.timedOut) return CallFailure::timeout(r.message);
    if (r.code != 0) return CallFailure::engine(r.code, r.message);
    return std::nullopt;
}

// The microphone is published in both kinds of call. The camera track and the subscription to
// remote video follow the call type, so a voice call neither sends nor takes video.
platform::RtcChannelOptions CallService::_channelOptions(CallType type) {
    platform::RtcChannelOptions o;
    const bool video = type == CallType::video;
    o.publishCameraTrack = video;
    o.publishMicrophoneTrack = true;
    o.autoSubscribeAudio = true;
    o.autoSubscribeVideo = video;
    o.clientRole = 1;
    return o;
}

// The server's switch is not enough: without a non-empty App ID no engine can be initialized, so
// the service counts as off.
bool CallService::isEnabled() const { return _isEnabled && _appId && !_appId->isEmpty(); }

// ---------------------------------------------------------------- configuration

QCoro::Task<void> CallService::_loadConfig() {
    QPointer<CallService> self(this);
    // The local copy keeps the client alive for the request even if this service is deleted while
    // it waits.
    auto client = _client;
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/call/config"));
    if (!self) co_return;
    // A failed load returns before any assignment, so the settings of an earlier load stay in
    // force.
    if (!r.isSuccess() || !r.data) {
        if (r.code == -1) mediaLog(QStringLiteral("Load config error: ") + r.message);
        co_return;
    }
    try {
        const JsonReader d(*r.data);
        // All three fields are read before the first member is assigned, so a field that throws
        // leaves the old settings whole. An "enabled" that is absent or not a boolean counts as
        // false.
        const Json *enabled = d.get("enabled");
        const std::optional<QString> appId = d.textOrNull("app_id");
        const std::optional<QString> mediaServer = d.textOrNull("media_server");
        _isEnabled = enabled && enabled->is_boolean() && enabled->get<bool>();
        _appId = appId;
        _mediaServerUrl = mediaServer.value_or(QString());
    } catch (const std::exception &e) {
        mediaLog(QStringLiteral("Load config error: ") + QString::fromUtf8(e.what()));
    }
}

// Asks the server only while the service is not enabled, so a disabled service is asked about
// again on the next call.
QCoro::Task<void> CallService::_loadConfigIfNeeded() {
    if (isEnabled()) co_return;
    co_await _loadConfig();
}

// ---------------------------------------------------------------- engine

QCoro::Task<CallService::Step> CallService::_initEngine() {
    // A set-up in progress is shared: the second caller waits for the first one's result. This
    // test must come before the one on _engine, because _doInitEngine stores the engine before it
    // is initialized and a caller would otherwise take a half-made one.
    if (_initEngineFuture) {
        const SharedFuture<Step> inFlight = _initEngineFuture->future();
        co_return co_await inFlight;
    }
    if (_engine) co_return std::nullopt;
    QPointer<CallService> self(this);
    _initEngineFuture.emplace();
    // This copy lives in the coroutine, so the waiters get their answer even if the service is
    // deleted during the set-up.
    const Completer<Step> completer = *_initEngineFuture;
    Step result = co_await _doInitEngine();
    // Cleared before the waiters are resumed, so one that calls _initEngine again does not find
    // the finished set-up still listed as running.
    if (self) _initEngineFuture.reset();
    Completer<Step> done = completer;
    done.complete(result);
    co_return result;
}

QCoro::Task<CallService::Step> CallService::_doInitEngine() {
    if (_engine) co_return std::nullopt;
    if (!_appId || _appId->isEmpty()) co_return CallFailure::other(QStringLiteral("App ID not configured"));
    QPointer<CallService> self(this);
    std::shared_ptr<platform::RtcEngine> engine = _engineFactory ? _engineFactory() : nullptr;
    if (!engine) co_return CallFailure::engine(-7, QStringLiteral("no engine"));
    // Stored before initialization, so that a call ending meanwhile can take the engine away
    // through _leaveChannel. The comparison after the first await detects that.
    _engine = engine;
    mediaLog(QStringLiteral("Engine created"));

    // An engine whose set-up failed is released at once, so the next call
    // starts over instead of finding a dead handle.
    auto failed = [this, self, engine](const CallFailure &f) -> Step {
        mediaLog(QStringLiteral("Engine init error: ") + f.describe());
        // Members are touched only if they still belong to this engine; after a hang-up they may
        // be empty or belong to a newer one.
        if (self && _engine == engine) {
            if (_eventHandler) engine->unregisterEventHandler(_eventHandler);
            _eventHandler.reset();
            _engine.reset();
            _dropViews();
        }
        // Nobody awaits this release. The engine is a parameter, which the coroutine keeps for
        // itself; a lambda capture would be gone once the lambda object is destroyed.
        [](std::shared_ptr<platform::RtcEngine> e) -> QCoro::Task<void> { (void)co_await e->release(); }(engine);
        return f;
    };

    platform::RtcEngineContext context;
    context.appId = *_appId;
    context.channelProfile = 0;
    context.mediaServerUrl = _mediaServerUrl;
    // The test tone and picture are set only for a positive frequency in the configuration;
    // otherwise the context keeps its defaults.
    if (const ConfigFile config = ConfigFile::load(); config.callTestToneHz > 0) {
        context.testToneHz = config.callTestToneHz;
        context.testPatternColour = QColor(config.callTestPatternColour).rgba();
    }
    Step step = _stepOf(co_await engine->initialize(context));
    if (!self) co_return CallFailure::other(QStringLiteral("disposed"));
    if (step) co_return failed(*step);
    // The call may have ended during initialization and taken the engine. Going on would register
    // the handler on an empty _engine or on another call's engine.
    if (_engine != engine) co_return CallFailure::engine(-7, QStringLiteral("engine released"));

    _installEventHandler();

    step = _stepOf(co_await engine->enableAudio());
    if (!self) co_return CallFailure::other(QStringLiteral("disposed"));
    if (step) co_return failed(*step);
    co_return std::nullopt;
}

// Builds the callbacks that carry engine events to this service. They hold a QPointer, so an event
// that arrives after the service is deleted does nothing.
void CallService::_installEventHandler() {
    auto handler = std::make_shared<platform::RtcEventHandler>();
    QPointer<CallService> self(this);
    handler->onJoinChannelSuccess = [](const QString &channel) {
        mediaLog(QStringLiteral("Joined channel: ") + channel);
    };
    handler->onUserJoined = [self](int uid) {
        if (self) self->_onUserJoined(uid);
    };
    handler->onUserOffline = [self](int uid, int reason) {
        if (self) self->_onUserOffline(uid, reason);
    };
    handler->onRemoteVideoStateChanged = [self](int, platform::RtcRemoteVideoState state, int) {
        if (self) self->_onRemoteVideoStateChanged(state);
    };
    handler->onError = [self](int code, const QString &message) {
        if (self) self->_onEngineError(code, message);
    };
    handler->onConnectionStateChanged = [self](platform::RtcConnectionState state, int) {
        if (self) self->_onConnectionStateChanged(state);
    };
    // Both the early warning and the engine's request for a token lead to the same renewal.
    handler->onTokenPrivilegeWillExpire = [self] {
        if (self) self->_renewToken();
    };
    handler->onRequestToken = [self] {
        if (self) self->_renewToken();
    };
    // Kept as a member because unregistering needs the same handler object later.
    _eventHandler = handler;
    _engine->registerEventHandler(handler);
}

// Fetches the configuration and sets the engine up while the phone rings, so that answering has
// less to wait for. A failure is only logged, since acceptCall sets the engine up itself if none
// is there.
QCoro::Task<void> CallService::_preloadForIncoming() {
    if (_isPreloading) co_return;
    QPointer<CallService> self(this);
    _isPreloading = true;
    co_await _loadConfigIfNeeded();
    if (!self) co_return;
    if (!_isDisposed && isEnabled() && !_engine) {
        const Step step = co_await _initEngine();
        if (!self) co_return;
        if (step) mediaLog(QStringLiteral("Preload error (non-fatal): ") + step->describe());
    }
    // Also reached after a failed set-up; otherwise the next incoming call would skip its preload.
    _isPreloading = false;
}

// ---------------------------------------------------------------- channel

QCoro::Task<CallService::Step> CallService::_joinChannel(QString token, qint64 tokenExpiresInMs, QString channelName,
                                                         CallType type) {
    // The local pointer keeps the engine alive through the join even if _leaveChannel empties the
    // member meanwhile.
    auto engine = _engine;
    if (!engine) co_return CallFailure::engine(-7, QStringLiteral("engine not initialised"));
    platform::RtcChannelOptions options = _channelOptions(type);
    options.tokenExpiresInMs = tokenExpiresInMs;
    co_return _stepOf(co_await engine->joinChannel(token, channelName, 0, options));
}

// Takes the engine out of the service first and shuts it down afterwards, so the next call makes a
// new one. Without an engine it just stops the two timers and lets the device sleep again.
QCoro::Task<void> CallService::_leaveChannel() {
    QPointer<CallService> self(this);
    _callTimer.cancel();
    _connectionTimer.cancel();
    auto engine = _engine;
    // The handler goes before the channel is left, so a disconnect caused by leaving is not taken
    // for a network error that ends the call again.
    if (_eventHandler && engine) {
        engine->unregisterEventHandler(_eventHandler);
        _eventHandler.reset();
    }
    if (engine) {
        // Emptied before the first await: a second _leaveChannel then finds nothing to shut down,
        // and startCall can tell that its call has ended.
        _engine.reset();
        _dropViews();
        const platform::RtcResult left = co_await engine->leaveChannel();
        if (!left.ok()) {
            mediaLog(QStringLiteral("Leave channel error: %1 %2").arg(left.code).arg(left.message));
        } else {
            const platform::RtcResult stopped = co_await engine->stopPreview();
            if (!stopped.ok()) {
                mediaLog(QStringLiteral("Leave channel error: %1 %2").arg(stopped.code).arg(stopped.message));
            } else {
                const platform::RtcResult released = co_await engine->release();
                if (!released.ok()) {
                    mediaLog(QStringLiteral("Leave channel error: %1 %2").arg(released.code).arg(released.message));
                }
            }
        }
    }
    // The shutdown above uses locals and so can finish after the service is deleted; this line
    // needs the object.
    if (self) _keepAwake(false);
}

// The counterpart of _leaveChannel for dispose, which cannot wait. The members are emptied at once
// and the release runs on by itself with its own reference.
void CallService::_releaseEngineNow() {
    auto engine = std::move(_engine);
    _engine.reset();
    if (engine && _eventHandler) engine->unregisterEventHandler(_eventHandler);
    _eventHandler.reset();
    _dropViews();
    if (engine) {
        [](std::shared_ptr<platform::RtcEngine> e) -> QCoro::Task<void> { (void)co_await e->release(); }(engine);
    }
}

// Gets a new token for the current call from the server and gives it to the engine. A failure is
// logged and leaves the call running on its old token.
QCoro::Task<void> CallService::_renewToken() {
    if (_isDisposed || !_engine || !_state.callInfo) co_return;
    QPointer<CallService> self(this);
    // The engine is fixed before the request. If another call starts meanwhile, the token still
    // goes to the engine it was requested for.
    auto engine = _engine;
    auto client = _client;
    QueryParameters query;
    query.append({QStringLiteral("call_id"), QString::number(_state.callInfo->callId)});
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/call/token"), query);
    if (!self) co_return;
    if (!r.isSuccess() || !r.data) {
        mediaLog(QStringLiteral("Renew token failed: ") + r.message);
        co_return;
    }
    std::optional<QString> token;
    qint64 expiresInMs = 0;
    try {
        const JsonReader d(*r.data);
        token = d.textOrNull("token");
        expiresInMs = tokenLifetimeMs(d);
    } catch (const std::exception &e) {
        mediaLog(QStringLiteral("Renew token failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!token || token->isEmpty()) {
        mediaLog(QStringLiteral("Renew token failed: no token in the answer"));
        co_return;
    }
    // No member is used after this await, so the service needs no further check.
    const platform::RtcResult renewed = co_await engine->renewToken(*token, expiresInMs);
    if (!renewed.ok()) mediaLog(QStringLiteral("Renew token error: %1 %2").arg(renewed.code).arg(renewed.message));
}

// ---------------------------------------------------------------- engine events

void CallService::_onUserJoined(int uid) {
    if (_isDisposed) return;
    mediaLog(QStringLiteral("User joined: %1").arg(uid));
    // The peer's arrival is what the connection timer waits for, so it stops here before the state
    // is looked at.
    _connectionTimer.cancel();
    // An outgoing call is accepted too, because the engine may report the peer before the
    // call_accepted frame arrives. A join while already connected is ignored and so keeps the
    // first connect time and uid.
    if (_state.state != CallState::connecting && _state.state != CallState::outgoing) return;
    if (!_state.callInfo) return;
    // endCall measures the duration from this time, and getRemoteView needs this uid.
    const CallInfo connected = _state.callInfo->copyWith(scheduler().now(), uid);
    _update({.state = CallState::connected, .callInfo = connected, .isRemoteVideoEnabled = true});
    if (onCallConnected) onCallConnected();
    _startCallTimer();
}

void CallService::_onUserOffline(int uid, int reason) {
    if (_isDisposed) return;
    mediaLog(QStringLiteral("User offline: %1 reason %2").arg(uid).arg(reason));
    // A peer who goes offline before the call is connected does not end it here.
    if (_state.state == CallState::connected) endCall(QStringLiteral("remote_hangup"));
}

void CallService::_onRemoteVideoStateChanged(platform::RtcRemoteVideoState state) {
    if (_isDisposed) return;
    if (_state.state != CallState::connected && _state.state != CallState::connecting) return;
    // Starting counts as on, so the remote picture is not marked off while its first frames are
    // awaited; other states count as off.
    const bool on = state == platform::RtcRemoteVideoState::decoding || state == platform::RtcRemoteVideoState::starting;
    _update({.isRemoteVideoEnabled = on});
}

void CallService::_onEngineError(int code, const QString &message) {
    if (_isDisposed || _state.state == CallState::idle) return;
    _update({.errorMessage = message});
    // The message is stored for any code, but only a code listed as fatal ends the call.
    if (std::find(std::begin(kFatalEngineCodes), std::end(kFatalEngineCodes), code) != std::end(kFatalEngineCodes)) {
        mediaLog(QStringLiteral("Fatal engine error %1: ").arg(code) + message);
        endCall(QStringLiteral("error"));
    }
}

void CallService::_onConnectionStateChanged(platform::RtcConnectionState state) {
    if (_isDisposed) return;
    // Only a lost or failed connection matters here. A call that is still ringing is left to its
    // own timeout.
    if (state != platform::RtcConnectionState::disconnected && state != platform::RtcConnectionState::failed) return;
    if (_state.state == CallState::connected || _state.state == CallState::connecting) {
        endCall(QStringLiteral("network_error"));
    }
}

// ---------------------------------------------------------------- views and switches

void CallService::_dropViews() {
    // Deleted from the event loop, so a view that is handling an event can finish it. The entries
    // are emptied now and the next request makes new views.
    if (_localView.view) _localView.view->deleteLater();
    if (_remoteView.view) _remoteView.view->deleteLater();
    _localView = {};
    _remoteView = {};
}

void CallService::_dropLocalView() {
    // The entry is emptied before the deletion, so code reached from the view's destruction finds
    // no view. If the widget is already gone, the pointer is null and delete does nothing.
    QPointer<QWidget> view = _localView.view;
    _localView = {};
    delete view.data();
}

QWidget *CallService::getLocalView() {
    if (!_engine) return nullptr;
    // The view is reused only for the engine that made it; one left from an earlier engine is
    // replaced.
    if (_localView.view && _localView.engine == _engine.get()) return _localView.view;
    if (_localView.view) _localView.view->deleteLater();
    _localView = {_engine->createLocalView(), _engine.get()};
    return _localView.view;
}

QWidget *CallService::getRemoteView() {
    // There is nothing to show until _onUserJoined has stored the peer's uid.
    if (!_engine || !_state.callInfo || !_state.callInfo->remoteUid) return nullptr;
    const int uid = *_state.callInfo->remoteUid;
    const QString channel = _state.callInfo->channelName;
    // Engine, uid and channel must all match; a peer who returns under another uid gets a new
    // view.
    if (_remoteView.view && _remoteView.engine == _engine.get() && _remoteView.uid == uid &&
        _remoteView.channelName == channel) {
        return _remoteView.view;
    }
    if (_remoteView.view) _remoteView.view->deleteLater();
    _remoteView = {_engine->createRemoteView(uid, channel), _engine.get(), uid, channel};
    return _remoteView.view;
}

void CallService::toggleMute() {
    if (_isDisposed) return;
    const bool muted = !_state.isMuted;
    // The engine is told without waiting and its result is dropped, so the button reacts at once.
    // Without an engine only the state changes.
    if (auto engine = _engine) {
        [](std::shared_ptr<platform::RtcEngine> e, bool m) -> QCoro::Task<void> {
            (void)co_await e->muteLocalAudioStream(m);
        }(engine, muted);
    }
    _update({.isMuted = muted});
}

// Does nothing in a voice call.
void CallService::toggleVideo() {
    if (_isDisposed || !_state.callInfo || _state.callInfo->callType != CallType::video) return;
    const bool on = !_state.isVideoEnabled;
    if (auto engine = _engine) {
        [](std::shared_ptr<platform::RtcEngine> e, bool cameraOn) -> QCoro::Task<void> {
            // Video is enabled before the preview starts and disabled after it stops. The outgoing
            // stream is switched last in both directions.
            if (cameraOn) {
                (void)co_await e->enableVideo();
                (void)co_await e->startPreview();
            } else {
                (void)co_await e->stopPreview();
                (void)co_await e->disableVideo();
            }
            (void)co_await e->muteLocalVideoStream(!cameraOn);
        }(engine, on);
    }
    // A local view shows a running camera for as long as it lives, wherever
    // it is: with the camera off it goes now, and turning the camera back on
    // makes a fresh one.
    if (!on) _dropLocalView();
    _update({.isVideoEnabled = on});
}

} // namespace lirune
