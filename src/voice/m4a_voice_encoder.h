#pragma once

#include "voice_encoder.h"

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

namespace lirune::voice {

// Encodes 16-bit PCM to AAC-LC and writes it into an .m4a container.
class M4aVoiceEncoder final : public VoiceEncoder {
public:
    M4aVoiceEncoder() = default;
    ~M4aVoiceEncoder() override;
    M4aVoiceEncoder(const M4aVoiceEncoder &) = delete;
    M4aVoiceEncoder &operator=(const M4aVoiceEncoder &) = delete;

    bool open(const QString &path, int sampleRate, int channels, int bitRate) override;
    bool write(const int16_t *samples, size_t count) override;
    bool finish() override;
    void abandon() override { _close(true); }
    bool isOpen() const override { return _format != nullptr; }
    QString error() const override { return _error; }

private:
    bool _encode(AVFrame *frame);
    void _close(bool removeFile);

    QString _path;
    QString _error;
    int _channels = 1;
    AVCodecContext *_codec = nullptr;
    AVFormatContext *_format = nullptr;
    AVStream *_stream = nullptr;
    AVFrame *_frame = nullptr;
    AVPacket *_packet = nullptr;
    std::vector<float> _pending; // interleaved, waiting for a full frame
    int64_t _pts = 0;
};

} // namespace lirune::voice
