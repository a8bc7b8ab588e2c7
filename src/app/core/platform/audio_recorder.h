#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <optional>

namespace lirune::platform {

// The microphone permission as the desktop reports it.
enum class MicPermission { granted, denied, restricted, limited, permanentlyDenied, provisional };

inline const char *micPermissionName(MicPermission p) {
    switch (p) {
    case MicPermission::granted: return "granted";
    case MicPermission::denied: return "denied";
    case MicPermission::restricted: return "restricted";
    case MicPermission::limited: return "limited";
    case MicPermission::permanentlyDenied: return "permanentlyDenied";
    case MicPermission::provisional: return "provisional";
    }
    return "unknown";
}

// How a voice note is recorded.
struct RecordSettings {
    int bitRate = 128000;
    int sampleRate = 44100;
    int channels = 1;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
};

// Records the default microphone into an AAC file, and answers for the
// microphone permission. One recorder serves one recording at a time.
class AudioRecorder : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "audio_recorder";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::AudioRecording; }

    // ---- permission
    virtual QCoro::Task<MicPermission> permissionStatus() = 0;
    virtual QCoro::Task<MicPermission> requestPermission() = 0;
    virtual void openAppSettings() = 0;

    // ---- recorder
    // Whether recording can start (false: no usable input device).
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts writing `path`; the failure in words, or none when it runs.
    virtual QCoro::Task<std::optional<QString>> start(RecordSettings settings, QString path) = 0;
    // Ends the file; its path, or none when nothing was recording.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // The input level of the last 100 ms in dBFS (0 full scale, −160 silence);
    // none when it cannot be read.
    virtual std::optional<double> amplitudeDbfs() = 0;
    virtual void dispose() = 0;
};

} // namespace lirune::platform
