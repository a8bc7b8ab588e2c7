/*
 * Receives one remote feed: its PeerConnection reports each incoming pad, and addDecoder() hangs a
 * matching chain of elements on it, ending in a speaker, a tap, a frame source or a sink that
 * discards. The chains are built on GStreamer's thread while the pipeline is already running.
 * Sound for the tap passes through onAudioSample(), which copies it and posts it to the event
 * loop. The raw `this` in these callbacks is valid because the destructor tears down the
 * connection first.
 */
#include "subscriber.h"

#include "core/log/log.h"
#include "device_choice.h"
#include "frame_source.h"

#include <gst/app/gstappsink.h>

namespace lirune::rtc {
namespace {

GstElement *make(const char *factory) { return makeElement(factory); }

GstElement *capsFilter(const char *caps) {
    GstElement *f = make("capsfilter");
    GstCaps *c = gst_caps_from_string(caps);
    g_object_set(f, "caps", c, nullptr);
    gst_caps_unref(c);
    return f;
}

} // namespace

Subscriber::Subscriber(int uid, qint64 handle, bool loopbackOnly, const EngineSettings &settings, FrameSource *video,
                       bool wantVideo)
    : _uid(uid), _handle(handle), _settings(settings), _video(video), _wantVideo(wantVideo),
      _pc(std::make_unique<PeerConnection>(QStringLiteral("feed %1").arg(uid), loopbackOnly, settings)) {
    // Set in the constructor, before anyone can start the pipeline, so no pad goes by unnoticed.
    _pc->onIncomingPad = [this](GstPad *pad) { addDecoder(pad); };
    // A 100 ms jitter buffer instead of 200: the peer is heard and seen
    // sooner, and still rides out ordinary network jitter.
    if (_pc->webrtc()) g_object_set(_pc->webrtc(), "latency", guint(kJitterBufferMs), nullptr);
}

Subscriber::~Subscriber() {
    _pc.reset(); // stops the streaming threads before the members they use go
}

void Subscriber::addDecoder(GstPad *pad) {
    GstCaps *caps = gst_pad_get_current_caps(pad);
    // A pad has no current caps until a caps event has passed; the query then gives what it could
    // carry.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const gchar *media = gst_structure_get_string(s, "media");
    const bool audio = media && g_str_equal(media, "audio");
    const bool video = media && g_str_equal(media, "video");
    gst_caps_unref(caps);
    GstElement *pipeline = _pc->pipeline();
    LOG_LINE("RtcEngine", QStringLiteral("Receiving %1 of uid %2").arg(QString::fromUtf8(media ? media : "?")).arg(_uid));
    std::vector<GstElement *> chain;
    chain.push_back(make("queue"));
    if (audio) {
        chain.push_back(make("rtpopusdepay"));
        chain.push_back(make("opusdec"));
        chain.push_back(make("audioconvert"));
        chain.push_back(make("audioresample"));
        if (_settings.remoteAudioTap) {
            // The tap gets a fixed format whatever the decoder delivers: 20 ms of sound are 960
            // samples, or 1920 bytes.
            chain.push_back(capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=1"));
            GstElement *sink = make("appsink");
            // appsink emits no "new-sample" unless asked to. With sync off, samples come as soon
            // as they are decoded and do not wait for their play time.
            g_object_set(sink, "emit-signals", TRUE, "sync", FALSE, nullptr);
            g_signal_connect(sink, "new-sample", G_CALLBACK(&Subscriber::onAudioSample), this);
            chain.push_back(sink);
        } else {
            // Without a speaker the sound is dropped; the call goes on.
            GstElement *speaker = DeviceChoice::speaker();
            if (!speaker) {
                speaker = make("fakesink");
                if (speaker) g_object_set(speaker, "sync", FALSE, nullptr);
            }
            chain.push_back(speaker);
        }
    } else if (video && _wantVideo && _video) {
        chain.push_back(make("rtpvp8depay"));
        chain.push_back(make("vp8dec"));
        chain.push_back(make("videoconvert"));
        chain.push_back(capsFilter("video/x-raw,format=BGRx"));
        GstElement *sink = make("appsink");
        _video->attach(sink);
        chain.push_back(sink);
    } else {
        // Unwanted media still needs a consumer: an unlinked pad would return a flow error to
        // webrtcbin. Video lands here in an audio call or when its frame source is gone.
        chain.push_back(make("fakesink"));
    }
    for (GstElement *e : chain) {
        if (!e) return;
    }
    // Elements must share a bin before they can be linked. New ones do not follow a pipeline that
    // is already playing, so each is brought to its parent's state, and the incoming pad is linked
    // last so that data meets running elements.
    for (GstElement *e : chain) gst_bin_add(GST_BIN(pipeline), e);
    for (size_t i = 1; i < chain.size(); ++i) gst_element_link(chain[i - 1], chain[i]);
    for (GstElement *e : chain) gst_element_sync_state_with_parent(e);
    GstPad *sink = gst_element_get_static_pad(chain.front(), "sink");
    if (gst_pad_link(pad, sink) != GST_PAD_LINK_OK) LOG_LINE("RtcEngine", QStringLiteral("Cannot link a received stream"));
    gst_object_unref(sink);
}

GstFlowReturn Subscriber::onAudioSample(GstElement *sink, gpointer data) {
    auto *self = static_cast<Subscriber *>(data);
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    // There is no sample at end of stream or when the sink is stopping, which is no error.
    if (!sample) return GST_FLOW_OK;
    GstMapInfo map;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // A deep copy, because the mapped memory is invalid after the unmap and the tap runs later
        // on the event loop.
        const QByteArray pcm(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
        onEventLoop(self, [self, pcm] {
            if (self->_settings.remoteAudioTap) self->_settings.remoteAudioTap(self->_uid, pcm);
        });
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace lirune::rtc
