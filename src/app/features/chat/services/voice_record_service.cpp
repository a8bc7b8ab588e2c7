/*
 * Drives the platform recorder through permission, start, timing and stop, and reports progress by
 * replacing one state value and emitting stateChanged. Two periodic timers run during a recording:
 * one measures the seconds and enforces the limit, the other samples the input level. The page's
 * stop and the limit both end in _stop(); the limit parks its data in _limitResult until it is
 * taken. Coroutines test a lifetime guard after waiting for the recorder, because dispose() may
 * have run meanwhile.
 */
#include "features/chat/services/voice_record_service.h"

#include "core/log/log.h"
#include "core/platform/audio_recorder.h"
#include "core/platform/platform_registry.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/utils/chat_texts.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <cmath>

namespace lirune {

const Provider<VoiceRecordService> voiceRecordProvider{"voiceRecordProvider", [](AppContainer &) {
    return makeQObject<VoiceRecordService>(platform::registry().get<platform::AudioRecorder>());
}};

namespace {
QString voicePermissionText(platform::MicPermission p) { return QString::fromLatin1(platform::micPermissionName(p)); }
} // namespace

// A null recorder is allowed: the methods test for it before use, so checkPermission() answers
// false and startRecording() reports an error.
VoiceRecordService::VoiceRecordService(platform::AudioRecorder *recorder) : _recorder(recorder) {}

VoiceRecordService::~VoiceRecordService() { dispose(); }

double VoiceRecordService::levelOf(double dbfs) {
    if (!(dbfs > -60.0)) return 0.0; // also NaN
    // The range from −60 to 0 maps linearly, so −30 gives 30 / 60 = 0.5; readings above 0 are held
    // at 1.
    return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0);
}

