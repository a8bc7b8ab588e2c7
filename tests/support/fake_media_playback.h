#pragma once

#include "core/platform/media_playback.h"

#include <QList>
#include <QStringList>

namespace lirune::test {

// Players that only record what they are told; a test plays their events.
class FakeMediaPlayer final : public platform::MediaPlayer {
public:
    ~FakeMediaPlayer() override {
        if (onGone) onGone(this);
    }
    void setEvents(platform::MediaPlayerEvents e) override { events = std::move(e); }
    void setSource(const QString &s) override {
        sources << s;
        calls << QStringLiteral("source");
    }
    void play() override {
        calls << QStringLiteral("play");
        setPlaying(true);
    }
    void pause() override {
        calls << QStringLiteral("pause");
        setPlaying(false);
    }
    void stop() override {
        calls << QStringLiteral("stop");
        pos = 0;
        setPlaying(false);
    }
    void seek(qint64 ms) override {
        calls << QStringLiteral("seek %1").arg(ms);
        pos = ms;
        if (events.positionChanged) events.positionChanged(ms);
    }
    qint64 position() const override { return pos; }
    qint64 duration() const override { return length; }
    bool isPlaying() const override { return playing; }
    bool isBuffering() const override { return buffering; }

    void setPlaying(bool p) {
        if (p == playing) return;
        playing = p;
        if (events.playingChanged) events.playingChanged(p);
    }

    platform::MediaPlayerEvents events;
    QStringList sources;
    QStringList calls;
    qint64 pos = 0;
    qint64 length = 0;
    bool playing = false;
    bool buffering = false;
    std::function<void(FakeMediaPlayer *)> onGone;
};

// Hands out fake players and keeps track of the living ones.
class FakeMediaPlayback final : public platform::MediaPlayback {
public:
    std::unique_ptr<platform::MediaPlayer> createPlayer(bool withVideo) override {
        auto p = std::make_unique<FakeMediaPlayer>();
        p->onGone = [this](FakeMediaPlayer *gone) { living.removeAll(gone); };
        living << p.get();
        ++created;
        lastWithVideo = withVideo;
        return p;
    }
    QList<FakeMediaPlayer *> living;
    int created = 0;
    bool lastWithVideo = false;
};

} // namespace lirune::test
