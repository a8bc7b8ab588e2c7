#pragma once

#include "core/platform/audio_recorder.h"
#include "voice_encoder.h"

#include <QPointer>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

namespace lirune::linux_platform {

// Voice notes from the default input: PCM from QAudioSource, encoded to AAC
// in an .m4a file as it arrives by the voice encoder module, loaded on the
// first recording. A desktop has no per-application microphone
// permission: the permission answers granted, and the recorder reports no
// permission when there is no input device.
class QtAudioRecorder final : public platform::AudioRecorder {
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    QCoro::Task<platform::MicPermission> permissionStatus() override;
    QCoro::Task<platform::MicPermission> requestPermission() override;
    void openAppSettings() override {}
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<std::optional<QString>> start(platform::RecordSettings settings, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    std::optional<double> amplitudeDbfs() override;
    void dispose() override;

private:
    void _drain();
    void _release();

    std::unique_ptr<QAudioSource> _source;
    QPointer<QIODevice> _input;
    std::unique_ptr<voice::VoiceEncoder> _encoder;
    QString _path;
    std::vector<int16_t> _recent; // the last 100 ms, a ring
    size_t _recentAt = 0;
    bool _failed = false;
};

} // namespace lirune::linux_platform
