#pragma once

#include "core/async/scheduler.h"
#include "core/platform/rtc_engine.h"
#include "engine_settings.h"
#include "frame_source.h"
#include "participant_ids.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <map>
#include <memory>

namespace lirune::rtc {

class JanusSession;
class PeerConnection;
class Publisher;
class Subscriber;
enum class IceState;

// The call engine of this platform: GStreamer's webrtcbin publishing to and
// subscribing from a room of the Janus VideoRoom media server. One engine is
// in one channel (room) at a time; each participant of the room gets one
// stable positive uid for the events and views. Everything runs on the
// application's event loop; what GStreamer reports on its threads is carried
// there first.
class GstRtcEngine final : public QObject, public platform::RtcEngine {
    Q_OBJECT
public:
    static constexpr qint64 kWillExpireLeadMs = 30'000;
    static constexpr qint64 kVideoStalledMs = 1'000;

    explicit GstRtcEngine(EngineSettings settings = {});
    ~GstRtcEngine() override;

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
    QCoro::Task<platform::RtcResult> renewToken(QString token, qint64 expiresInMs) override;
    QCoro::Task<platform::RtcResult> release() override;
    QWidget *createLocalView() override;
    QWidget *createRemoteView(int uid, const QString &channelName) override;

    // For tests: the uid of this side once joined, 0 before.
    int localUid() const { return _localUid; }
    // For tests: whether any pipeline of a channel still exists.
    bool hasPipelines() const;

private:
    bool mediaServerAllowed(QString *why) const;
    QCoro::Task<platform::RtcResult> openSession();
    platform::RtcResult refusal(int code, const QString &reason) const;
    bool ensurePublisher(bool withVideo, QString *error);
    QCoro::Task<platform::RtcResult> publish();
    QCoro::Task<void> subscribe(QString feedId);
    void dropSubscriber(const QString &feedId);
    void onJanusEvent(qint64 handle, const QJsonObject &msg);
    void onRoomEvent(const QJsonObject &data);
    void onSessionLost(const QString &why);
    void onIceState(IceState state);
    void participantJoined(const QString &id);
    void participantLeft(const QString &id, int reason);
    int uidOf(const QString &id);
    FrameSource *remoteFrames(int uid);
    void onRemoteFrame(int uid);
    void checkRemoteVideo();
    void armTokenTimers(qint64 expiresInMs);
    void teardown();
    PeerConnection *connectionOf(qint64 handle);
    void wireConnection(PeerConnection &pc, qint64 handle);
    // Raises an event on the next turn of the event loop, when a handler is
    // registered then.
    void raise(std::function<void(platform::RtcEventHandler &)> event);

    EngineSettings _settings;
    bool _initialized = false;
    bool _released = false;
    QString _mediaServerUrl;
    bool _loopbackOnly = false;
    std::shared_ptr<platform::RtcEventHandler> _handler;

    bool _videoEnabled = false;
    bool _audioMuted = false;
    bool _videoMuted = false;

    std::unique_ptr<JanusSession> _session;
    QString _room;
    QString _token;
    QDeadlineTimer _tokenDeadline{QDeadlineTimer::Forever};
    TimerHandle _willExpireTimer;
    TimerHandle _expiredTimer;
    qint64 _publisherHandle = 0;
    QString _ownId;
    int _localUid = 0;
    bool _inChannel = false;
    bool _joining = false;
    bool _published = false;
    platform::RtcChannelOptions _options;
    std::unique_ptr<PeerConnection> _publisherPc;
    std::unique_ptr<Publisher> _publisher;
    std::map<QString, std::unique_ptr<Subscriber>> _subscribers; // by feed id
    QSet<QString> _subscribing;
    QSet<QString> _present; // participants told as joined
    ParticipantIds _ids;
    std::optional<platform::RtcConnectionState> _connectionState;

    FrameSource _localFrames;
    std::map<int, std::unique_ptr<FrameSource>> _remoteFrames;
    struct RemoteVideo {
        bool decoding = false;
        QElapsedTimer lastFrame;
    };
    QHash<int, RemoteVideo> _remoteVideo;
    TimerHandle _videoWatch;
};

} // namespace lirune::rtc
