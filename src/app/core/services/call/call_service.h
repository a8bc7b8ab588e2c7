#pragma once

#include "core/async/scheduler.h"
#include "core/async/shared_future.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"
#include "core/platform/rtc_engine.h"
#include "core/services/call/call_error.h"
#include "core/services/call/call_models.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QWidget;

namespace lirune {

class ApiClient;
class JsonReader;
class WebSocketService;

// The one voice or video call of the application: placing, answering,
// declining, withdrawing and ending it over the REST API, the six call events
// of the WebSocket, the state machine with its time-outs, and the media engine
// (configuration, single-flight creation, joining and leaving the channel,
// token renewal, engine events, video views, mute and camera).
//
// State changes are published through stateChanged; a reset returns the state
// to its initial value on the next turn of the event loop.
class CallService : public QObject {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::shared_ptr<platform::RtcEngine>()>;

    static constexpr qint64 kIncomingTimeoutMs = 30'000;
    static constexpr qint64 kRingTimeoutMs = 35'000;
    static constexpr qint64 kConnectionTimeoutMs = 20'000;
    static constexpr qint64 kCallTimerMs = 30'000;
    static constexpr qint64 kSocketPollMs = 200;
    static constexpr int kSocketPolls = 15;
    static constexpr int kFatalEngineCodes[] = {5, 17, 18, 112, 123};

    CallService(std::shared_ptr<ApiClient> client, std::shared_ptr<WebSocketService> webSocket,
                EngineFactory engineFactory);
    ~CallService() override;

    const CallServiceState &state() const { return _state; }

    // ---- signalling
    // True when the call was placed: the channel joined, or the call ended
    // while joining by a decline, a busy answer or its withdrawal (which end
    // it their own way). False with errorMessage set otherwise; the engine is
    // then released.
    QCoro::Task<bool> startCall(std::optional<QString> peerAvatar, QString peerName, QString peerUserId,
                                CallType type);
    QCoro::Task<bool> acceptCall();
    QCoro::Task<void> rejectCall(QString reason = QStringLiteral("decline"));
    QCoro::Task<void> cancelCall();
    QCoro::Task<void> endCall(QString reason = QStringLiteral("hangup"));

    // ---- reactions to the WebSocket's call events
    QCoro::Task<void> handleIncomingCall(Json data);
    void handleCallAccepted();
    QCoro::Task<void> handleCallRejected(QString reason);
    QCoro::Task<void> handleCallCancelled();
    QCoro::Task<void> handleCallAnsweredElsewhere(std::optional<qint64> callId);

    // ---- media
    // The server allows calls and named an app id.
    bool isEnabled() const;
    void toggleMute();
    void toggleVideo();
    // The camera view of the current engine, or nullptr (an empty view)
    // without one. The same widget while the engine stays.
    QWidget *getLocalView();
    // The peer's view, or nullptr before the peer joined or without an engine.
    // The same widget while engine, peer uid and channel stay.
    QWidget *getRemoteView();

    void dispose();
    bool isDisposed() const { return _isDisposed; }

    // Single-slot callbacks: whoever sets one last is called.
    std::function<void(const CallInfo &)> onIncomingCall;
    std::function<void()> onCallConnected;
    std::function<void(const QString &reason)> onCallEnded;

    // Introspection for tests.
    bool hasEngine() const { return bool(_engine); }
    bool isAccepting() const { return _isAccepting; }

Q_SIGNALS:
    void stateChanged();

private:
    // An engine step that failed, or success.
    using Step = std::optional<CallFailure>;

    void _publish(CallServiceState next);
    void _update(const CallServiceState::Changes &changes) { _publish(_state.copyWith(changes)); }
    std::optional<qint64> _currentCallId() const;
    void _init();
    void _setupWebSocketListeners();
    void _onFrame(const QString &type, const Json &frame);
    bool _isStaleFrame(const Json &frame) const;

    void _armIncomingTimeout(qint64 callId);
    void _armRingTimeout(qint64 callId);
    void _armConnectionTimeout(qint64 callId);
    void _onConnectionTimeout(qint64 callId);
    void _startCallTimer();
    void _resetState();
    bool _isCallCancelledDuringAccept(qint64 callId) const;
    void _withdrawCallNotification();
    void _keepAwake(bool on);
    QCoro::Task<void> _sendReject(qint64 callId, QString reason);
    QCoro::Task<void> _sendCancel(qint64 callId);

    // media (call_media.cpp)
    QCoro::Task<void> _loadConfig();
    QCoro::Task<void> _loadConfigIfNeeded();
    QCoro::Task<Step> _initEngine();
    QCoro::Task<Step> _doInitEngine();
    QCoro::Task<void> _preloadForIncoming();
    QCoro::Task<Step> _joinChannel(QString token, qint64 tokenExpiresInMs, QString channelName, CallType type);
    QCoro::Task<void> _leaveChannel();
    QCoro::Task<void> _renewToken();
    void _installEventHandler();
    void _onUserJoined(int uid);
    void _onUserOffline(int uid, int reason);
    void _onRemoteVideoStateChanged(platform::RtcRemoteVideoState state);
    void _onEngineError(int code, const QString &message);
    void _onConnectionStateChanged(platform::RtcConnectionState state);
    void _releaseEngineNow();
    void _dropViews();
    void _dropLocalView(); // at once: its camera stops with it
    static platform::RtcChannelOptions _channelOptions(CallType type);
    static Step _stepOf(const platform::RtcResult &r);
    // `token_expires_in` of a token answer in milliseconds; 0 when absent.
    // Throws when it is not an integer.
    static qint64 tokenLifetimeMs(const JsonReader &answer);

    std::shared_ptr<ApiClient> _client;
    std::shared_ptr<WebSocketService> _webSocket;
    EngineFactory _engineFactory;
    CallServiceState _state;

    std::shared_ptr<platform::RtcEngine> _engine;
    struct LocalView {
        QPointer<QWidget> view;
        const platform::RtcEngine *engine = nullptr;
    } _localView;
    struct RemoteView {
        QPointer<QWidget> view;
        const platform::RtcEngine *engine = nullptr;
        int uid = 0;
        QString channelName;
    } _remoteView;
    TimerHandle _callTimer;
    std::optional<QString> _appId;
    QString _mediaServerUrl; // empty when the configuration named none
    bool _isEnabled = false;
    std::optional<Completer<Step>> _initEngineFuture;
    bool _isAccepting = false;
    QStringList _wsHandlerIds;
    std::shared_ptr<platform::RtcEventHandler> _eventHandler;
    bool _isDisposed = false;
    TimerHandle _incomingCallTimer;
    TimerHandle _outgoingRingTimer;
    TimerHandle _connectionTimer;
    bool _isPreloading = false;
    bool _keepingAwake = false;
    quint64 _resetGeneration = 0;
};

// The call service of the running application: one for the whole run, made
// with the shared REST client and WebSocket service. Its engines come from the
// platform's RTC plug-in; without one, every engine creation fails.
extern const Provider<CallService> callServiceProvider;

} // namespace lirune
