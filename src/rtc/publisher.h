#pragma once

#include "engine_settings.h"

#include <QString>
#include <gst/gst.h>

namespace lirune::rtc {

class FrameSource;
class PeerConnection;

// The sending side of a call inside a peer connection's pipeline: the
// microphone (silence without one) through Opus, and for a video call the
// camera (nothing without one) through a tee to VP8 and to the local
// preview, each into a send-only transceiver of webrtcbin. Mute and camera
// off stop what is sent at a valve: the peer gets no packets for that track.
class Publisher {
public:
    Publisher(PeerConnection &pc, const EngineSettings &settings, FrameSource *preview);

    // Builds and links the branches; false with the reason in *error.
    bool build(bool withVideo, QString *error);
    bool hasVideo() const { return _videoValve != nullptr; }
    void setAudioMuted(bool muted);
    void setVideoMuted(bool muted);

private:
    bool buildAudio(QString *error);
    bool buildVideo(QString *error);
    bool linkToWebrtc(GstElement *last, const char *caps, QString *error);

    PeerConnection &_pc;
    EngineSettings _settings;
    FrameSource *_preview;
    GstElement *_audioValve = nullptr;
    GstElement *_videoValve = nullptr;
    GstElement *_videoEncoder = nullptr;
};

} // namespace lirune::rtc
