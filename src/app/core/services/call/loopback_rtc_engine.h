#pragma once

#include "core/async/scheduler.h"
#include "core/async/shared_future.h"
#include "core/json/json_fwd.h"
#include "core/platform/rtc_engine.h"

#include <memory>
#include <optional>

namespace lirune {

class WSChannel;

// The media engine of this platform, which has no real-time media stack: it
// carries no audio or video, but joins and leaves channels through the
// backend's "/api/v1/rtc" socket, which tells the other members' engines
// (user joined, user offline, remote camera on or off). Two clients thus go
// through a whole call. The local view shows the camera where the system has
// one; every other view is a placeholder.
class LoopbackRtcEngine final : public platform::RtcEngine {
public:
    static constexpr qint64 kAnswerTimeoutMs = 10'000;

    LoopbackRtcEngine();
    ~LoopbackRtcEngine() override;

    QCoro::Task<platform::RtcResult> initialize(platform::RtcEngineContext context) override;
    void registerEventHandler(std::shared_ptr<platform::RtcEventHandler> handler) override;
    void unregisterEventHandler(const std::shared_ptr<platform::RtcEventHandler> &handler) override;
    QCoro::Task<platform::RtcResult> enableAudio() override;
    QCoro::Task<platform::RtcResult> enableVideo() override;
    QCoro::Task<platform::RtcResult> disableVideo() override;
    QCoro::Task<platform::RtcResult> startPreview() override;
    QCoro::Task<platform::RtcResult> stopPreview() override;
    QCoro::Task<platform::RtcResult> joinChannel(QString token, QString channelName, int uid,
                                                 platform::RtcChannelOptions options) override;
    QCoro::Task<platform::RtcResult> leaveChannel() override;
    QCoro::Task<platform::RtcResult> muteLocalAudioStream(bool muted) override;
    QCoro::Task<platform::RtcResult> muteLocalVideoStream(bool muted) override;
    QCoro::Task<platform::RtcResult> renewToken(QString token) override;
    QCoro::Task<platform::RtcResult> release() override;
    QWidget *createLocalView() override;
    QWidget *createRemoteView(int uid, const QString &channelName) override;

    // The backend's socket for engines ("wss://<api host>/api/v1/rtc").
    static QString socketUrl();

private:
    void onText(const QString &text);
    void onClosed(const QString &why);
    void sendFrame(const Json &frame);
    void settleJoin(platform::RtcResult result);
    void dropSocket();

    struct Shared; // outlives the engine for callbacks still queued
    std::shared_ptr<Shared> _d;
};

} // namespace lirune
