#pragma once

// The voice encoder module (libLiruneVoice.so): 16-bit PCM to AAC in an .m4a
// file through the ffmpeg libraries. The recorder loads it on the first
// recording and reaches it through this interface and the one entry point,
// looked up by name, which creates an encoder.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace lirune::voice {

// open() → write()… → finish(); an encoder that is destroyed unfinished
// removes its half-written file.
class VoiceEncoder {
public:
    virtual ~VoiceEncoder() = default;
    // False with error() set when the codec or the file cannot be opened.
    virtual bool open(const QString &path, int sampleRate, int channels, int bitRate) = 0;
    // Interleaved samples (count = frames × channels).
    virtual bool write(const int16_t *samples, size_t count) = 0;
    // Flushes the encoder and closes the file.
    virtual bool finish() = 0;
    // Closes without finishing and removes the file.
    virtual void abandon() = 0;
    virtual bool isOpen() const = 0;
    virtual QString error() const = 0;
};

} // namespace lirune::voice

// Answers a new encoder the caller owns.
using LiruneVoiceEncoderCreateFn = lirune::voice::VoiceEncoder *(*)();
#define LIRUNE_VOICE_ENCODER_CREATE_SYMBOL "liruneVoiceEncoderCreate"