// 125 seconds give 2 minutes and 5 seconds, "02:05". Minutes do not roll over into hours, so 3600
// gives "60:00".
QString VoiceRecordService::formatDuration(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The one place that replaces _state. After dispose() it does nothing, so readers get no more
// signals from here.
void VoiceRecordService::_publish(VoiceRecordState next) {
    if (_isDisposed) return;
    _state = std::move(next);
    Q_EMIT stateChanged();
}

// Answers true only for a full grant. Denied, restricted and limited lead to one request; if that
// neither grants nor refuses for good, the status is read once more and decides. Provisional skips
// the request and goes straight to that second reading.
QCoro::Task<bool> VoiceRecordService::checkPermission() {
    using platform::MicPermission;
    if (!_recorder) co_return false;
    const Lifetime::Guard alive = _lifetime.guard();
    LOG_LINE("VoiceRecord", QStringLiteral("Checking permission..."));
    auto asking = _recorder->permissionStatus();
    const MicPermission status = co_await std::move(asking);
    if (!alive) co_return false;
    LOG_LINE("VoiceRecord", QStringLiteral("Current status: ") + voicePermissionText(status));
    bool permanently = false;
    switch (status) {
    case MicPermission::granted:
        LOG_LINE("VoiceRecord", QStringLiteral("Permission granted"));
        co_return true;
    case MicPermission::denied:
    case MicPermission::restricted:
    case MicPermission::limited: {
        LOG_LINE("VoiceRecord", QStringLiteral("Requesting permission..."));
        auto requesting = _recorder->requestPermission();
        const MicPermission answer = co_await std::move(requesting);
        if (!alive) co_return false;
        LOG_LINE("VoiceRecord", QStringLiteral("Request result: ") + voicePermissionText(answer));
        if (answer == MicPermission::granted) co_return true;
        permanently = answer == MicPermission::permanentlyDenied;
        break;
    }
    case MicPermission::permanentlyDenied: permanently = true; break;
    case MicPermission::provisional: break;
    }
    if (permanently) {
        LOG_LINE("VoiceRecord", QStringLiteral("Permission permanently denied, opening settings"));
        _publish(_state.copyWith({.error = chat_texts::text(u"chat_mic_denied")}));
        _recorder->openAppSettings();
        co_return false;
    }
    auto askingAgain = _recorder->permissionStatus();
    const MicPermission final = co_await std::move(askingAgain);
    if (!alive) co_return false;
    LOG_LINE("VoiceRecord", QStringLiteral("Final status: ") + voicePermissionText(final));
    if (final != MicPermission::granted) _publish(_state.copyWith({.error = chat_texts::text(u"chat_mic_needed")}));
    co_return final == MicPermission::granted;
}

QCoro::Task<bool> VoiceRecordService::startRecording() {
    LOG_LINE("VoiceRecord", QStringLiteral("startRecording called"));
    const Lifetime::Guard alive = _lifetime.guard();
    // Changes only the error and keeps the rest of the state; the reason itself goes to the log,
    // while readers get a general text.
    const auto startFailed = [this](const QString &why) {
        LOG_LINE("VoiceRecord", QStringLiteral("Start error: ") + why);
        VoiceRecordState next = _state;
        next.error = chat_texts::text(u"chat_record_start_failed");
        _publish(next);
    };
    if (!_recorder) {
        startFailed(QStringLiteral("no recorder"));
        co_return false;
    }
    // Refused without an error, so a running or paused recording goes on untouched.
    if (_state.state == RecordingState::recording || _state.state == RecordingState::paused) co_return false;
    auto checking = checkPermission();
    const bool permitted = co_await std::move(checking);
    if (!alive) co_return false;
    if (!permitted) {
        LOG_LINE("VoiceRecord", QStringLiteral("No permission"));
        co_return false;
    }
    // The recorder is asked as well as the permission status, and its refusal has a different
    // error text.
    auto checkingRecorder = _recorder->hasPermission();
    const bool recorderPermission = co_await std::move(checkingRecorder);
    if (!alive) co_return false;
    LOG_LINE("VoiceRecord", QStringLiteral("Recorder permission: ") + (recorderPermission ? QStringLiteral("true") : QStringLiteral("false")));
    if (!recorderPermission) {
        _publish(_state.copyWith({.error = chat_texts::text(u"chat_mic_unavailable")}));
        co_return false;
    }
    const QString dir = appTemporaryDirectory();
    if (dir.isEmpty()) {
        startFailed(QStringLiteral("no temporary folder"));
        co_return false;
    }
    const QString path = QDir(dir).filePath(QStringLiteral("voice_%1.m4a").arg(scheduler().nowMs()));
    _currentPath = path;
    // The lease is taken before the recorder starts, and _stop() leaves it in place although it
    // resets _currentPath.
    _recordingLease = TempFileLease(path);
    LOG_LINE("VoiceRecord", QStringLiteral("Path: ") + path);
    LOG_LINE("VoiceRecord", QStringLiteral("Starting recorder..."));
    auto starting = _recorder->start(platform::RecordSettings{}, path);
    const std::optional<QString> failure = co_await std::move(starting);
    if (!alive) co_return false;
    if (failure) {
        // With the path forgotten, a later cancelRecording() does not look for a file from this
        // failed start.
        _currentPath.reset();
        startFailed(*failure);
        co_return false;
    }
    LOG_LINE("VoiceRecord", QStringLiteral("Recorder started"));
    // The clock starts once the recorder runs, so time spent on permission questions counts
    // neither toward the length nor toward the limit.
    _startTime = scheduler().nowMs();
    // Drops a result still waiting from an earlier limit stop; otherwise a later stop could hand
    // out the older recording.
    _limitResult.reset();
    _publish(VoiceRecordState{RecordingState::recording, 0, 0.0, std::nullopt});
    LOG_LINE("VoiceRecord", QStringLiteral("Recording state updated"));
    _startTimers();
    co_return true;
}

void VoiceRecordService::_startTimers() {
    _durationTimer = scheduler().periodic(1000, [this] { _durationTick(); });
    _amplitudeTimer = scheduler().periodic(kLevelIntervalMs, [this] { _levelTick(); });
}

void VoiceRecordService::_stopTimers() {
    _durationTimer.cancel();
    _amplitudeTimer.cancel();
}

void VoiceRecordService::_durationTick() {
    if (_isDisposed) {
        _durationTimer.cancel();
        return;
    }
    if (!_startTime) return;
    // Taken from the clock and not counted in ticks, so late ticks cause no drift. Whole seconds
    // are cut, not rounded: 2999 ms give 2.
    const qint64 seconds = (scheduler().nowMs() - *_startTime) / 1000;
    // copyWith() clears an error that is not given, so each tick also removes one published
    // earlier.
    _publish(_state.copyWith({.duration = seconds}));
    if (seconds >= kMaxSeconds) {
        // The limit: the data waits for the page's next stop.
        const Lifetime::Guard alive = _lifetime.guard();
        // The lambda captures nothing: a coroutine keeps its parameters in its own frame, while
        // captures would vanish with this temporary lambda at the first suspension.
        [](VoiceRecordService *self, Lifetime::Guard alive) -> QCoro::Task<void> {
            // _stop() cancels both timers before it first waits, so no further tick can begin a
            // second stop.
            auto stopping = self->_stop();
            std::optional<VoiceRecordData> data = co_await std::move(stopping);
            if (!alive) co_return;
            if (data) {
                LOG_LINE("VoiceRecord", QStringLiteral("Time limit reached, recording kept"));
                // _stop() has already published idle at this point, when no result was in place
                // yet, hence the extra signal.
                self->_limitResult = std::move(data);
                // Readers see the end of the recording after the result is there.
                Q_EMIT self->stateChanged();
            }
        }(this, alive);
    }
}

void VoiceRecordService::_levelTick() {
    if (_isDisposed) {
        _amplitudeTimer.cancel();
        return;
    }
    const std::optional<double> dbfs = _recorder ? _recorder->amplitudeDbfs() : std::nullopt;
    if (!dbfs) return; // a failed reading is skipped
    _publish(_state.copyWith({.amplitude = levelOf(*dbfs)}));
}

std::optional<VoiceRecordData> VoiceRecordService::takeLimitResult() {
    std::optional<VoiceRecordData> out = std::move(_limitResult);
    // An optional that was moved from still holds a value. Without the reset, hasLimitResult()
    // would stay true and a second call would answer an emptied recording.
    _limitResult.reset();
    return out;
}

QCoro::Task<std::optional<VoiceRecordData>> VoiceRecordService::stopRecording() {
    // Nothing is being recorded: either the limit ended the recording and its data is handed out
    // here, or the answer is empty.
    if (_state.state != RecordingState::recording && _state.state != RecordingState::paused) {
        _stopTimers();
        co_return takeLimitResult();
    }
    auto stopping = _stop();
    co_return co_await std::move(stopping);
}

// Ends the recording and answers its file and length, or nothing when the recorder returns no
// path, the service was disposed during the wait, or the recording was too short.
QCoro::Task<std::optional<VoiceRecordData>> VoiceRecordService::_stop() {
    _stopTimers();
    if (_state.state != RecordingState::recording && _state.state != RecordingState::paused) co_return std::nullopt;
    const Lifetime::Guard alive = _lifetime.guard();
    std::optional<QString> path;
    if (_recorder) {
        auto stopping = _recorder->stop();
        path = co_await std::move(stopping);
    }
    if (!alive) co_return std::nullopt;
    // The recorder's path only shows that it wrote something; the file answered below is the one
    // given to start().
    if (!path || !_currentPath) {
        _publish(_state.copyWith({.state = RecordingState::idle}));
        _currentPath.reset();
        _startTime.reset();
        co_return std::nullopt;
    }
    const qint64 length = _startTime ? scheduler().nowMs() - *_startTime : 0;
    // Readers see stopped with duration and level at zero, then idle, both before the caller
    // receives the data.
    _publish(VoiceRecordState{RecordingState::stopped, 0, 0.0, std::nullopt});
    const QString file = *_currentPath;
    _currentPath.reset();
    _startTime.reset();
    // A recording of 999 ms is deleted and answers nothing; one of 1000 ms is kept.
    if (length < kMinMs) {
        QFile::remove(file);
        _publish(_state.copyWith({.state = RecordingState::idle}));
        co_return std::nullopt;
    }
    _publish(_state.copyWith({.state = RecordingState::idle}));
    co_return VoiceRecordData{file, length};
}

QCoro::Task<void> VoiceRecordService::cancelRecording() {
    _stopTimers();
    // The limit stop has already reset _currentPath, so its file can only be found through the
    // kept result.
    if (_limitResult) QFile::remove(_limitResult->path);
    _limitResult.reset();
    const Lifetime::Guard alive = _lifetime.guard();
    // The recorder stops first, so the file is not removed while it is still being written.
    if (_recorder && (_state.state == RecordingState::recording || _state.state == RecordingState::paused)) {
        auto stopping = _recorder->stop();
        const std::optional<QString> written = co_await std::move(stopping);
        if (!alive) co_return;
        (void)written;
    }
    if (_currentPath && QFile::exists(*_currentPath)) QFile::remove(*_currentPath);
    _publish(VoiceRecordState{RecordingState::idle, 0, 0.0, std::nullopt});
    _currentPath.reset();
    _startTime.reset();
}

// Takes effect once, though the destructor calls it again. The flag is set first to silence
// _publish(), and ending the lifetime makes waiting coroutines return without touching members.
void VoiceRecordService::dispose() {
    if (_isDisposed) return;
    _isDisposed = true;
    _stopTimers();
    if (_recorder) _recorder->dispose();
    _lifetime.end();
}

} // namespace lirune
