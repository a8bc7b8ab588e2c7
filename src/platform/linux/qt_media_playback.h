#pragma once

#include "core/platform/media_playback.h"

namespace lirune::linux_platform {

// Players on QtMultimedia (QMediaPlayer with the default GStreamer backend,
// sound to the default output, pictures through a video sink).
class QtMediaPlayback final : public platform::MediaPlayback {
public:
    std::unique_ptr<platform::MediaPlayer> createPlayer(bool withVideo) override;
};

} // namespace lirune::linux_platform
