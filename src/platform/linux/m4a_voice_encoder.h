#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

namespace lirune::linux_platform {

// Encodes 16-bit PCM to AAC-LC and writes it into an .m4a container.
// open() → write()… → finish(); an encoder that is destroyed unfinished
// removes its half-written file.
class M4aVoiceEncoder {
public:
    M4aVoiceEncoder() = default;
    ~M4aVoiceEncoder();
    M4aVoiceEncoder(const M4aVoiceEncoder &) = delete;
    M4aVoiceEncoder &operator=(const M4aVoiceEncoder &) = delete;

    // False with error() set when the codec or the file cannot be opened.
    bool open(const QString &path, int sampleRate, int channels, int bitRate);
    // Interleaved samples (count = frames × channels).
    bool write(const int16_t *samples, size_t count);
    // Flushes the encoder and closes the file.
    bool finish();
    // Closes without finishing and removes the file.
    void abandon() { _close(true); }
    bool isOpen() const { return _format != nullptr; }
    const QString &error() const { return _error; }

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

} // namespace lirune::linux_platform
