/*
 * Records the default input through an encoder into a file. start() opens the encoder, then the
 * audio source; _drain() moves the buffered samples into the level ring and the encoder. It runs
 * on readyRead, and also from stop() and amplitudeDbfs(). A failed write is only remembered in
 * _failed, and stop() then answers without a path.
 */
#include "qt_audio_recorder.h"

#include "voice_encoder_loader.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <cmath>

namespace lirune::linux_platform {

QtAudioRecorder::QtAudioRecorder() = default;

QtAudioRecorder::~QtAudioRecorder() { _release(); }

QCoro::Task<platform::MicPermission> QtAudioRecorder::permissionStatus() { co_return platform::MicPermission::granted; }

QCoro::Task<platform::MicPermission> QtAudioRecorder::requestPermission() { co_return platform::MicPermission::granted; }

QCoro::Task<bool> QtAudioRecorder::hasPermission() { co_return !QMediaDevices::defaultAudioInput().isNull(); }

QCoro::Task<std::optional<QString>> QtAudioRecorder::start(platform::RecordSettings settings, QString path) {
    // A recording still running is abandoned, not finished.
    _release();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) co_return QStringLiteral("no input device");
    QAudioFormat format;
    format.setSampleRate(settings.sampleRate);
    format.setChannelCount(settings.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) co_return QStringLiteral("the input device cannot record 16-bit PCM at this rate");
    // Kept for later recordings once loaded; a failed load is tried again at the next start.
    if (!_encoder) {
        QString error;
        _encoder = loadVoiceEncoder(&error);
        if (!_encoder) co_return error;
    }
    if (!_encoder->open(path, settings.sampleRate, settings.channels, settings.bitRate)) co_return _encoder->error();
    _path = path;
    // A tenth of a second of samples: 16000 Hz mono gives 1600. The zeros read as silence until
    // real samples replace them.
    _recent.assign(size_t(settings.sampleRate * settings.channels / 10), 0);
    _recentAt = 0;
    _failed = false;
    _source = std::make_unique<QAudioSource>(device, format);
    _input = _source->start();
    if (!_input || _source->error() != QAudio::NoError) {
        _release();
        co_return QStringLiteral("the input device did not start");
    }
    QObject::connect(_input, &QIODevice::readyRead, _input, [this] { _drain(); });
    co_return std::nullopt;
}

void QtAudioRecorder::_drain() {
    if (!_input) return;
    const QByteArray bytes = _input->readAll();
    const auto *samples = reinterpret_cast<const int16_t *>(bytes.constData());
    const size_t count = size_t(bytes.size()) / sizeof(int16_t);
    if (count == 0) return;
    // _recentAt is the slot written next, which holds the oldest sample. The empty test also keeps
    // the modulo from dividing by zero.
    for (size_t i = 0; i < count && !_recent.empty(); ++i) {
        _recent[_recentAt] = samples[i];
        _recentAt = (_recentAt + 1) % _recent.size();
    }
    // After one failed write the encoder gets nothing more, while the ring goes on feeding the
    // level.
    if (!_failed && _encoder && !_encoder->write(samples, count)) _failed = true;
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop() {
    if (!_source) co_return std::nullopt;
    // Takes the samples still waiting before the source is stopped and its device goes away.
    _drain();
    _source->stop();
    _source.reset();
    const bool written = !_failed && _encoder && _encoder->finish();
    const QString path = _path;
    _path.clear();
    if (!written) co_return std::nullopt;
    co_return path;
}

std::optional<double> QtAudioRecorder::amplitudeDbfs() {
    if (!_source) return std::nullopt;
    _drain();
    int peak = 0;
    // Widened to int first, as 32768 does not fit in int16_t.
    for (int16_t s : _recent) peak = std::max(peak, std::abs(int(s)));
    // A floor for silence, whose logarithm would be minus infinity. Otherwise a peak of 32768
    // gives 0 dB and 16384 about -6.
    if (peak == 0) return -160.0;
    return 20.0 * std::log10(double(peak) / 32768.0);
}

void QtAudioRecorder::dispose() { _release(); }

void QtAudioRecorder::_release() {
    if (_source) {
        _source->stop();
        _source.reset();
    }
    _path.clear();
    // Also reached with no recording running, before a start() or after a finished stop(), so
    // abandon() has to leave a finished file alone.
    if (_encoder) _encoder->abandon(); // drops a half-written file
}

} // namespace lirune::linux_platform
