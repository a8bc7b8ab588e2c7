#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>

namespace lirune::platform {

enum class PlaybackEnd { completed, stopped, failed };

// Plays short sounds (notification tones, the ringtone) from the application's
// assets ("sounds/coin.mp3") or a file path.
class SoundPlayer : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "sound_player";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::AudioPlayback; }

    // Completes when the sound ended, was stopped, or failed to play.
    virtual QCoro::Task<PlaybackEnd> play(QString asset, bool loop = false) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

} // namespace lirune::platform
