#include "gst_rtc_engine.h"

#include "core/log/log.h"
#include "gst_support.h"
#include "janus_session.h"
#include "peer_connection.h"
#include "publisher.h"
#include "subscriber.h"
#include "video_view.h"

#include <QCoroFuture>
#include <QHostAddress>
#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune::rtc {

using platform::RtcConnectionState;
using platform::RtcEventHandler;
using platform::RtcRemoteVideoState;
using platform::RtcResult;

namespace {

void rtcLog(const QString &text) { LOG_LINE("RtcEngine", text); }

// Janus's answers to a token or room it does not accept.
constexpr int kJanusUnauthorized = 403;          // core: token refused
constexpr int kVideoRoomUnauthorized = 433;      // not in the room's allowed list
constexpr int kVideoRoomNoSuchRoom = 426;
// The engine's codes, as the call service reads them.
constexpr int kNotInitialised = -7;
constexpr int kJoinRejected = -17;
constexpr int kTokenExpired = 110;
constexpr int kConnectionLost = 112;
// Remote video states' reasons.
constexpr int kReasonRemoteUnmuted = 6;
constexpr int kReasonRemoteMuted = 5;

QString idText(const QJsonValue &v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toInteger());
    return {};
}

QJsonObject sdpJsep(const QString &type, const QString &sdp) {
    return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("sdp"), sdp}};
}

} // namespace

GstRtcEngine::GstRtcEngine(EngineSettings settings) : _settings(std::move(settings)) {}

GstRtcEngine::~GstRtcEngine() { teardown(); }

bool GstRtcEngine::hasPipelines() const { return _publisherPc || !_subscribers.empty(); }

void GstRtcEngine::raise(std::function<void(RtcEventHandler &)> event) {
    QPointer<GstRtcEngine> self(this);
    scheduler().post([self, event = std::move(event)] {
        if (!self || !self->_handler) return;
        const std::shared_ptr<RtcEventHandler> keep = self->_handler;
        event(*keep);
    });
}

// ---------------------------------------------------------------- set-up

