#pragma once

#include "core/platform/sound_player.h"

#include <memory>

namespace lirune::bench {

// Sounds that end at once: benchmarks measure the app, not the sound server.
class BenchSound final : public platform::SoundPlayer {
public:
    QCoro::Task<platform::PlaybackEnd> play(QString, bool) override { co_return platform::PlaybackEnd::completed; }
    void stop() override {}
    bool isPlaying() const override { return false; }
};
class BenchSounds final : public platform::SoundPlayers {
public:
    std::unique_ptr<platform::SoundPlayer> create() override { return std::make_unique<BenchSound>(); }
};

} // namespace lirune::bench
