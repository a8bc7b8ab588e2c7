/*
 * Runs one call at a time through the states idle, outgoing, incoming, connecting and connected.
 * User actions, WebSocket frames, engine events and timers all act on the same state, often while
 * a coroutine is waiting. Code that resumes therefore checks that the service still exists and,
 * where it matters, that the call is still its own. Endings generally lead to _resetState, which
 * stops the timers and posts the return to idle. The call id tells late events apart, and a
 * generation counter keeps an old reset from wiping a new call.
 */
#include "core/services/call/call_service.h"

#include "core/i18n/current_texts.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/platform/keep_awake.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "core/services/api/websocket_service.h"
#include "core/services/desktop_notification_service.h"
#include "core/utils/path_segment.h"

namespace lirune {
namespace {

void callLog(const QString &text) { LOG_LINE("CallService", text); }

// The incoming_call fields, read strictly (a wrong kind throws).
CallInfo readIncomingCall(const Json &data) {
    const JsonReader r(data);
    CallInfo info;
    info.callId = r.integer("call_id");
    info.channelName = r.text("channel_name");
    info.peerUserId = r.text("caller_id");
    info.peerName = r.text("caller_name");
    const std::optional<QString> avatar = r.textOrNull("caller_avatar");
    // An empty avatar counts as none, so it does not become a URL without a picture.
    if (avatar && !avatar->isEmpty()) info.peerAvatar = ApiConfig::getMediaUrl(*avatar);
    info.callType = callTypeFromWire(r.textOrNull("call_type"));
    info.isOutgoing = false;
    // The start time comes from the local scheduler, not from the frame.
    info.startTime = scheduler().now();
    return info;
}

} // namespace

const Provider<CallService> callServiceProvider{"callServiceProvider", [](AppContainer &c) {
    // The registry is asked each time an engine is made, not when the service is built. Without a
    // plugin the result is null, which _doInitEngine reports as code -7.
    CallService::EngineFactory factory = [] () -> std::shared_ptr<platform::RtcEngine> {
        if (auto *plugin = platform::registry().get<platform::RtcEngineFactory>()) return plugin->createEngine();
        return nullptr;
    };
    return makeQObject<CallService>(c.read(apiClientProvider), c.read(webSocketServiceProvider), std::move(factory));
}};

CallService::CallService(std::shared_ptr<ApiClient> client, std::shared_ptr<WebSocketService> webSocket,
                         EngineFactory engineFactory)
    : _client(std::move(client)), _webSocket(std::move(webSocket)), _engineFactory(std::move(engineFactory)) {
    _init();
}

// An owner may have called dispose already; otherwise it happens here.
CallService::~CallService() {
    if (!_isDisposed) dispose();
}

void CallService::_publish(CallServiceState next) {
    // The ringing notification goes whenever the ringing ends: answered here
    // or elsewhere, declined, withdrawn by the caller, timed out.
    const bool stopsRinging = _state.state == CallState::incoming && next.state != CallState::incoming;
    // The ringing test above needs the old state, so it is made before this assignment.
    _state = std::move(next);
    if (stopsRinging) _withdrawCallNotification();
    Q_EMIT stateChanged();
}

// Empty without a call. Compared with a plain id, an empty result is unequal, so a timer that
// outlives its call does not match.
std::optional<qint64> CallService::_currentCallId() const {
    if (!_state.callInfo) return std::nullopt;
    return _state.callInfo->callId;
}

// ---------------------------------------------------------------- WebSocket

void CallService::_init() {
    // The handlers go in after a turn of the event loop.
    QPointer<CallService> self(this);
    scheduler().post([self] {
        // The service may be deleted or disposed before the posted function runs.
        if (!self || self->_isDisposed) return;
        try {
            self->_setupWebSocketListeners();
        } catch (const std::exception &e) {
            callLog(QStringLiteral("Init error: ") + QString::fromUtf8(e.what()));
        }
    });
}

void CallService::_setupWebSocketListeners() {
    if (!_webSocket) return;
    // Old handlers go first; a second set-up would otherwise deliver each frame twice.
    for (const QString &id : std::as_const(_wsHandlerIds)) _webSocket->unregisterHandler(id);
    _wsHandlerIds.clear();
    static const char *const kTypes[] = {"incoming_call",  "call_accepted",  "call_rejected",
                                         "call_ended",     "call_cancelled", "call_answered_elsewhere"};
    for (const char *type : kTypes) {
        const QString name = QString::fromLatin1(type);
        QPointer<CallService> self(this);
        // The handler keeps its own copy of the name and a guarded pointer, since it can outlive
        // both this loop and the service.
        _wsHandlerIds << _webSocket->registerHandler(name, WSHandlerFn([self, name](const Json &frame) {
                                                         if (self) self->_onFrame(name, frame);
                                                     }));
    }
}

// A frame about another call than the current one (an earlier call's late
// event) must not end the current call.
bool CallService::_isStaleFrame(const Json &frame) const {
    const auto current = _currentCallId();
    // Without a current call, or without a readable integer id, the frame is not called stale and
    // goes on to its handler. With call 42 current, a frame for 41 is stale and a frame without an
    // id is not.
    if (!current) return false;
    const auto data = frame.find("data");
    if (data == frame.end() || !data->is_object()) return false;
    const auto id = data->find("call_id");
    if (id == data->end() || !id->is_number_integer()) return false;
    return id->get<qint64>() != *current;
}

void CallService::_onFrame(const QString &type, const Json &frame) {
    const auto dataIt = frame.find("data");
    const bool hasData = dataIt != frame.end() && !dataIt->is_null();
    // Gives the server's reason, or the fallback when the data or the reason is missing.
    auto reasonOr = [&](const QString &fallback) {
        if (!hasData) return fallback;
        return JsonReader(*dataIt).textOrNull("reason").value_or(fallback);
    };
    if (type == QLatin1String("incoming_call")) {
        if (!hasData) return;
        (void)readIncomingCall(*dataIt); // malformed data fails here, inside the handler's guard
        handleIncomingCall(*dataIt);
    } else if (type == QLatin1String("call_accepted")) {
        handleCallAccepted();
    } else if (type == QLatin1String("call_rejected")) {
        if (_isStaleFrame(frame)) return callLog(QStringLiteral("Ignoring call_rejected of another call"));
        handleCallRejected(reasonOr(QStringLiteral("decline")));
    } else if (type == QLatin1String("call_ended")) {
        if (_isStaleFrame(frame)) return callLog(QStringLiteral("Ignoring call_ended of another call"));
        endCall(reasonOr(QStringLiteral("hangup")));
    } else if (type == QLatin1String("call_cancelled")) {
        if (_isStaleFrame(frame)) return callLog(QStringLiteral("Ignoring call_cancelled of another call"));
        handleCallCancelled();
    } else if (type == QLatin1String("call_answered_elsewhere")) {
        // Left empty when the frame has no integer id; the handler then applies the frame to
        // whichever call is ringing.
        std::optional<qint64> id;
        if (hasData && dataIt->is_object()) {
            const auto it = dataIt->find("call_id");
            if (it != dataIt->end() && it->is_number_integer()) id = it->get<qint64>();
        }
        handleCallAnsweredElsewhere(id);
    }
}

// ---------------------------------------------------------------- placing

QCoro::Task<bool> CallService::startCall(std::optional<QString> peerAvatar, QString peerName, QString peerUserId,
                                         CallType type) {
    // The order is configuration, engine, call on the server, channel. False means the call was
    // not placed; true also covers a call that was placed but ended before the join finished.
    if (_isDisposed) co_return false;
    QPointer<CallService> self(this);

    // Loaded for each call, so a change of the server's settings takes effect without a restart.
    // If the load fails, the last known settings are used.
    co_await _loadConfig();
    if (!self || _isDisposed) co_return false;
    if (!isEnabled()) {
        _update({.errorMessage = i18n::currentTexts().get(u"call_service_disabled_configure")});
        co_return false;
    }
    // Tested after the load because an incoming call may have arrived during that wait.
    if (_state.isActive()) {
        _update({.errorMessage = i18n::currentTexts().get(u"call_already_in_call")});
        co_return false;
    }
    if (!_webSocket || _webSocket->state() != WSConnectionState::connected) {
        // A reconnecting socket gets at most kSocketPolls waits of kSocketPollMs each. Without the
        // socket, the peer's answer or refusal could not reach this service.
        for (int i = 0; i < kSocketPolls; ++i) {
            co_await scheduler().delay(kSocketPollMs);
            if (!self || _isDisposed) co_return false;
            if (_webSocket && _webSocket->state() == WSConnectionState::connected) break;
        }
        if (!_webSocket || _webSocket->state() != WSConnectionState::connected) {
            _update({.errorMessage = i18n::currentTexts().get(u"call_offline")});
            co_return false;
        }
    }

    const QString action = i18n::currentTexts().get(u"call_action_start");
    // After any failed start the engine is released, so nothing of the
    // attempt (a late "joined" of the engine) stays behind for the next call.
    auto release = [this, self]() -> QCoro::Task<void> {
        // If another call has become active meanwhile, the engine may be in use by it and is left
        // alone.
        if (!self || _isDisposed || _state.isActive()) co_return;
        co_await _leaveChannel();
    };
    // Sets the state to idle at once so the error shows, while releasing the engine is left to the
    // caller.
    auto fail = [this](const CallFailure &f, const QString &act) {
        callLog(QStringLiteral("Start call error: ") + f.describe());
        _update({.state = CallState::idle, .errorMessage = classifyCallError(f, act)});
    };

    // The engine comes before the server request, so a device that cannot make one does not set
    // the peer's phone ringing.
    Step created = co_await _initEngine();
    if (!self || _isDisposed) co_return false;
    if (created) {
        fail(*created, action);
        co_return false;
    }

    Json body = Json::object();
    body["target_user_id"] = toStd(peerUserId);
    body["call_type"] = toStd(callTypeWireValue(type));
    const ApiResponse<Json> r = co_await _client->post(QStringLiteral("/call/create"), body);
    if (!self || _isDisposed) co_return false;
    if (!r.isSuccess() || !r.data) {
        // The server's own message is shown. No call exists there yet, so nothing has to be
        // withdrawn.
        _update({.errorMessage = r.message});
        co_await release();
        co_return false;
    }

    CallInfo info;
    QString token;
    qint64 tokenExpiresInMs = 0;
    std::optional<QString> unreadable;
    // C++ allows no co_await inside a catch block, so the error text is carried out and handled
    // below.
    try {
        const JsonReader d(*r.data);
        info.callId = d.integer("call_id");
        info.channelName = d.text("channel_name");
        token = d.text("token");
        tokenExpiresInMs = tokenLifetimeMs(d);
    } catch (const std::exception &e) {
        unreadable = QString::fromUtf8(e.what());
    }
    if (unreadable) {
        fail(CallFailure::other(*unreadable), action);
        co_await release();
        co_return false;
    }
    info.peerUserId = peerUserId;
    info.peerName = peerName;
    info.peerAvatar = peerAvatar;
    info.callType = type;
    info.isOutgoing = true;
    info.startTime = scheduler().now();
    const qint64 callId = info.callId;
    callLog(QStringLiteral("Call created: %1").arg(callId));
    ++_resetGeneration; // a reset still pending from the last call must not wipe this one
    _update({.state = CallState::outgoing, .callInfo = info, .isVideoEnabled = type == CallType::video});
    // The peer rings from here on, and this timer limits how long.
    _armRingTimeout(callId);

    // A decline, a busy answer or the caller's own withdrawal ends the call
    // while it is being placed: that path leaves the channel (taking the
    // engine) and resets. The call then ends as that path ends it, without a
    // failure of its own.
    const std::shared_ptr<platform::RtcEngine> placing = _engine;
    // `placing` holds a reference, so the old engine's address cannot be reused by a new one and
    // make the comparison wrong.
    auto endedMeanwhile = [this, placing] { return _engine != placing; };

    // Until the channel is joined, a failure here leaves the peer ringing for
    // nothing: the call is withdrawn on the server as well.
    auto abandon = [this, self, callId, release]() -> QCoro::Task<void> {
        callLog(QStringLiteral("Withdrawing call %1 after a failed start").arg(callId));
        // The server is told first so that the peer stops ringing; the local engine can wait.
        co_await _sendCancel(callId);
        if (!self || _isDisposed) co_return;
        // Another call may have taken over during the request, and the ring timer could then be
        // its own.
        if (_currentCallId() == callId && _state.state == CallState::idle) _outgoingRingTimer.cancel();
        co_await release();
    };

    if (type == CallType::video && _engine) {
        auto engine = _engine;
        const Step video = _stepOf(co_await engine->enableVideo());
        if (!self || _isDisposed) co_return false;
        // Tested before the result of enableVideo, because an engine being shut down may well fail
        // that step.
        if (endedMeanwhile()) co_return true;
        if (video) {
            fail(*video, action);
            co_await abandon();
            co_return false;
        }
        const platform::RtcResult preview = co_await engine->startPreview();
        if (!self || _isDisposed) co_return false;
        // A failed preview does not stop the call: it is logged, and for code -2 the user is asked
        // to allow the camera.
        if (!preview.ok()) {
            callLog(QStringLiteral("Start preview error: %1 %2").arg(preview.code).arg(preview.message));
            if (preview.code == -2) {
                _update({.errorMessage = i18n::currentTexts().get(u"call_allow_camera")});
            }
        }
    }
    // Without this test _joinChannel would find no engine, and a call the peer had simply declined
    // would be shown as a failure.
    if (endedMeanwhile()) co_return true;

    const Step joined = co_await _joinChannel(token, tokenExpiresInMs, info.channelName, type);
    if (!self || _isDisposed) co_return false;
    // Comes before the join result, since ending the call can make the pending join fail.
    if (endedMeanwhile()) {
        callLog(QStringLiteral("Call %1 ended while joining").arg(callId));
        co_return true;
    }
    if (joined) {
        fail(*joined, action);
        co_await abandon();
        co_return false;
    }
    // The device is kept awake from the join until _leaveChannel or _resetState.
    _keepAwake(true);
    co_return true;
}

// ---------------------------------------------------------------- answering

bool CallService::_isCallCancelledDuringAccept(qint64 callId) const {
    // Idle means the call was withdrawn and reset; connecting with another id means a newer call
    // took its place. A connected state is no cancellation, because the peer may join before
    // acceptCall is done.
    if (_state.state == CallState::idle) return true;
    return _state.state == CallState::connecting && _currentCallId() != callId;
}

QCoro::Task<bool> CallService::acceptCall() {
    // A second press while the first answer is under way is refused without changing the state or
    // its error text.
    if (_isAccepting) co_return false;
    if (_isDisposed || _state.state != CallState::incoming || !_state.callInfo) {
        _update({.errorMessage = i18n::currentTexts().get(u"call_invalid_state")});
        co_return false;
    }
    QPointer<CallService> self(this);
    _isAccepting = true;
    _incomingCallTimer.cancel();
    // A copy, because the state may be reset or replaced during the awaits below.
    const CallInfo call = *_state.callInfo;
    const qint64 callId = call.callId;
    _update({.state = CallState::connecting});

    // A failed answer leaves nothing behind: no engine, no timers, and the
    // state returns to its initial value after showing the error.
    auto failWith = [this, self](QString text) -> QCoro::Task<void> {
        // The error is published before the shutdown is awaited, so the user sees it at once.
        // _resetState clears it afterwards.
        _update({.state = CallState::idle, .errorMessage = text});
        _isAccepting = false;
        co_await _leaveChannel();
        if (!self || _isDisposed) co_return;
        _resetState();
    };

    // The preload may still be setting the engine up: the answer waits for it.
    const bool needsEngine = !_engine || _initEngineFuture.has_value();
    if (!isEnabled()) {
        co_await _loadConfig();
        if (!self) co_return false;
    }
    // The caller may have withdrawn while the configuration was loading; the server is then not
    // asked to accept.
    if (_isDisposed || _isCallCancelledDuringAccept(callId)) {
        _isAccepting = false;
        co_return false;
    }
    if (!isEnabled()) {
        co_await failWith(i18n::currentTexts().get(u"call_service_disabled"));
        co_return false;
    }

    // The engine is made while the answer travels.
    std::optional<QCoro::Task<Step>> creation;
    // The task starts running here and is collected after the server's reply. If the preload is
    // still at work, _initEngine joins it instead of making a second engine.
    if (needsEngine) creation.emplace(_initEngine());
    Json body = Json::object();
    body["call_id"] = callId;
    const ApiResponse<Json> r = co_await _client->post(QStringLiteral("/call/accept"), body);
    if (!self) co_return false;
    // Collected even if the server refused, so that no set-up of this answer is still running when
    // a failure path calls _leaveChannel.
    const Step created = creation ? co_await std::move(*creation) : Step{};
    if (!self) co_return false;
    if (_isDisposed) co_return false;

    if (!r.isSuccess() || !r.data) {
        // These words in the server's message mean that the caller was quicker, so the user reads
        // that the peer cancelled instead of the raw message.
        const bool cancelled = r.message.contains(QLatin1String("cancelled")) || r.message.contains(QLatin1String("not found"));
        callLog(QStringLiteral("Accept failed: ") + r.message);
        // A local, not a conditional inside the co_await: GCC 12 destroys such
        // a temporary twice.
        const QString failure = cancelled ? i18n::currentTexts().get(u"call_cancelled_by_peer") : r.message;
        co_await failWith(failure);
        co_return false;
    }
    // Tested before the engine's result: a withdrawn call ends quietly, even if the set-up failed
    // as well. The engine may have been finished after the withdrawal, so it is released here.
    if (_isCallCancelledDuringAccept(callId)) {
        callLog(QStringLiteral("Call vanished during accept, leaving"));
        co_await _leaveChannel();
        if (self) _isAccepting = false;
        co_return false;
    }
    if (created) {
        callLog(QStringLiteral("Accept call error: ") + created->describe());
        co_await failWith(classifyCallError(*created, i18n::currentTexts().get(u"answer")));
        co_return false;
    }

    QString token;
    qint64 tokenExpiresInMs = 0;
    std::optional<QString> unreadable;
    try {
        const JsonReader d(*r.data);
        token = d.text("token");
        tokenExpiresInMs = tokenLifetimeMs(d);
    } catch (const std::exception &e) {
        unreadable = QString::fromUtf8(e.what());
    }
    if (unreadable) {
        co_await failWith(classifyCallError(CallFailure::other(*unreadable), i18n::currentTexts().get(u"answer")));
        co_return false;
    }
    // From here the peer has a limited time to appear in the channel; _onUserJoined stops the
    // timer.
    _armConnectionTimeout(callId);
    if (call.callType == CallType::video && _engine) {
        auto engine = _engine;
        const Step video = _stepOf(co_await engine->enableVideo());
        if (!self || _isDisposed) co_return false;
        if (video) {
            callLog(QStringLiteral("Accept call error: ") + video->describe());
            co_await failWith(classifyCallError(*video, i18n::currentTexts().get(u"answer")));
            co_return false;
        }
        // The preview runs beside the join so that a slow camera does not hold up the sound. A
        // failure is only logged.
        [](std::shared_ptr<platform::RtcEngine> e) -> QCoro::Task<void> {
            const platform::RtcResult p = co_await e->startPreview();
            if (!p.ok()) callLog(QStringLiteral("Start preview error: %1 %2").arg(p.code).arg(p.message));
        }(engine);
    }
    const Step joined = co_await _joinChannel(token, tokenExpiresInMs, call.channelName, call.callType);
    if (!self || _isDisposed) co_return false;
    if (joined) {
        callLog(QStringLiteral("Accept call error: ") + joined->describe());
        co_await failWith(classifyCallError(*joined, i18n::currentTexts().get(u"answer")));
        co_return false;
    }
    // The withdrawal may also arrive during the join, when the channel has to be left again.
    if (_isCallCancelledDuringAccept(callId)) {
        co_await _leaveChannel();
        if (self) _isAccepting = false;
        co_return false;
    }
    _keepAwake(true);
    _isAccepting = false;
    co_return true;
}

// The state stays incoming until the request is over and is then reset even if the server reported
// an error, which _sendReject only logs.
QCoro::Task<void> CallService::rejectCall(QString reason) {
    if (_isDisposed || _state.state != CallState::incoming || !_state.callInfo) co_return;
    QPointer<CallService> self(this);
    _incomingCallTimer.cancel();
    _callTimer.cancel();
    // Withdrawn before the request, so the notification does not stay up while the server answers.
    _withdrawCallNotification();
    co_await _sendReject(_state.callInfo->callId, reason);
    if (!self || _isDisposed) co_return;
    _resetState();
}

// Applies only while the peer is still ringing; once the call is connecting or connected, endCall
// is the way out.
QCoro::Task<void> CallService::cancelCall() {
    if (_isDisposed || _state.state != CallState::outgoing || !_state.callInfo) co_return;
    QPointer<CallService> self(this);
    co_await _sendCancel(_state.callInfo->callId);
    if (!self || _isDisposed) co_return;
    co_await _leaveChannel();
    if (!self || _isDisposed) co_return;
    _resetState();
}

// Tells the server, leaves the channel, informs the listener and resets, in that order. A call
// that was not answered can end here too.
QCoro::Task<void> CallService::endCall(QString reason) {
    if (_isDisposed || !_state.isActive()) co_return;
    QPointer<CallService> self(this);
    _callTimer.cancel();
    _withdrawCallNotification();
    qint64 duration = 0;
    if (_state.callInfo && _state.callInfo->connectTime) {
        // Whole seconds, rounded down: 65,900,000 microseconds give 65. A call that was not
        // connected reports 0.
        duration = (scheduler().now().micros() - _state.callInfo->connectTime->micros()) / 1'000'000;
    }
    if (_state.callInfo) {
        Json body = Json::object();
        body["call_id"] = _state.callInfo->callId;
        body["reason"] = toStd(reason);
        body["duration"] = duration;
        const ApiResponse<Json> r = co_await _client->post(QStringLiteral("/call/end"), body);
        if (!self) co_return;
        // A failed request is only logged; the local shutdown must go on, or the microphone would
        // stay in the channel.
        if (!r.isSuccess()) callLog(QStringLiteral("End call error: ") + r.message);
    }
    if (_isDisposed) co_return;
    co_await _leaveChannel();
    if (!self || _isDisposed) co_return;
    // Called before the reset, so the listener can still read which call ended.
    if (onCallEnded) onCallEnded(reason);
    _resetState();
}

// Takes the id as an argument because it also refuses a second caller while another call is
// current. No member is used after the await, so no check of the service is needed.
QCoro::Task<void> CallService::_sendReject(qint64 callId, QString reason) {
    Json body = Json::object();
    body["call_id"] = callId;
    body["reason"] = toStd(reason);
    auto client = _client;
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/call/reject"), body);
    if (!r.isSuccess()) callLog(QStringLiteral("Reject call error: ") + r.message);
}

QCoro::Task<void> CallService::_sendCancel(qint64 callId) {
    auto client = _client;
    // The id becomes a part of the path: call 42 is withdrawn with a DELETE of /call/42.
    const auto segment = encodePathSegment(QString::number(callId));
    if (!segment) co_return;
    const ApiResponse<Json> r = co_await client->del(QStringLiteral("/call/") + *segment);
    if (!r.isSuccess()) callLog(QStringLiteral("Cancel call error: ") + r.message);
}

// ---------------------------------------------------------------- events

QCoro::Task<void> CallService::handleIncomingCall(Json data) {
    if (_isDisposed) co_return;
    CallInfo info;
    try {
        info = readIncomingCall(data);
    } catch (const std::exception &e) {
        callLog(QStringLiteral("Incoming call ignored: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // During a call, a repeated announcement of the same id is dropped, since refusing it would
    // end the current call. Another id gets the answer "busy" and leaves the current call
    // unchanged.
    if (_state.isActive()) {
        if (_currentCallId() == info.callId) {
            // The call that rings or runs here, announced again.
            callLog(QStringLiteral("Incoming call %1 repeated, ignored").arg(info.callId));
            co_return;
        }
        callLog(QStringLiteral("Busy, rejecting call %1").arg(info.callId));
        co_await _sendReject(info.callId, QStringLiteral("busy"));
        co_return;
    }
    callLog(QStringLiteral("Incoming call %1 from ").arg(info.callId) + info.peerUserId);
    // Cancels a reset still waiting from the last call, which would otherwise wipe this one while
    // it rings.
    ++_resetGeneration;
    _update({.state = CallState::incoming, .callInfo = info, .isVideoEnabled = info.callType == CallType::video});
    _armIncomingTimeout(info.callId);
    // Not awaited, so the ringing starts at once while the engine is prepared.
    _preloadForIncoming();
    // Comes last, when the state and the timer are in place, so a listener may accept or reject
    // directly from the callback.
    if (onIncomingCall) onIncomingCall(info);
}

void CallService::handleCallAccepted() {
    // The engine may have reported the peer first and moved the call to connected; a late frame
    // must not take it back to connecting.
    if (_isDisposed || _state.state != CallState::outgoing) return;
    _outgoingRingTimer.cancel();
    _update({.state = CallState::connecting});
    // The ring timer has done its work, and the wait for the peer in the channel gets a limit of
    // its own.
    if (const auto id = _currentCallId()) _armConnectionTimeout(*id);
}

QCoro::Task<void> CallService::handleCallRejected(QString reason) {
    if (_isDisposed) co_return;
    QPointer<CallService> self(this);
    // The caller joins the channel while the peer is still ringing, so a refusal has to leave it
    // again.
    co_await _leaveChannel();
    if (!self || _isDisposed) co_return;
    if (onCallEnded) onCallEnded(reason);
    _resetState();
}

// Does not leave the channel itself: an acceptCall in progress finds the state idle after an await
// and does so. An engine prepared while ringing stays and serves the next call.
QCoro::Task<void> CallService::handleCallCancelled() {
    if (_isDisposed) co_return;
    _incomingCallTimer.cancel();
    if (onCallEnded) onCallEnded(QStringLiteral("cancelled"));
    _resetState();
    co_return;
}

QCoro::Task<void> CallService::handleCallAnsweredElsewhere(std::optional<qint64> callId) {
    if (_isDisposed || _state.state != CallState::incoming) co_return;
    // A frame without an id applies to the ringing call; one with another id is ignored.
    if (callId && _currentCallId() != callId) co_return;
    // The call lives on at another device, so the server is told nothing and onCallEnded is not
    // called.
    _incomingCallTimer.cancel();
    _resetState();
    co_return;
}

// ---------------------------------------------------------------- timers

void CallService::_armIncomingTimeout(qint64 callId) {
    QPointer<CallService> self(this);
    // The id is captured so that a timer from an earlier call cannot reject the one ringing now.
    _incomingCallTimer = scheduler().singleShot(kIncomingTimeoutMs, [self, callId] {
        if (!self || self->_isDisposed || self->_state.state != CallState::incoming) return;
        if (self->_currentCallId() != callId) return;
        callLog(QStringLiteral("Incoming call %1 timed out").arg(callId));
        self->rejectCall(QStringLiteral("timeout"));
    });
}

void CallService::_armRingTimeout(qint64 callId) {
    QPointer<CallService> self(this);
    _outgoingRingTimer = scheduler().singleShot(kRingTimeoutMs, [self, callId] {
        if (!self || self->_isDisposed || self->_state.state != CallState::outgoing) return;
        if (self->_currentCallId() != callId) return;
        callLog(QStringLiteral("Outgoing call %1 not answered").arg(callId));
        // The reason is shown first, because cancelCall sets no error text and waits for the
        // server.
        self->_update({.errorMessage = i18n::currentTexts().get(u"call_no_answer")});
        self->cancelCall();
    });
}

void CallService::_armConnectionTimeout(qint64 callId) {
    QPointer<CallService> self(this);
    // The state is tested when the timer fires, not when it is set, since the call may have
    // connected or ended by then.
    _connectionTimer = scheduler().singleShot(kConnectionTimeoutMs, [self, callId] {
        if (self) self->_onConnectionTimeout(callId);
    });
}

void CallService::_onConnectionTimeout(qint64 callId) {
    if (_isDisposed) return;
    // A connected call has met its deadline, and one that is idle or ringing here has none.
    if (_state.state != CallState::connecting && _state.state != CallState::outgoing) return;
    if (_currentCallId() != callId) return;
    callLog(QStringLiteral("Connection timed out"));
    _update({.errorMessage = i18n::currentTexts().get(u"call_connect_timeout")});
    endCall(QStringLiteral("connection_timeout"));
}

void CallService::_startCallTimer() {
    QPointer<CallService> self(this);
    _callTimer = scheduler().periodic(kCallTimerMs, [self] {
        if (!self) return;
        // The timer carries no call time; each tick just checks whether the call is still
        // connected and stops the timer if not.
        if (self->_isDisposed || self->_state.state != CallState::connected) self->_callTimer.cancel();
    });
}

// Timers and flags are cleared at once, but the state itself changes one turn later. Until then
// the old call still counts as the current one.
void CallService::_resetState() {
    _callTimer.cancel();
    _incomingCallTimer.cancel();
    _outgoingRingTimer.cancel();
    _connectionTimer.cancel();
    _isAccepting = false;
    _isPreloading = false;
    _keepAwake(false);
    if (_isDisposed) return;
    // The initial state lands after the current frame, so views still see the
    // outcome (an error text) for one turn.
    const quint64 generation = ++_resetGeneration;
    QPointer<CallService> self(this);
    scheduler().post([self, generation] {
        // If this reset took number 5 and a new call has raised the counter to 6, the numbers
        // differ and the new call is kept. Of two resets in a row, only the later one publishes.
        if (!self || self->_isDisposed || self->_resetGeneration != generation) return;
        self->_publish(CallServiceState{});
    });
}

// ---------------------------------------------------------------- desktop

void CallService::_withdrawCallNotification() {
    // The lambda captures nothing and uses no member, so it can finish after the service is gone.
    // The catch is inside because nobody awaits the task and an exception would go unseen.
    [] () -> QCoro::Task<void> {
        try {
            co_await DesktopNotificationService::instance().cancelCallNotification();
        } catch (const std::exception &e) {
            callLog(QStringLiteral("Cancel call notification error: ") + QString::fromUtf8(e.what()));
        }
    }();
}

void CallService::_keepAwake(bool on) {
    // Several endings call this twice, from _leaveChannel and from _resetState; the platform hears
    // only of real changes.
    if (_keepingAwake == on) return;
    _keepingAwake = on;
    if (auto *awake = platform::registry().get<platform::KeepAwake>()) awake->setEnabled(on);
}

// ---------------------------------------------------------------- dispose

void CallService::dispose() {
    if (_isDisposed) return;
    // Must come before the flag is set, because endCall returns at once on a disposed service. It
    // runs as far as sending the request, and when resumed it finds the flag and stops.
    if (_state.isActive()) endCall(QStringLiteral("service_disposed"));
    _isDisposed = true;
    if (_webSocket) {
        for (const QString &id : std::as_const(_wsHandlerIds)) _webSocket->unregisterHandler(id);
    }
    _wsHandlerIds.clear();
    _callTimer.cancel();
    _incomingCallTimer.cancel();
    _connectionTimer.cancel();
    // endCall no longer reaches its own _leaveChannel once the flag is set, so the engine is
    // released here.
    _releaseEngineNow();
    // Cleared so that no listener is called by a coroutine that resumes after the disposal.
    onIncomingCall = nullptr;
    onCallConnected = nullptr;
    onCallEnded = nullptr;
    _keepAwake(false);
}

} // namespace lirune
