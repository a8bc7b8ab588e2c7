#pragma once

#include "core/async/scheduler.h"
#include "core/async/shared_future.h"
#include "engine_settings.h"
#include "gst_support.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <vector>

typedef struct _GstWebRTCSessionDescription GstWebRTCSessionDescription;

namespace lirune::rtc {

// What the ICE transport of a peer connection reports, as the engine tells it.
enum class IceState { checking, connected, disconnected, failed, closed };

// One pipeline around a webrtcbin, driven from the event loop: offers and
// answers through webrtcbin's promises, candidates both ways, and the ICE
// state. Everything webrtcbin reports on its own threads is carried to the
// event loop. With `loopbackOnly` the agent gathers on 127.0.0.1 only and
// every candidate outside 127.0.0.0/8, local or remote, is dropped.
class PeerConnection final : public QObject {
    Q_OBJECT
public:
    PeerConnection(QString name, bool loopbackOnly, const EngineSettings &settings);
    ~PeerConnection() override; // the pipeline goes to NULL and is freed

    GstElement *pipeline() const { return _pipeline; }
    GstElement *webrtc() const { return _webrtc; }
    bool play();

    // Waits (up to `ms`) until every stream sent into webrtcbin has its caps
    // with the stream's SSRC, which the offer must name for the media server.
    QCoro::Task<bool> sendersReady(qint64 ms);
    // Empty text on failure.
    QCoro::Task<QString> createOffer();
    QCoro::Task<bool> setRemoteAnswer(QString sdp);
    QCoro::Task<QString> answerOffer(QString sdp);
    void addRemoteCandidate(int mlineIndex, const QString &candidate);

    std::function<void(int mlineIndex, const QString &candidate)> onLocalCandidate;
    std::function<void()> onGatheringComplete;
    std::function<void(IceState)> onIceState;
    // A decoded stream appeared (webrtcbin's src pad), on GStreamer's thread.
    std::function<void(GstPad *pad)> onIncomingPad;

private:
    // Emits `signal` with a promise (after `description` when given) and
    // answers its reply on the event loop (owned by the caller), or nullptr.
    QCoro::Task<GstStructure *> promise(const char *signal, GstWebRTCSessionDescription *description);
    QCoro::Task<bool> setDescription(const char *signal, GstWebRTCSessionDescription *description);
    static void onCandidate(GstElement *, guint mline, gchar *candidate, gpointer self);
    static void onGatheringState(GstElement *, GParamSpec *, gpointer self);
    static void onIceConnectionState(GstElement *, GParamSpec *, gpointer self);
    static void onPadAdded(GstElement *, GstPad *pad, gpointer self);
    static void onDeepElementAdded(GstBin *, GstBin *, GstElement *element, gpointer self);
    void seen(bool local, const QString &candidate);

    QString _name;
    bool _loopbackOnly;
    EngineSettings _settings;
    GstElement *_pipeline = nullptr; // owned
    GstElement *_webrtc = nullptr;   // owned by the pipeline
    TimerHandle _completedTimer;
    std::vector<Completer<GstStructure *>> _waiting; // settled with nullptr when the connection goes
};

} // namespace lirune::rtc