QCoro::Task<RtcResult> GstRtcEngine::initialize(platform::RtcEngineContext context) {
    if (_released) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine released"));
    QString why;
    if (!initGStreamer(&why)) co_return RtcResult::failure(kNotInitialised, QStringLiteral("GStreamer: ") + why);
    const QString missing =
        missingElement({"webrtcbin", "nicesrc", "nicesink", "dtlsdec", "srtpenc", "rtpbin", "opusenc", "opusdec",
                        "rtpopuspay", "rtpopusdepay", "vp8enc", "vp8dec", "rtpvp8pay", "rtpvp8depay", "appsink",
                        "audiotestsrc", "videotestsrc", "audioconvert", "audioresample", "videoconvert", "videoscale",
                        "videorate", "valve", "tee", "queue", "capsfilter"});
    if (!missing.isEmpty()) {
        rtcLog(QStringLiteral("Missing GStreamer element: ") + missing);
        co_return RtcResult::failure(kNotInitialised, QStringLiteral("missing GStreamer element ") + missing);
    }
    _mediaServerUrl = context.mediaServerUrl;
    if (context.testToneHz > 0) {
        _settings.testSources = true;
        _settings.toneHz = context.testToneHz;
        _settings.patternColour = context.testPatternColour;
    }
    // The first DTLS use makes the process's certificate (hundreds of
    // milliseconds); made here, off the event loop, the first offer of a
    // call is quick.
    QPointer<GstRtcEngine> self(this);
    co_await QtConcurrent::run([] {
        if (GstElement *dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(dtls);
    });
    if (!self) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine gone"));
    _initialized = true;
    co_return RtcResult::success();
}

void GstRtcEngine::registerEventHandler(std::shared_ptr<RtcEventHandler> handler) { _handler = std::move(handler); }

void GstRtcEngine::unregisterEventHandler(const std::shared_ptr<RtcEventHandler> &handler) {
    if (_handler == handler) _handler.reset();
}

QCoro::Task<RtcResult> GstRtcEngine::enableAudio() {
    if (!_initialized) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine not initialised"));
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::enableVideo() {
    if (!_initialized) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine not initialised"));
    _videoEnabled = true;
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::disableVideo() {
    _videoEnabled = false;
    co_return RtcResult::success();
}

bool GstRtcEngine::ensurePublisher(bool withVideo, QString *error) {
    if (_publisherPc) return true;
    _publisherPc = std::make_unique<PeerConnection>(QStringLiteral("publisher"), _loopbackOnly, _settings);
    _publisher = std::make_unique<Publisher>(*_publisherPc, _settings, &_localFrames);
    if (!_publisher->build(withVideo, error) || !_publisherPc->play()) {
        if (error->isEmpty()) *error = QStringLiteral("cannot start the capture");
        _publisher.reset();
        _publisherPc.reset();
        return false;
    }
    _publisher->setAudioMuted(_audioMuted);
    _publisher->setVideoMuted(_videoMuted);
    return true;
}

QCoro::Task<RtcResult> GstRtcEngine::startPreview() {
    if (!_initialized) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine not initialised"));
    _localFrames.setEnabled(true);
    QString error;
    // The capture runs from here on; joining publishes from it.
    if (!_publisherPc) {
        QString why;
        _loopbackOnly = mediaServerAllowed(&why) && QUrl(_mediaServerUrl).scheme() == QLatin1String("ws");
        if (!ensurePublisher(true, &error)) co_return RtcResult::failure(-1, error);
    }
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::stopPreview() {
    if (!_inChannel && !_joining) {
        _publisher.reset();
        _publisherPc.reset();
    }
    // In a call the capture goes on (the camera switch mutes what is sent);
    // the preview shows nothing until it starts again.
    _localFrames.setEnabled(false);
    _localFrames.clear();
    co_return RtcResult::success();
}

// ---------------------------------------------------------------- the channel

bool GstRtcEngine::mediaServerAllowed(QString *why) const {
    const QUrl url(_mediaServerUrl);
    if (_mediaServerUrl.isEmpty() || !url.isValid()) {
        *why = QStringLiteral("no media server configured");
        return false;
    }
    if (url.scheme() == QLatin1String("wss")) return true;
    if (url.scheme() != QLatin1String("ws")) {
        *why = QStringLiteral("media server URL must be ws or wss");
        return false;
    }
    const QString host = url.host();
    const QHostAddress address(host);
    if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback())) return true;
    *why = QStringLiteral("plain ws is allowed on loopback only");
    return false;
}

namespace {
// When a token with this lifetime ends: never for an unknown one (0), at once
// for one that has ended already (below 0).
QDeadlineTimer tokenDeadline(qint64 expiresInMs) {
    if (expiresInMs == 0) return QDeadlineTimer(QDeadlineTimer::Forever);
    return QDeadlineTimer(std::max<qint64>(expiresInMs, 0));
}
} // namespace

RtcResult GstRtcEngine::refusal(int code, const QString &reason) const {
    if (code == kJanusUnauthorized || code == kVideoRoomUnauthorized || code == kVideoRoomNoSuchRoom) {
        if (_tokenDeadline.hasExpired()) return RtcResult::failure(kTokenExpired, QStringLiteral("token expired"));
        return RtcResult::failure(kJoinRejected, QStringLiteral("join refused: ") + reason);
    }
    if (code == -1 && reason == QLatin1String("no answer")) return RtcResult::timeout(QStringLiteral("media server did not answer"));
    return RtcResult::failure(-1, QStringLiteral("media server: %1 %2").arg(code).arg(reason));
}

QCoro::Task<RtcResult> GstRtcEngine::openSession() {
    QPointer<GstRtcEngine> self(this);
    _session = std::make_unique<JanusSession>();
    _session->setToken(_token);
    JanusSession *session = _session.get();
    session->onEvent = [this](qint64 handle, const QJsonObject &msg) { onJanusEvent(handle, msg); };
    session->onLost = [this](const QString &why) { onSessionLost(why); };
    const JanusReply opened = co_await session->open(QUrl(_mediaServerUrl));
    if (!self) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine gone"));
    if (!opened.ok) {
        if (opened.code == -1) co_return RtcResult::failure(-1, QStringLiteral("connection failed: ") + opened.reason);
        co_return refusal(opened.code, opened.reason);
    }
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::joinChannel(QString token, QString channelName, int uid,
                                                 platform::RtcChannelOptions options) {
    if (!_initialized || _released) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine not initialised"));
    if (_inChannel || _joining) co_return RtcResult::failure(kJoinRejected, QStringLiteral("already in a channel"));
    QString why;
    if (!mediaServerAllowed(&why)) {
        rtcLog(QStringLiteral("Cannot join: ") + why);
        co_return RtcResult::failure(kNotInitialised, why);
    }
    QPointer<GstRtcEngine> self(this);
    _loopbackOnly = QUrl(_mediaServerUrl).scheme() == QLatin1String("ws");
    _joining = true;
    _room = channelName;
    _token = token;
    _options = options;
    _tokenDeadline = tokenDeadline(options.tokenExpiresInMs);
    auto failed = [this, self](RtcResult r) {
        if (self) {
            rtcLog(QStringLiteral("Join failed: %1 %2").arg(r.code).arg(r.message));
            teardown();
        }
        return r;
    };

    RtcResult step = co_await openSession();
    if (!self) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine gone"));
    if (!step.ok()) co_return failed(step);
    if (!_session) co_return RtcResult::failure(-1, QStringLiteral("left before joining"));

    JanusReply failure;
    _publisherHandle = co_await _session->attachVideoRoom(&failure);
    if (!self) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine gone"));
    if (!_publisherHandle) co_return failed(refusal(failure.code, failure.reason));

    QJsonObject join{{QStringLiteral("request"), QStringLiteral("join")},
                     {QStringLiteral("ptype"), QStringLiteral("publisher")},
                     {QStringLiteral("room"), channelName},
                     {QStringLiteral("token"), token}};
    if (uid > 0) join.insert(QStringLiteral("id"), QString::number(uid));
    const JanusReply joined = co_await _session->message(_publisherHandle, join);
    if (!self) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine gone"));
    if (!joined.ok) co_return failed(refusal(joined.code, joined.reason));
    const QJsonObject data = joined.pluginData();
    _ownId = idText(data.value(QStringLiteral("id")));
    _localUid = uidOf(_ownId);
    rtcLog(QStringLiteral("Joined room as uid %1").arg(_localUid));

    const RtcResult published = co_await publish();
    if (!self) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine gone"));
    if (!published.ok()) co_return failed(published);

    _joining = false;
    _inChannel = true;
    armTokenTimers(options.tokenExpiresInMs);
    _videoWatch = scheduler().periodic(kVideoStalledMs / 2, [this] { checkRemoteVideo(); });
    // Who is in the room already: members without media, then publishers.
    for (const QJsonValue &a : data.value(QStringLiteral("attendees")).toArray())
        participantJoined(idText(a.toObject().value(QStringLiteral("id"))));
    for (const QJsonValue &p : data.value(QStringLiteral("publishers")).toArray()) {
        const QString id = idText(p.toObject().value(QStringLiteral("id")));
        participantJoined(id);
        subscribe(id);
    }
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::publish() {
    QPointer<GstRtcEngine> self(this);
    QString error;
    const bool withVideo = _options.publishCameraTrack && _videoEnabled;
    if (!ensurePublisher(withVideo, &error)) co_return RtcResult::failure(-1, error);
    PeerConnection *pc = _publisherPc.get();
    wireConnection(*pc, _publisherHandle);
    if (!co_await pc->sendersReady(2000)) rtcLog(QStringLiteral("Sending before every stream has its caps"));
    if (!self || !_session || _publisherPc.get() != pc) co_return RtcResult::failure(-1, QStringLiteral("left before joining"));
    const QString offer = co_await pc->createOffer();
    if (!self || !_session) co_return RtcResult::failure(-1, QStringLiteral("left before joining"));
    if (offer.isEmpty()) co_return RtcResult::failure(-1, QStringLiteral("no local offer"));
    QJsonObject configure{{QStringLiteral("request"), QStringLiteral("configure")},
                          {QStringLiteral("audio"), true},
                          {QStringLiteral("video"), _publisher->hasVideo()}};
    const QJsonObject jsep = sdpJsep(QStringLiteral("offer"), offer);
    const JanusReply answer = co_await _session->message(_publisherHandle, configure, jsep);
    if (!self || !_session) co_return RtcResult::failure(-1, QStringLiteral("left before joining"));
    if (!answer.ok) co_return refusal(answer.code, answer.reason);
    const QString sdp = answer.jsep().value(QStringLiteral("sdp")).toString();
    if (sdp.isEmpty() || !co_await _publisherPc->setRemoteAnswer(sdp))
        co_return RtcResult::failure(-1, QStringLiteral("media server answer refused"));
    co_return RtcResult::success();
}

void GstRtcEngine::wireConnection(PeerConnection &pc, qint64 handle) {
    pc.onLocalCandidate = [this, handle](int mline, const QString &candidate) {
        if (_session) {
            _session->trickle(handle, QJsonObject{{QStringLiteral("sdpMLineIndex"), mline},
                                                  {QStringLiteral("candidate"), candidate}});
        }
    };
    pc.onGatheringComplete = [this, handle] {
        if (_session) _session->trickleCompleted(handle);
    };
    pc.onIceState = [this](IceState s) { onIceState(s); };
}

QCoro::Task<void> GstRtcEngine::subscribe(QString feedId) {
    if (!_session || !_options.autoSubscribeAudio || _subscribers.count(feedId) || _subscribing.contains(feedId))
        co_return;
    QPointer<GstRtcEngine> self(this);
    _subscribing.insert(feedId);
    const int uid = uidOf(feedId);
    const qint64 handle = co_await _session->attachVideoRoom();
    if (!self) co_return;
    if (!handle || !_session) {
        _subscribing.remove(feedId);
        co_return;
    }
    QJsonObject join{{QStringLiteral("request"), QStringLiteral("join")},
                     {QStringLiteral("ptype"), QStringLiteral("subscriber")},
                     {QStringLiteral("room"), _room},
                     {QStringLiteral("token"), _token},
                     {QStringLiteral("streams"), QJsonArray{QJsonObject{{QStringLiteral("feed"), feedId}}}}};
    const JanusReply attached = co_await _session->message(handle, join);
    if (!self) co_return;
    const QString offer = attached.jsep().value(QStringLiteral("sdp")).toString();
    if (!attached.ok || offer.isEmpty() || !_session || !_subscribing.contains(feedId)) {
        rtcLog(QStringLiteral("Cannot subscribe to uid %1: %2 %3").arg(uid).arg(attached.code).arg(attached.reason));
        _subscribing.remove(feedId);
        if (_session) _session->detach(handle);
        co_return;
    }
    auto subscriber = std::make_unique<Subscriber>(uid, handle, _loopbackOnly, _settings, remoteFrames(uid),
                                                   _options.autoSubscribeVideo);
    Subscriber *s = subscriber.get();
    wireConnection(s->connection(), handle);
    _subscribers[feedId] = std::move(subscriber);
    _subscribing.remove(feedId);
    s->connection().play();
    const QString answer = co_await s->connection().answerOffer(offer);
    if (!self || !_session || _subscribers.count(feedId) == 0 || _subscribers[feedId].get() != s) co_return;
    if (answer.isEmpty()) {
        rtcLog(QStringLiteral("Cannot answer the feed of uid %1").arg(uid));
        dropSubscriber(feedId);
        co_return;
    }
    if (_options.autoSubscribeVideo && !offer.contains(QLatin1String("m=video"))) {
        // The peer sends no video (no camera): its video is off from the start.
        raise([uid](RtcEventHandler &h) {
            if (h.onRemoteVideoStateChanged) h.onRemoteVideoStateChanged(uid, RtcRemoteVideoState::stopped, kReasonRemoteMuted);
        });
    }
    // Locals, not temporaries inside the co_await: GCC 12 miscompiles those.
    const QJsonObject start{{QStringLiteral("request"), QStringLiteral("start")}};
    const QJsonObject jsep = sdpJsep(QStringLiteral("answer"), answer);
    const JanusReply started = co_await _session->message(handle, start, jsep);
    if (!self) co_return;
    if (!started.ok) rtcLog(QStringLiteral("Feed of uid %1 not started: %2").arg(uid).arg(started.code));
}

void GstRtcEngine::dropSubscriber(const QString &feedId) {
    _subscribing.remove(feedId);
    auto it = _subscribers.find(feedId);
    if (it == _subscribers.end()) return;
    const qint64 handle = it->second->handle();
    _subscribers.erase(it);
    if (_session) _session->detach(handle);
}

QCoro::Task<RtcResult> GstRtcEngine::leaveChannel() {
    if (_inChannel || _joining) rtcLog(QStringLiteral("Leaving room"));
    teardown();
    co_return RtcResult::success();
}

void GstRtcEngine::teardown() {
    _inChannel = false;
    _joining = false;
    _published = false;
    _willExpireTimer.cancel();
    _expiredTimer.cancel();
    _videoWatch.cancel();
    if (_session) {
        // Destroying the session takes this side out of the room; requests
        // still waiting end with a failure.
        std::unique_ptr<JanusSession> session = std::move(_session);
        session->onEvent = nullptr;
        session->onLost = nullptr;
        session->close();
        session.release()->deleteLater();
    }
    _subscribing.clear();
    _subscribers.clear();
    _publisher.reset();
    _publisherPc.reset();
    _publisherHandle = 0;
    _present.clear();
    _remoteVideo.clear();
    _connectionState.reset();
    _localFrames.clear();
    _localFrames.setEnabled(true);
    for (auto &[uid, frames] : _remoteFrames) frames->clear();
}

QCoro::Task<RtcResult> GstRtcEngine::muteLocalAudioStream(bool muted) {
    _audioMuted = muted;
    if (_publisher) _publisher->setAudioMuted(muted);
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::muteLocalVideoStream(bool muted) {
    _videoMuted = muted;
    if (_publisher) _publisher->setVideoMuted(muted);
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::renewToken(QString token, qint64 expiresInMs) {
    if (!_initialized || _released) co_return RtcResult::failure(kNotInitialised, QStringLiteral("engine not initialised"));
    _token = token;
    if (_session) _session->setToken(token);
    _tokenDeadline = tokenDeadline(expiresInMs);
    if (_inChannel) armTokenTimers(expiresInMs);
    rtcLog(QStringLiteral("Token renewed"));
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> GstRtcEngine::release() {
    teardown();
    _released = true;
    _initialized = false;
    co_return RtcResult::success();
}

void GstRtcEngine::armTokenTimers(qint64 expiresInMs) {
    _willExpireTimer.cancel();
    _expiredTimer.cancel();
    if (expiresInMs <= 0) return;
    QPointer<GstRtcEngine> self(this);
    _willExpireTimer = scheduler().singleShot(std::max<qint64>(0, expiresInMs - kWillExpireLeadMs), [self] {
        if (self && self->_inChannel) {
            rtcLog(QStringLiteral("Token expires soon"));
            self->raise([](RtcEventHandler &h) {
                if (h.onTokenPrivilegeWillExpire) h.onTokenPrivilegeWillExpire();
            });
        }
    });
    _expiredTimer = scheduler().singleShot(expiresInMs, [self] {
        if (self && self->_inChannel) {
            rtcLog(QStringLiteral("Token expired"));
            self->raise([](RtcEventHandler &h) {
                if (h.onRequestToken) h.onRequestToken();
            });
        }
    });
}

// ---------------------------------------------------------------- what the media server tells

PeerConnection *GstRtcEngine::connectionOf(qint64 handle) {
    if (handle == _publisherHandle) return _publisherPc.get();
    for (auto &[id, s] : _subscribers)
        if (s->handle() == handle) return &s->connection();
    return nullptr;
}

void GstRtcEngine::onJanusEvent(qint64 handle, const QJsonObject &msg) {
    const QString kind = msg.value(QStringLiteral("janus")).toString();
    if (kind == QLatin1String("event")) {
        const QJsonObject data = msg.value(QStringLiteral("plugindata")).toObject().value(QStringLiteral("data")).toObject();
        if (handle == _publisherHandle) onRoomEvent(data);
        return;
    }
    if (kind == QLatin1String("webrtcup")) {
        if (handle == _publisherHandle && !_published) {
            _published = true;
            rtcLog(QStringLiteral("Own feed published"));
            raise([room = _room](RtcEventHandler &h) {
                if (h.onJoinChannelSuccess) h.onJoinChannelSuccess(room);
            });
        }
        return;
    }
    if (kind == QLatin1String("trickle")) {
        const QJsonObject c = msg.value(QStringLiteral("candidate")).toObject();
        if (c.value(QStringLiteral("completed")).toBool()) return;
        if (PeerConnection *pc = connectionOf(handle))
            pc->addRemoteCandidate(c.value(QStringLiteral("sdpMLineIndex")).toInt(), c.value(QStringLiteral("candidate")).toString());
        return;
    }
    if (kind == QLatin1String("hangup")) {
        rtcLog(QStringLiteral("Media server hung up a peer connection: ") + msg.value(QStringLiteral("reason")).toString());
        return;
    }
    if (kind == QLatin1String("media")) {
        rtcLog(QStringLiteral("Media server receiving %1: %2")
                   .arg(msg.value(QStringLiteral("type")).toString(),
                        msg.value(QStringLiteral("receiving")).toBool() ? QStringLiteral("yes") : QStringLiteral("no")));
    }
}

void GstRtcEngine::onRoomEvent(const QJsonObject &data) {
    const QString videoroom = data.value(QStringLiteral("videoroom")).toString();
    if (videoroom == QLatin1String("destroyed")) {
        // The backend closes the room when the call ends: not an error.
        rtcLog(QStringLiteral("Room closed"));
        return;
    }
    if (videoroom != QLatin1String("event")) return;
    if (data.contains(QStringLiteral("joining"))) {
        participantJoined(idText(data.value(QStringLiteral("joining")).toObject().value(QStringLiteral("id"))));
    }
    for (const QJsonValue &p : data.value(QStringLiteral("publishers")).toArray()) {
        const QString id = idText(p.toObject().value(QStringLiteral("id")));
        participantJoined(id);
        subscribe(id);
    }
    if (data.contains(QStringLiteral("unpublished"))) {
        const QString id = idText(data.value(QStringLiteral("unpublished")));
        if (id != QLatin1String("ok") && id != _ownId) {
            dropSubscriber(id);
            const int uid = uidOf(id);
            if (_remoteVideo.value(uid).decoding) {
                _remoteVideo[uid].decoding = false;
                raise([uid](RtcEventHandler &h) {
                    if (h.onRemoteVideoStateChanged) h.onRemoteVideoStateChanged(uid, RtcRemoteVideoState::stopped, kReasonRemoteMuted);
                });
            }
        }
    }
    if (data.contains(QStringLiteral("leaving"))) {
        const QString id = idText(data.value(QStringLiteral("leaving")));
        if (id != QLatin1String("ok") && id != _ownId) {
            dropSubscriber(id);
            participantLeft(id, data.value(QStringLiteral("reason")).toString() == QLatin1String("kicked") ? 2 : 0);
        }
    }
}

void GstRtcEngine::participantJoined(const QString &id) {
    if (id.isEmpty() || id == _ownId || _present.contains(id)) return;
    _present.insert(id);
    const int uid = uidOf(id);
    rtcLog(QStringLiteral("User joined: uid %1").arg(uid));
    raise([uid](RtcEventHandler &h) {
        if (h.onUserJoined) h.onUserJoined(uid);
    });
}

void GstRtcEngine::participantLeft(const QString &id, int reason) {
    if (!_present.remove(id)) return;
    const int uid = uidOf(id);
    rtcLog(QStringLiteral("User left: uid %1").arg(uid));
    _remoteVideo.remove(uid);
    if (auto it = _remoteFrames.find(uid); it != _remoteFrames.end()) it->second->clear();
    raise([uid, reason](RtcEventHandler &h) {
        if (h.onUserOffline) h.onUserOffline(uid, reason);
    });
}

int GstRtcEngine::uidOf(const QString &id) { return _ids.uidOf(id); }

void GstRtcEngine::onSessionLost(const QString &why) {
    const bool wasInChannel = _inChannel;
    if (_session) {
        _session->onEvent = nullptr;
        _session->onLost = nullptr;
        _session.release()->deleteLater();
    }
    // A join still running learns it from its own request; a call in
    // progress hears it here.
    if (!wasInChannel) return;
    raise([why](RtcEventHandler &h) {
        if (h.onError) h.onError(kConnectionLost, QStringLiteral("与媒体服务器的连接已断开"));
    });
}

void GstRtcEngine::onIceState(IceState s) {
    std::optional<RtcConnectionState> next;
    switch (s) {
    case IceState::checking:
        if (!_connectionState) next = RtcConnectionState::connecting;
        break;
    case IceState::connected: next = RtcConnectionState::connected; break;
    case IceState::disconnected: next = RtcConnectionState::reconnecting; break;
    case IceState::failed:
    case IceState::closed: next = RtcConnectionState::failed; break;
    }
    if (!next || next == _connectionState || (!_inChannel && !_joining)) return;
    _connectionState = next;
    raise([state = *next](RtcEventHandler &h) {
        if (h.onConnectionStateChanged) h.onConnectionStateChanged(state, 0);
    });
}

// ---------------------------------------------------------------- video

FrameSource *GstRtcEngine::remoteFrames(int uid) {
    auto &slot = _remoteFrames[uid];
    if (!slot) {
        slot = std::make_unique<FrameSource>();
        connect(slot.get(), &FrameSource::frameChanged, this, [this, uid] { onRemoteFrame(uid); });
    }
    return slot.get();
}

void GstRtcEngine::onRemoteFrame(int uid) {
    const auto source = _remoteFrames.find(uid);
    if (!_inChannel || source == _remoteFrames.end() || source->second->frame().isNull()) return;
    RemoteVideo &video = _remoteVideo[uid];
    video.lastFrame.start();
    if (video.decoding) return;
    video.decoding = true;
    raise([uid](RtcEventHandler &h) {
        if (h.onRemoteVideoStateChanged) h.onRemoteVideoStateChanged(uid, RtcRemoteVideoState::decoding, kReasonRemoteUnmuted);
    });
}

void GstRtcEngine::checkRemoteVideo() {
    for (auto it = _remoteVideo.begin(); it != _remoteVideo.end(); ++it) {
        if (!it->decoding || !it->lastFrame.isValid() || it->lastFrame.elapsed() < kVideoStalledMs) continue;
        it->decoding = false;
        const int uid = it.key();
        if (auto f = _remoteFrames.find(uid); f != _remoteFrames.end()) f->second->clear();
        raise([uid](RtcEventHandler &h) {
            if (h.onRemoteVideoStateChanged) h.onRemoteVideoStateChanged(uid, RtcRemoteVideoState::stopped, kReasonRemoteMuted);
        });
    }
}

QWidget *GstRtcEngine::createLocalView() { return new VideoView(&_localFrames); }

QWidget *GstRtcEngine::createRemoteView(int uid, const QString &) { return new VideoView(remoteFrames(uid)); }

} // namespace lirune::rtc
