/*
 * Plays one sound at a time and turns the media player's signals into the result of the coroutine
 * that started it. play() puts a completer in _current and awaits its future. End of media, an
 * error, stop(), a newer play() or destruction all lead to finish(), which settles it.
 */
#include "media_sound_player.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

namespace lirune::linux_platform {

using platform::PlaybackEnd;

MediaSoundPlayer::MediaSoundPlayer() = default;

MediaSoundPlayer::~MediaSoundPlayer() {
    if (_player) _player->stop();
    finish(PlaybackEnd::stopped);
}

void MediaSoundPlayer::ensurePlayer() {
    if (_player) return;
    // Parent of both Qt objects and context of the connections, so all of them go when it does.
    _owner = std::make_unique<QObject>();
    _player = new QMediaPlayer(_owner.get());
    _output = new QAudioOutput(_owner.get());
    _player->setAudioOutput(_output);
    QObject::connect(_player, &QMediaPlayer::errorOccurred, _owner.get(), [this] { finish(PlaybackEnd::failed); });
    QObject::connect(_player, &QMediaPlayer::mediaStatusChanged, _owner.get(), [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia) finish(PlaybackEnd::completed);
        else if (s == QMediaPlayer::InvalidMedia) finish(PlaybackEnd::failed);
    });
}

void MediaSoundPlayer::finish(PlaybackEnd end) {
    if (!_current) return;
    // Emptied before completing, so code run by the completion sees isPlaying() false and can
    // start another sound.
    auto done = std::move(*_current);
    _current.reset();
    done.complete(end);
}

QCoro::Task<PlaybackEnd> MediaSoundPlayer::play(QString asset, bool loop) {
    ensurePlayer();
    finish(PlaybackEnd::stopped); // a newer sound ends the one before
    _player->stop();
    const QString resource = QStringLiteral(":/assets/") + asset;
    // With "ding.ogg" in the resources, QFile tests ":/assets/ding.ogg" and the player gets
    // "qrc:/assets/ding.ogg".
    const QUrl url = QFile::exists(resource) ? QUrl(QStringLiteral("qrc") + resource) : QUrl::fromLocalFile(asset);
    if (!url.isLocalFile() || QFile::exists(url.toLocalFile()) || url.scheme() == QLatin1String("qrc")) {
        _current.emplace();
        // Taken before the player starts: a signal raised inside setSource() or play() empties
        // _current, yet the future still carries the result.
        auto future = _current->future();
        _player->setLoops(loop ? QMediaPlayer::Infinite : 1);
        _player->setSource(url);
        _player->play();
        co_return co_await future;
    }
    co_return PlaybackEnd::failed;
}

void MediaSoundPlayer::stop() {
    if (_player) _player->stop();
    finish(PlaybackEnd::stopped);
}

bool MediaSoundPlayer::isPlaying() const { return _current.has_value(); }

} // namespace lirune::linux_platform
