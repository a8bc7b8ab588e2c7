/*
 * Drives one webrtcbin through an offer/answer exchange. The public coroutines chain
 * setDescription() and promise(), which turns the reply of a GstPromise into something to
 * co_await. Signal handlers run on the thread that emits the signal: those for candidates and
 * states copy what they need and post it with onEventLoop, while a new pad is handed on directly.
 * The connection may be destroyed during a wait, so the destructor settles open waits with
 * nullptr, and createOffer, answerOffer and sendersReady check a QPointer before they go on. An
 * empty callback is skipped, so callbacks belong in place before play().
 */
#include "peer_connection.h"

#include "core/log/log.h"

#include <QDeadlineTimer>
#include <QPointer>
#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace lirune::rtc {
namespace {

void rtcLog(const QString &text) { LOG_LINE("RtcEngine", text); }

// Janus announces the last candidate only after gathering completes; the
// completion goes a little later so that it never overtakes a candidate.
constexpr qint64 kCompletedDelayMs = 100;

// Gives nullptr when the text does not parse, which setDescription() turns into false. On success
// the new description owns the parsed message, so freeing the description frees both.
GstWebRTCSessionDescription *description(GstWebRTCSDPType type, const QString &sdp) {
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK) return nullptr;
    return gst_webrtc_session_description_new(type, message);
}

} // namespace

