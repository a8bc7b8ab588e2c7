#pragma once

#include "engine_settings.h"
#include "peer_connection.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace lirune::rtc {

class FrameSource;

// The receiving side for one remote feed: a peer connection that answers the
// media server's offer and decodes what arrives, audio to the speaker (or the
// settings' tap), video to the peer's frame source.
class Subscriber final : public QObject {
    Q_OBJECT
public:
    static constexpr int kJitterBufferMs = 100;

    Subscriber(int uid, qint64 handle, bool loopbackOnly, const EngineSettings &settings, FrameSource *video,
               bool wantVideo);
    ~Subscriber() override;

    int uid() const { return _uid; }
    qint64 handle() const { return _handle; }
    PeerConnection &connection() { return *_pc; }

private:
    void addDecoder(GstPad *pad); // GStreamer's thread
    static GstFlowReturn onAudioSample(GstElement *sink, gpointer self);

    int _uid;
    qint64 _handle;
    EngineSettings _settings;
    QPointer<FrameSource> _video;
    bool _wantVideo;
    std::unique_ptr<PeerConnection> _pc;
};

} // namespace lirune::rtc
