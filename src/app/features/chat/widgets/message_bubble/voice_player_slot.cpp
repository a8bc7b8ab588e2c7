/*
 * Keeps an unowned pointer to the playing note's player; stopOthers has to run before claim, which
 * overwrites the slot without stopping anything.
 */
#include "features/chat/widgets/message_bubble/voice_player_slot.h"

#include "core/platform/media_playback.h"

namespace lirune {

VoicePlayerSlot &VoicePlayerSlot::instance() {
    static VoicePlayerSlot slot;
    return slot;
}

void VoicePlayerSlot::stopOthers(const QString &messageId) {
    if (_messageId.isEmpty() || _messageId == messageId) return;
    // The slot is emptied before stop(), so code that stop() triggers already finds it free.
    platform::MediaPlayer *other = _player;
    _player = nullptr;
    _messageId.clear();
    if (other) other->stop();
}

void VoicePlayerSlot::claim(const QString &messageId, platform::MediaPlayer *player) {
    _messageId = messageId;
    _player = player;
}

void VoicePlayerSlot::release(const QString &messageId) {
    if (_messageId != messageId) return;
    _messageId.clear();
    _player = nullptr;
}

} // namespace lirune
