#pragma once

#include "core/async/shared_future.h"
#include "core/platform/keep_awake.h"
#include "core/platform/rtc_engine.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

namespace lirune::test {

// A scripted media engine: records every operation ("initialize",
// "joinChannel", ...), answers success unless a test set a result for the
// operation, holds an operation open while it is in `hang` (until release()),
// and raises events when the test says so.
class FakeRtcEngine final : public platform::RtcEngine {
public:
    QCoro::Task<platform::RtcResult> initialize(platform::RtcEngineContext context) override;
    void registerEventHandler(std::shared_ptr<platform::RtcEventHandler> handler) override;
    void unregisterEventHandler(const std::shared_ptr<platform::RtcEventHandler> &handler) override;
    QCoro::Task<platform::RtcResult> enableAudio() override { return op(QStringLiteral("enableAudio")); }
    QCoro::Task<platform::RtcResult> enableVideo() override { return op(QStringLiteral("enableVideo")); }
    QCoro::Task<platform::RtcResult> disableVideo() override { return op(QStringLiteral("disableVideo")); }
    QCoro::Task<platform::RtcResult> startPreview() override { return op(QStringLiteral("startPreview")); }
    QCoro::Task<platform::RtcResult> stopPreview() override { return op(QStringLiteral("stopPreview")); }
    QCoro::Task<platform::RtcResult> joinChannel(QString token, QString channelName, int uid,
                                                 platform::RtcChannelOptions options) override;
    // Like a real engine, leaving ends a join still held with a failure.
    QCoro::Task<platform::RtcResult> leaveChannel() override;
    QCoro::Task<platform::RtcResult> muteLocalAudioStream(bool muted) override;
    QCoro::Task<platform::RtcResult> muteLocalVideoStream(bool muted) override;
    QCoro::Task<platform::RtcResult> renewToken(QString token, qint64 expiresInMs) override;
    QCoro::Task<platform::RtcResult> release() override;
    QWidget *createLocalView() override;
    QWidget *createRemoteView(int uid, const QString &channelName) override;

    // ---- what the test sets
    QHash<QString, platform::RtcResult> results; // answer of an operation (default success)
    QSet<QString> hang;                          // operations held open until release()
    // Completes every held operation of that name with the given result.
    void releaseHeld(const QString &name, platform::RtcResult result = platform::RtcResult::success());

    // ---- what the test reads
    QStringList ops;                 // operations in call order
    platform::RtcEngineContext context;
    QString joinedToken, joinedChannel, renewedToken;
    qint64 renewedExpiresInMs = 0;
    platform::RtcChannelOptions joinOptions;
    std::vector<bool> audioMutes, videoMutes;
    bool hasHandler() const { return bool(_handler); }
    bool released = false;
    int count(const QString &name) const { return int(ops.count(name)); }

    // ---- events, as the engine raises them
    void userJoined(int uid);
    void userOffline(int uid, int reason = 0);
    void remoteVideo(platform::RtcRemoteVideoState state);
    void error(int code, const QString &message);
    void connectionState(platform::RtcConnectionState state);
    void tokenWillExpire();

private:
    QCoro::Task<platform::RtcResult> op(QString name);
    std::shared_ptr<platform::RtcEventHandler> _handler;
    QHash<QString, std::vector<Completer<platform::RtcResult>>> _held;
};

// Registered in the platform registry: every engine it makes is kept.
class FakeRtcEngineFactory final : public platform::RtcEngineFactory {
public:
    std::shared_ptr<platform::RtcEngine> createEngine() override;
    std::vector<std::shared_ptr<FakeRtcEngine>> engines;
    FakeRtcEngine *last() const { return engines.empty() ? nullptr : engines.back().get(); }
    // Applied to each new engine before it is handed out.
    std::function<void(FakeRtcEngine &)> prepare;
};

class FakeKeepAwake final : public platform::KeepAwake {
public:
    void setEnabled(bool enabled) override {
        if (enabled != _enabled) ++changes;
        _enabled = enabled;
    }
    bool isEnabled() const override { return _enabled; }
    int changes = 0;

private:
    bool _enabled = false;
};

} // namespace lirune::test
