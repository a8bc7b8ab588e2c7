/*
 * Builds the sending branches inside the pipeline of a PeerConnection and switches them on and
 * off. Each branch ends in linkToWebrtc(), where requesting a sink pad makes webrtcbin create a
 * transceiver, so build() can set the directions only after both branches exist. Audio is linked
 * before video. The pipeline owns the elements, and the valve and encoder pointers kept here are
 * borrowed, so a Publisher must not be used after its connection is gone. Build once, before the
 * offer is created, with an empty error text.
 */
#include "publisher.h"

#include "device_choice.h"
#include "frame_source.h"
#include "gst_support.h"
#include "peer_connection.h"

#define GST_USE_UNSTABLE_API
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

namespace lirune::rtc {
namespace {

// The payload numbers here must equal the "pt" set on the payloaders, 111 for Opus and 96 for VP8,
// or the filter behind them refuses the stream.
constexpr const char *kOpusCaps = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000";
constexpr const char *kVp8Caps = "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000";

GstElement *capsFilter(const QString &caps) {
    GstElement *f = makeElement("capsfilter");
    GstCaps *c = gst_caps_from_string(caps.toUtf8().constData());
    g_object_set(f, "caps", c, nullptr);
    // The filter holds its own reference to the caps, so ours is released.
    gst_caps_unref(c);
    return f;
}

// Adds the elements to the bin and links them in order.
bool addChain(GstElement *bin, std::initializer_list<GstElement *> chain, QString *error) {
    GstElement *previous = nullptr;
    for (GstElement *e : chain) {
        // Elements come in unchecked from makeElement(), so a missing plug-in surfaces here. What
        // was added before the failure stays in the bin.
        if (!e) {
            *error = QStringLiteral("element missing");
            return false;
        }
        gst_bin_add(GST_BIN(bin), e);
        if (previous && !gst_element_link(previous, e)) {
            *error = QStringLiteral("cannot link %1 to %2").arg(QString::fromUtf8(GST_ELEMENT_NAME(previous)),
                                                               QString::fromUtf8(GST_ELEMENT_NAME(e)));
            return false;
        }
        previous = e;
    }
    return true;
}

GstElement *leakyQueue() {
    GstElement *q = makeElement("queue");
    // Mode 2 drops the oldest buffer when the queue is full, so a slow branch loses frames instead
    // of holding up the tee. Zero switches the byte and time limits off, leaving two frames, about
    // 67 ms at 30 fps. The time limit is a 64-bit property, and a plain 0 in the variable
    // arguments would have the wrong width.
    g_object_set(q, "leaky", 2, "max-size-buffers", 2, "max-size-bytes", 0, "max-size-time", guint64(0), nullptr);
    return q;
}

} // namespace

Publisher::Publisher(PeerConnection &pc, const EngineSettings &settings, FrameSource *preview)
    : _pc(pc), _settings(settings), _preview(preview) {}

bool Publisher::build(bool withVideo, QString *error) {
    if (!_pc.webrtc()) {
        *error = QStringLiteral("webrtcbin missing");
        return false;
    }
    if (!buildAudio(error)) return false;
    if (withVideo && !buildVideo(error)) return false;
    // What this side publishes is only sent.
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(_pc.webrtc(), "get-transceivers", &transceivers);
    if (transceivers) {
        for (guint i = 0; i < transceivers->len; ++i) {
            auto *t = g_array_index(transceivers, GstWebRTCRTPTransceiver *, i);
            g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
        }
        // The array came with a reference of its own; the transceivers belong to webrtcbin.
        g_array_unref(transceivers);
    }
    return true;
}

bool Publisher::linkToWebrtc(GstElement *last, const char *caps, QString *error) {
    GstElement *filter = capsFilter(QString::fromLatin1(caps));
    gst_bin_add(GST_BIN(_pc.pipeline()), filter);
    if (!gst_element_link(last, filter)) {
        *error = QStringLiteral("cannot link the payloader");
        return false;
    }
    GstPad *src = gst_element_get_static_pad(filter, "src");
    // Both pads are returned with a reference that is dropped below. The requested pad itself
    // stays on webrtcbin.
    GstPad *sink = gst_element_request_pad_simple(_pc.webrtc(), "sink_%u");
    const bool linked = sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    gst_object_unref(src);
    if (sink) gst_object_unref(sink);
    if (!linked) *error = QStringLiteral("cannot link to webrtcbin");
    return linked;
}

bool Publisher::buildAudio(QString *error) {
    GstElement *source = nullptr;
    if (_settings.testSources) {
        source = makeElement("audiotestsrc");
        // A live source produces data at the pace of the clock, as a real microphone does, and not
        // as fast as it can.
        if (source) g_object_set(source, "is-live", TRUE, "freq", _settings.toneHz, "volume", 0.5, nullptr);
    } else {
        source = DeviceChoice::microphone();
    }
    if (!source) {
        // No microphone: the call still sends an audio track, of silence.
        source = makeElement("audiotestsrc");
        if (source) g_object_set(source, "is-live", TRUE, "wave", 4 /* silence */, nullptr);
    }
    GstElement *encoder = makeElement("opusenc");
    GstElement *pay = makeElement("rtpopuspay");
    _audioValve = makeElement("valve", "audio_valve");
    if (pay) g_object_set(pay, "pt", 111, nullptr);
    if (!addChain(_pc.pipeline(),
                  {source, makeElement("audioconvert"), makeElement("audioresample"),
                   capsFilter(QStringLiteral("audio/x-raw,rate=48000,channels=1")), encoder, pay, _audioValve},
                  error))
        return false;
    // The audio valve sits behind the payloader, so muting drops finished RTP packets while the
    // encoder keeps running. The video valve sits before its encoder instead.
    return linkToWebrtc(_audioValve, kOpusCaps, error);
}

bool Publisher::buildVideo(QString *error) {
    GstElement *source = nullptr;
    if (_settings.testSources) {
        source = makeElement("videotestsrc");
        if (source) {
            g_object_set(source, "is-live", TRUE, "pattern", 18 /* ball */, "background-color", guint(_settings.patternColour),
                         nullptr);
        }
    } else {
        source = DeviceChoice::camera();
    }
    // _videoValve stays null on this path, so hasVideo() answers false and setVideoMuted() does
    // nothing, although build() succeeds.
    if (!source) return true; // no camera: nothing is sent for video
    GstElement *tee = makeElement("tee");
    // 640 by 480 at 30 frames gives "video/x-raw,width=640,height=480,framerate=30/1". The
    // converter, scaler and rate elements ahead of the filter bring the camera's own format to
    // that.
    const QString raw = QStringLiteral("video/x-raw,width=%1,height=%2,framerate=%3/1")
                            .arg(_settings.width)
                            .arg(_settings.height)
                            .arg(_settings.fps);
    if (!addChain(_pc.pipeline(),
                  {source, makeElement("videoconvert"), makeElement("videoscale"), makeElement("videorate"),
                   capsFilter(raw), tee},
                  error))
        return false;

    // The local preview, from the same capture.
    GstElement *previewQueue = leakyQueue();
    GstElement *sink = makeElement("appsink", "preview");
    if (!addChain(_pc.pipeline(),
                  {previewQueue, makeElement("videoconvert"), capsFilter(QStringLiteral("video/x-raw,format=BGRx")), sink},
                  error) ||
        !gst_element_link(tee, previewQueue)) {
        // addChain() leaves its own reason. The text is still empty only when the chain was fine
        // and the link from the tee failed.
        if (error->isEmpty()) *error = QStringLiteral("cannot link the preview");
        return false;
    }
    if (_preview) _preview->attach(sink);

    GstElement *sendQueue = leakyQueue();
    _videoValve = makeElement("valve", "video_valve");
    _videoEncoder = makeElement("vp8enc");
    GstElement *pay = makeElement("rtpvp8pay");
    if (_videoEncoder) {
        // Tuned for delay over quality: the encoder gets the shortest deadline per frame and holds
        // no frames back for lookahead. A key frame comes at least every 60 frames, so every 2
        // seconds at 30 fps. The deadline is a 64-bit property, hence the cast.
        g_object_set(_videoEncoder, "deadline", gint64(1), "cpu-used", 4, "lag-in-frames", 0, "keyframe-max-dist", 60,
                     nullptr);
    }
    // The property is an enum; this helper sets it from the name of the value.
    if (pay) gst_util_set_object_arg(G_OBJECT(pay), "picture-id-mode", "15-bit");
    if (pay) g_object_set(pay, "pt", 96, nullptr);
    if (!addChain(_pc.pipeline(), {sendQueue, _videoValve, _videoEncoder, pay}, error) || !gst_element_link(tee, sendQueue)) {
        if (error->isEmpty()) *error = QStringLiteral("cannot link the video sender");
        return false;
    }
    return linkToWebrtc(pay, kVp8Caps, error);
}

void Publisher::setAudioMuted(bool muted) {
    if (_audioValve) g_object_set(_audioValve, "drop", gboolean(muted), nullptr);
}

void Publisher::setVideoMuted(bool muted) {
    if (!_videoValve) return;
    // The valve opens before the key frame is requested, since the encoder needs a new frame to
    // act on the request.
    g_object_set(_videoValve, "drop", gboolean(muted), nullptr);
    if (!muted && _videoEncoder) {
        // The peer's decoder needs a key frame to show the camera again.
        GstPad *pad = gst_element_get_static_pad(_videoEncoder, "src");
        // The event travels upstream, so it is sent to the encoder's source pad as if the
        // payloader had asked. No running time means as soon as possible. The call takes ownership
        // of the event.
        gst_pad_send_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
    }
}

} // namespace lirune::rtc
