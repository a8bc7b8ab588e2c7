#pragma once

#include "core/async/shared_future.h"
#include "core/platform/sound_player.h"

#include <QObject>
#include <memory>

class QMediaPlayer;
class QAudioOutput;

namespace lirune::linux_platform {

// Sounds through Qt Multimedia. Assets are looked up in the application's
// resources (":/assets/<asset>"); anything else is taken as a file path.
class MediaSoundPlayer final : public platform::SoundPlayer {
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;
    QCoro::Task<platform::PlaybackEnd> play(QString asset, bool loop) override;
    void stop() override;
    bool isPlaying() const override;

private:
    void ensurePlayer();
    void finish(platform::PlaybackEnd end);
    QMediaPlayer *_player = nullptr;
    QAudioOutput *_output = nullptr;
    std::unique_ptr<QObject> _owner;
    std::optional<Completer<platform::PlaybackEnd>> _current;
};

// Each player it makes has its own media pipeline.
class MediaSoundPlayers final : public platform::SoundPlayers {
public:
    std::unique_ptr<platform::SoundPlayer> create() override { return std::make_unique<MediaSoundPlayer>(); }
};

} // namespace lirune::linux_platform
