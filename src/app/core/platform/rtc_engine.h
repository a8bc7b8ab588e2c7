#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <functional>
#include <memory>

class QWidget;

namespace lirune::platform {

// What the real-time media engine is given at initialisation.
struct RtcEngineContext {
    QString appId;
    int channelProfile = 0; // communication
    // Where the media server answers (its WebSocket URL); empty when the
    // backend named none, and joining then fails.
    QString mediaServerUrl;
    // For end-to-end tests only: above 0, the engine sends a tone of this
    // frequency and a moving pattern on this colour (0xAARRGGBB) instead of
    // capturing from the microphone and the camera.
    double testToneHz = 0;
    quint32 testPatternColour = 0;
};

// How the local user takes part in a channel.
struct RtcChannelOptions {
    bool publishCameraTrack = false;
    bool publishMicrophoneTrack = true;
    bool autoSubscribeAudio = true;
    bool autoSubscribeVideo = false;
    int clientRole = 1; // broadcaster
    // How long the join token stays valid from now; 0 when unknown, below 0
    // when it has ended already.
    qint64 tokenExpiresInMs = 0;
};

enum class RtcRemoteVideoState { stopped = 0, starting = 1, decoding = 2, frozen = 3, failed = 4 };
enum class RtcConnectionState { disconnected = 1, connecting = 2, connected = 3, reconnecting = 4, failed = 5 };

// The outcome of one engine operation: code 0 is success, anything else the
// engine's result code; timedOut marks an operation that got no answer in time.
struct RtcResult {
    int code = 0;
    QString message;
    bool timedOut = false;
    bool ok() const { return code == 0 && !timedOut; }
    static RtcResult success() { return {}; }
    static RtcResult failure(int code, QString message = {}) { return {code, std::move(message), false}; }
    static RtcResult timeout(QString message) { return {0, std::move(message), true}; }
};

// The engine's events. Unset members are not called. They arrive on the
// application's event loop.
struct RtcEventHandler {
    std::function<void(const QString &channelId)> onJoinChannelSuccess;
    std::function<void(int uid)> onUserJoined;
    std::function<void(int uid, int reason)> onUserOffline;
    std::function<void(int uid, RtcRemoteVideoState state, int reason)> onRemoteVideoStateChanged;
    std::function<void(int code, const QString &message)> onError;
    std::function<void(RtcConnectionState state, int reason)> onConnectionStateChanged;
    std::function<void()> onTokenPrivilegeWillExpire;
    std::function<void()> onRequestToken;
};

// One real-time voice and video engine: joins one channel at a time.
class RtcEngine {
public:
    virtual ~RtcEngine() = default;

    virtual QCoro::Task<RtcResult> initialize(RtcEngineContext context) = 0;
    virtual void registerEventHandler(std::shared_ptr<RtcEventHandler> handler) = 0;
    virtual void unregisterEventHandler(const std::shared_ptr<RtcEventHandler> &handler) = 0;
    virtual QCoro::Task<RtcResult> enableAudio() = 0;
    virtual QCoro::Task<RtcResult> enableVideo() = 0;
    virtual QCoro::Task<RtcResult> disableVideo() = 0;
    virtual QCoro::Task<RtcResult> startPreview() = 0;
    virtual QCoro::Task<RtcResult> stopPreview() = 0;
    // uid 0 lets the engine choose the local uid.
    virtual QCoro::Task<RtcResult> joinChannel(QString token, QString channelName, int uid,
                                               RtcChannelOptions options) = 0;
    virtual QCoro::Task<RtcResult> leaveChannel() = 0;
    virtual QCoro::Task<RtcResult> muteLocalAudioStream(bool muted) = 0;
    virtual QCoro::Task<RtcResult> muteLocalVideoStream(bool muted) = 0;
    // The new token is used for every later request; expiresInMs as in
    // RtcChannelOptions::tokenExpiresInMs.
    virtual QCoro::Task<RtcResult> renewToken(QString token, qint64 expiresInMs) = 0;
    virtual QCoro::Task<RtcResult> release() = 0;

    // Views bound to this engine; the caller owns the widget. The local view
    // shows the camera of uid 0, the remote one the given peer in the channel.
    virtual QWidget *createLocalView() = 0;
    virtual QWidget *createRemoteView(int uid, const QString &channelName) = 0;
};

// Makes engines. Registered by the executable under the RTC kind; where the
// kind is built in, App brings its own engine.
class RtcEngineFactory : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "rtc_engine_factory";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::RtcBridge; }

    virtual std::shared_ptr<RtcEngine> createEngine() = 0;
};

} // namespace lirune::platform
