/*
 * Puts a QMediaPlayer, its audio output and an optional video sink behind a set of callbacks.
 * Commands go straight to the player, and its signals come back through handlers that skip a
 * callback nobody set. Two flags thin out the status changes: _buffering lets through only real
 * switches, and _loaded lets loaded() fire once per source.
 */
#include "qt_media_playback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace lirune::linux_platform {

namespace {

// Owns the Qt objects of one playback; the signal handlers capture this, so the object must stay
// where it is, held by pointer.
class QtMediaPlayer final : public platform::MediaPlayer {
public:
    explicit QtMediaPlayer(bool withVideo) {
        _player = std::make_unique<QMediaPlayer>();
        _audio = std::make_unique<QAudioOutput>(QMediaDevices::defaultAudioOutput());
        _player->setAudioOutput(_audio.get());
        if (withVideo) {
            _sink = std::make_unique<QVideoSink>();
            _player->setVideoSink(_sink.get());
            QObject::connect(_sink.get(), &QVideoSink::videoFrameChanged, _sink.get(), [this](const QVideoFrame &f) {
                // Invalid frames are dropped, and the conversion to an image is done only when
                // someone listens for frames.
                if (_events.frame && f.isValid()) _events.frame(f.toImage());
            });
        }
        QMediaPlayer *p = _player.get();
        QObject::connect(p, &QMediaPlayer::playbackStateChanged, p, [this](QMediaPlayer::PlaybackState s) {
            if (_events.playingChanged) _events.playingChanged(s == QMediaPlayer::PlayingState);
        });
        QObject::connect(p, &QMediaPlayer::positionChanged, p, [this](qint64 ms) {
            if (_events.positionChanged) _events.positionChanged(ms);
        });
        QObject::connect(p, &QMediaPlayer::durationChanged, p, [this](qint64 ms) {
            if (_events.durationChanged) _events.durationChanged(ms);
        });
        QObject::connect(p, &QMediaPlayer::mediaStatusChanged, p, [this](QMediaPlayer::MediaStatus s) {
            // Several statuses fold into one flag. Loading, Loaded, Buffering, Buffered reports
            // true, false, true, false, while loaded() fires only at Loaded.
            const bool buffering = s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::StalledMedia ||
                                   s == QMediaPlayer::BufferingMedia;
            if (buffering != _buffering) {
                _buffering = buffering;
                if (_events.bufferingChanged) _events.bufferingChanged(buffering);
            }
            if ((s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) && !_loaded) {
                _loaded = true;
                if (_events.loaded) _events.loaded();
            }
            if (s == QMediaPlayer::EndOfMedia && _events.ended) _events.ended();
            // A bad source can raise both this status and errorOccurred, so failed() may be called
            // more than once for it.
            if (s == QMediaPlayer::InvalidMedia && _events.failed) _events.failed(_player->errorString());
        });
        QObject::connect(p, &QMediaPlayer::errorOccurred, p, [this](QMediaPlayer::Error e, const QString &text) {
            if (e != QMediaPlayer::NoError && _events.failed) _events.failed(text);
        });
    }
    ~QtMediaPlayer() override {
        // No event reaches a half-destroyed owner.
        _events = {};
        _player->stop();
    }

    // Replaces the whole set and repeats nothing that has already happened, so set the events
    // before the source.
    void setEvents(platform::MediaPlayerEvents events) override { _events = std::move(events); }
    void setSource(const QString &source) override {
        // Reset before the player gets the source, since status changes may already arrive during
        // that call.
        _loaded = false;
        // Anything without one of these two prefixes is a file path, and a relative one is
        // resolved against the working directory: "clips/a.mp4" in /tmp becomes /tmp/clips/a.mp4.
        const bool remote = source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
        _player->setSource(remote ? QUrl(source) : QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()));
    }
    void play() override { _player->play(); }
    void pause() override { _player->pause(); }
    void stop() override { _player->stop(); }
    void seek(qint64 ms) override { _player->setPosition(ms); }
    qint64 position() const override { return _player->position(); }
    qint64 duration() const override { return _player->duration(); }
    bool isPlaying() const override { return _player->playbackState() == QMediaPlayer::PlayingState; }
    bool isBuffering() const override { return _buffering; }

private:
    // Declared first and so destroyed last, as the handlers of the Qt objects below read it.
    platform::MediaPlayerEvents _events;
    std::unique_ptr<QAudioOutput> _audio;
    std::unique_ptr<QVideoSink> _sink;
    std::unique_ptr<QMediaPlayer> _player; // goes first: it uses the sink and the output
    bool _buffering = false;
    bool _loaded = false;
};

} // namespace

// Each call makes an independent player with its own output, owned by the caller.
std::unique_ptr<platform::MediaPlayer> QtMediaPlayback::createPlayer(bool withVideo) {
    return std::make_unique<QtMediaPlayer>(withVideo);
}

} // namespace lirune::linux_platform