PeerConnection::PeerConnection(QString name, bool loopbackOnly, const EngineSettings &settings)
    : _name(std::move(name)), _loopbackOnly(loopbackOnly), _settings(settings) {
    _pipeline = gst_pipeline_new(_name.toUtf8().constData());
    // A new element carries a floating reference. Sinking it makes this object an owner, which the
    // unref in the destructor balances.
    gst_object_ref_sink(_pipeline);
    _webrtc = makeElement("webrtcbin", "webrtc");
    // Without the element the object stays usable but inert: play() answers false, promise()
    // answers nullptr and remote candidates are only logged.
    if (!_webrtc) return;
    gst_bin_add(GST_BIN(_pipeline), _webrtc);
    g_object_set(_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    GstObject *ice = nullptr;
    g_object_get(_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // Setting a property that the object's class lacks makes GLib print a warning, so the
        // property is looked up first.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp")) g_object_set(ice, "ice-tcp", FALSE, nullptr);
        if (_loopbackOnly) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        // g_object_get returned a reference of our own; webrtcbin keeps the agent alive.
        gst_object_unref(ice);
    }
    // `this` goes along as plain user data without a reference, so the destructor has to
    // disconnect these handlers by that same pointer.
    g_signal_connect(_webrtc, "on-ice-candidate", G_CALLBACK(&PeerConnection::onCandidate), this);
    g_signal_connect(_webrtc, "notify::ice-gathering-state", G_CALLBACK(&PeerConnection::onGatheringState), this);
    g_signal_connect(_webrtc, "notify::ice-connection-state", G_CALLBACK(&PeerConnection::onIceConnectionState), this);
    g_signal_connect(_webrtc, "pad-added", G_CALLBACK(&PeerConnection::onPadAdded), this);
    g_signal_connect(_pipeline, "deep-element-added", G_CALLBACK(&PeerConnection::onDeepElementAdded), this);
}

PeerConnection::~PeerConnection() {
    // Handlers go first, so that the shutdown below reports nothing new to an object being
    // destroyed. The state change to NULL then stops the streaming threads before the last
    // reference is dropped.
    if (_webrtc) g_signal_handlers_disconnect_by_data(_webrtc, this);
    if (_pipeline) {
        g_signal_handlers_disconnect_by_data(_pipeline, this);
        gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
    }
    // Moved out before completing, so that nothing set off by a completion can change the list
    // being walked. Entries are not removed when their reply comes, so completing one a second
    // time has to be harmless.
    auto waiting = std::move(_waiting);
    for (auto &w : waiting) w.complete(nullptr);
}

bool PeerConnection::play() {
    return _webrtc && gst_element_set_state(_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

QCoro::Task<GstStructure *> PeerConnection::promise(const char *signal, GstWebRTCSessionDescription *desc) {
    if (!_webrtc) co_return nullptr;
    struct Call {
        QPointer<PeerConnection> owner;
        Completer<GstStructure *> done;
    };
    Completer<GstStructure *> done;
    _waiting.push_back(done);
    // Lives as long as the promise, whose destroy notify deletes it. The QPointer tells the
    // callback whether the connection still exists.
    auto *call = new Call{this, done};
    GstPromise *p = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *c = static_cast<Call *>(data);
            // The promise has already left its pending state when this function runs, so the wait
            // returns at once. An interrupted or expired promise counts as no reply.
            const GstStructure *reply =
                gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
            // The reply belongs to the promise and dies with it. The copy is what the awaiting
            // coroutine receives and must free.
            GstStructure *copy = reply ? gst_structure_copy(reply) : nullptr;
            Completer<GstStructure *> d = c->done;
            if (c->owner) {
                onEventLoop(c->owner.data(), [d, copy]() mutable { d.complete(copy); });
            } else if (copy) {
                gst_structure_free(copy);
            }
        },
        call, [](gpointer data) { delete static_cast<Call *>(data); });
    // The arguments must match the signal's signature: the set signals take a description before
    // the promise, the create signals an options structure, here none.
    if (desc) g_signal_emit_by_name(_webrtc, signal, desc, p);
    else g_signal_emit_by_name(_webrtc, signal, nullptr, p);
    gst_promise_unref(p);
    GstStructure *reply = co_await done.future();
    co_return reply;
}

// Takes ownership of `desc` and frees it after the wait, so callers must not use it afterwards.
// Only a reply with an "error" field means failure; no reply at all counts as success, even when
// it comes from the destructor. That is why answerOffer() checks its guard as well.
QCoro::Task<bool> PeerConnection::setDescription(const char *signal, GstWebRTCSessionDescription *desc) {
    if (!desc) co_return false;
    GstStructure *reply = co_await promise(signal, desc);
    gst_webrtc_session_description_free(desc);
    bool ok = true;
    if (reply) {
        GError *error = nullptr;
        if (gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error) {
            rtcLog(QStringLiteral("%1: %2 failed: %3").arg(_name, QLatin1String(signal), QString::fromUtf8(error->message)));
            g_error_free(error);
            ok = false;
        }
        gst_structure_free(reply);
    }
    co_return ok;
}

// Polls the sink pads every 10 ms. The check comes before the deadline, so even `ms` = 0 succeeds
// when the caps are already there, and with no sink pads the answer is true at once.
QCoro::Task<bool> PeerConnection::sendersReady(qint64 ms) {
    QPointer<PeerConnection> self(this);
    auto ready = [this] {
        bool all = true;
        GstIterator *it = gst_element_iterate_sink_pads(_webrtc);
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto *pad = GST_PAD(g_value_get_object(&item));
            GstCaps *caps = gst_pad_get_current_caps(pad);
            if (!caps || !gst_structure_has_field(gst_caps_get_structure(caps, 0), "ssrc")) all = false;
            if (caps) gst_caps_unref(caps);
            // The iterator stores a reference to each pad in the value; the reset drops it before
            // the next pass.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return all;
    };
    QDeadlineTimer deadline(ms);
    while (!ready()) {
        if (deadline.hasExpired()) co_return false;
        Completer<bool> tick;
        TimerHandle t = scheduler().singleShot(10, [tick]() mutable { tick.complete(true); });
        co_await tick.future();
        // The connection may have gone during the tick, and ready() reads its members, so this
        // check has to come before the loop condition runs again.
        if (!self) co_return false;
    }
    co_return true;
}

QCoro::Task<QString> PeerConnection::createOffer() {
    QPointer<PeerConnection> self(this);
    GstStructure *reply = co_await promise("create-offer", nullptr);
    if (!self || !reply) co_return QString();
    GstWebRTCSessionDescription *offer = nullptr;
    // Fetching a boxed field yields a copy, so the offer outlives the reply freed on the next
    // line.
    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_structure_free(reply);
    if (!offer) co_return QString();
    // The text is taken now because setDescription() frees the offer. It also predates the
    // gathering that the local description starts, so candidates travel separately through
    // onLocalCandidate.
    gchar *text = gst_sdp_message_as_text(offer->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    if (!co_await setDescription("set-local-description", offer)) co_return QString();
    co_return sdp;
}

QCoro::Task<bool> PeerConnection::setRemoteAnswer(QString sdp) {
    // Candidates can also sit inside the SDP itself, so loopback mode has to filter the text as
    // well as what addRemoteCandidate() receives.
    if (_loopbackOnly) sdp = keepLoopbackCandidates(sdp, [this](const QString &c) { seen(false, c); });
    co_return co_await setDescription("set-remote-description", description(GST_WEBRTC_SDP_TYPE_ANSWER, sdp));
}

QCoro::Task<QString> PeerConnection::answerOffer(QString sdp) {
    QPointer<PeerConnection> self(this);
    if (_loopbackOnly) sdp = keepLoopbackCandidates(sdp, [this](const QString &c) { seen(false, c); });
    // The order is fixed: webrtcbin can only create an answer once the remote offer is applied,
    // and the answer becomes the local description last.
    if (!co_await setDescription("set-remote-description", description(GST_WEBRTC_SDP_TYPE_OFFER, sdp)) || !self)
        co_return QString();
    GstStructure *reply = co_await promise("create-answer", nullptr);
    if (!self || !reply) co_return QString();
    GstWebRTCSessionDescription *answer = nullptr;
    gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    gst_structure_free(reply);
    if (!answer) co_return QString();
    gchar *text = gst_sdp_message_as_text(answer->sdp);
    const QString local = QString::fromUtf8(text);
    g_free(text);
    if (!co_await setDescription("set-local-description", answer)) co_return QString();
    co_return local;
}

void PeerConnection::addRemoteCandidate(int mlineIndex, const QString &candidate) {
    // Reported before the filter, so a dropped candidate still shows up in the log and in the tap.
    seen(false, candidate);
    if (_loopbackOnly && !isLoopbackCandidate(candidate)) return;
    if (_webrtc) g_signal_emit_by_name(_webrtc, "add-ice-candidate", guint(mlineIndex), candidate.toUtf8().constData());
}

void PeerConnection::seen(bool local, const QString &candidate) {
    const bool kept = !_loopbackOnly || isLoopbackCandidate(candidate);
    rtcLog(QStringLiteral("%1: %2 candidate %3%4")
               .arg(_name, local ? QStringLiteral("local") : QStringLiteral("remote"), candidate,
                    kept ? QString() : QStringLiteral(" (dropped: not on loopback)")));
    if (_settings.candidateTap) _settings.candidateTap(local, candidate);
}

void PeerConnection::onCandidate(GstElement *, guint mline, gchar *candidate, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    // The string belongs to the signal emission, so it is copied before the work moves to the
    // event loop.
    const QString text = QString::fromUtf8(candidate);
    onEventLoop(self, [self, mline, text] {
        self->seen(true, text);
        if (self->_loopbackOnly && !isLoopbackCandidate(text)) return;
        if (self->onLocalCandidate) self->onLocalCandidate(int(mline), text);
    });
}

void PeerConnection::onGatheringState(GstElement *webrtc, GParamSpec *, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    onEventLoop(self, [self] {
        // The timer may fire after the connection is gone, so it holds a guarded pointer instead
        // of the raw one.
        QPointer<PeerConnection> guard(self);
        self->_completedTimer = scheduler().singleShot(kCompletedDelayMs, [guard] {
            if (guard && guard->onGatheringComplete) guard->onGatheringComplete();
        });
    });
}

void PeerConnection::onIceConnectionState(GstElement *webrtc, GParamSpec *, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    // Stays empty for the NEW state, which is not reported. CONNECTED and COMPLETED both become
    // connected, so a listener can be told connected twice in a row.
    std::optional<IceState> told;
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: told = IceState::checking; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: told = IceState::connected; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: told = IceState::disconnected; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: told = IceState::failed; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: told = IceState::closed; break;
    default: break;
    }
    if (!told) return;
    onEventLoop(self, [self, s = *told] {
        rtcLog(QStringLiteral("%1: ICE state %2").arg(self->_name).arg(int(s)));
        if (self->onIceState) self->onIceState(s);
    });
}

void PeerConnection::onPadAdded(GstElement *, GstPad *pad, gpointer data) {
    auto *self = static_cast<PeerConnection *>(data);
    // Sink pads requested for sending raise this signal too; only source pads carry received
    // media. The callback runs right here, not on the event loop, so that the pad can be linked
    // before data flows.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    if (self->onIncomingPad) self->onIncomingPad(pad);
}

void PeerConnection::onDeepElementAdded(GstBin *, GstBin *, GstElement *element, gpointer) {
    // The ICE agent behind nicesrc/nicesink: no UPnP (also off by default, see
    // initGStreamer), no TCP candidates.
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element), "agent")) return;
    GObject *agent = nullptr;
    g_object_get(element, "agent", &agent, nullptr);
    if (!agent) return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) g_object_set(agent, "upnp", FALSE, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "ice-tcp")) g_object_set(agent, "ice-tcp", FALSE, nullptr);
    g_object_unref(agent);
}

} // namespace lirune::rtc
