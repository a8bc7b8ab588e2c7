#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <memory>

namespace lirune::platform {

enum class PlaybackEnd { completed, stopped, failed };

// One player of short sounds (notification tones, the ringtone) from the
// application's assets ("sounds/coin.mp3") or a file path. A player plays one
// sound at a time; players are independent of each other.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Completes when the sound ended, was stopped, or failed to play.
    virtual QCoro::Task<PlaybackEnd> play(QString asset, bool loop = false) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

// Makes sound players: each user of sounds (the notification service, the
// incoming-call page) owns its own, so one never ends the other's sound.
class SoundPlayers : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "sound_player";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::AudioPlayback; }

    virtual std::unique_ptr<SoundPlayer> create() = 0;
};

} // namespace lirune::platform
