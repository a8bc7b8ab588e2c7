#pragma once

#include <QString>

namespace lirune {

namespace platform {
class MediaPlayer;
}

// The one voice note that plays, shared by every voice bubble: the player
// started last and the id of its message. Starting a note first stops the
// one of another message; a bubble that goes away gives up its place.
class VoicePlayerSlot {
public:
    static VoicePlayerSlot &instance();

    const QString &activeMessageId() const { return _messageId; }
    platform::MediaPlayer *activePlayer() const { return _player; }
    // Stops and forgets the active player when it belongs to another message.
    void stopOthers(const QString &messageId);
    void claim(const QString &messageId, platform::MediaPlayer *player);
    // Forgets the active player when it belongs to this message.
    void release(const QString &messageId);

private:
    QString _messageId;
    platform::MediaPlayer *_player = nullptr;
};

} // namespace lirune
