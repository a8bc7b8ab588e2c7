#pragma once

#include "core/platform/platform_plugin.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace lirune::platform {

// What a player reports, on the UI thread. Unset functions are not called.
struct MediaPlayerEvents {
    std::function<void()> loaded;                  // the source is open; duration() is known
    std::function<void(bool playing)> playingChanged;
    std::function<void(bool buffering)> bufferingChanged;
    std::function<void(qint64 ms)> positionChanged;
    std::function<void(qint64 ms)> durationChanged;
    std::function<void()> ended;                   // played to its end
    std::function<void(QString error)> failed;
    std::function<void(const QImage &frame)> frame; // video players: each new picture
};

// One audio or video player. Deleting it stops playback at once.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void setEvents(MediaPlayerEvents events) = 0;
    // A local file path or an http(s) address; opening starts at once.
    virtual void setSource(const QString &fileOrUrl) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isBuffering() const = 0;
};

// Makes players for voice notes and videos (sound through the default output).
class MediaPlayback : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "media_playback";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::VideoPlayback; }

    virtual std::unique_ptr<MediaPlayer> createPlayer(bool withVideo) = 0;
};

} // namespace lirune::platform
