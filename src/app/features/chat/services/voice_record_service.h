#pragma once

#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/utils/temp_file_lease.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

namespace lirune {

namespace platform {
class AudioRecorder;
}

enum class RecordingState { idle, recording, paused, stopped };

struct VoiceRecordState {
    RecordingState state = RecordingState::idle;
    qint64 duration = 0;   // whole seconds since the recorder started
    double amplitude = 0.0; // 0..1
    std::optional<QString> error;

    struct Changes {
        std::optional<RecordingState> state;
        std::optional<qint64> duration;
        std::optional<double> amplitude;
        std::optional<QString> error; // not given: cleared
    };
    VoiceRecordState copyWith(const Changes &c) const {
        return {c.state.value_or(state), c.duration.value_or(duration), c.amplitude.value_or(amplitude), c.error};
    }
    bool operator==(const VoiceRecordState &) const = default;
};

struct VoiceRecordData {
    QString path;
    qint64 durationMs = 0;
};

// Records voice notes from the microphone into temporary AAC files and
// publishes the recording's progress. One service per run.
//
// A recording that reaches the time limit is stopped by the service itself;
// its data is kept and handed out by the next stopRecording(), so a limit
// stop loses nothing (takeLimitResult() answers it too).
class VoiceRecordService final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxSeconds = 300;
    static constexpr qint64 kMinMs = 1000;
    static constexpr qint64 kLevelIntervalMs = 100;

    // `recorder` is the platform's; none when the kind is unavailable.
    explicit VoiceRecordService(platform::AudioRecorder *recorder);
    ~VoiceRecordService() override;

    const VoiceRecordState &state() const { return _state; }

    QCoro::Task<bool> checkPermission();
    QCoro::Task<bool> startRecording();
    QCoro::Task<std::optional<VoiceRecordData>> stopRecording();
    QCoro::Task<void> cancelRecording();
    void dispose();

    // The level of an input at `dbfs`: 0 at −60 dBFS and below, 1 at 0.
    static double levelOf(double dbfs);
    // "mm:ss" of whole seconds.
    static QString formatDuration(qint64 seconds);
    // The data of a recording the time limit ended, once.
    std::optional<VoiceRecordData> takeLimitResult();
    bool hasLimitResult() const { return _limitResult.has_value(); }

Q_SIGNALS:
    void stateChanged();

private:
    void _publish(VoiceRecordState next);
    void _startTimers();
    void _stopTimers();
    void _durationTick();
    void _levelTick();
    QCoro::Task<std::optional<VoiceRecordData>> _stop();

    platform::AudioRecorder *_recorder;
    VoiceRecordState _state;
    TimerHandle _durationTimer;
    TimerHandle _amplitudeTimer;
    std::optional<qint64> _startTime; // ms
    std::optional<QString> _currentPath;
    TempFileLease _recordingLease; // the latest recording, until it has been sent or another starts
    std::optional<VoiceRecordData> _limitResult;
    bool _isDisposed = false;
    Lifetime _lifetime;
};

extern const Provider<VoiceRecordService> voiceRecordProvider;

} // namespace lirune
