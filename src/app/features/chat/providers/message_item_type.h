#pragma once

namespace lirune {

// The kind of a message as the lists show it. The first fifteen values share
// names and positions with the stored MsgType; `album` has no stored
// counterpart (an album is stored as an image whose content is the album JSON).
enum class MessageItemType {
    text,      // also every server type code this client does not know
    image,
    video,
    audio,     // only read back from a stored record
    voice,
    file,
    sticker,   // only read back from a stored record
    gif,       // only read back from a stored record
    location,  // only read back from a stored record
    contact,
    poll,      // only read back from a stored record
    system,
    call,
    redPacket,
    transfer,
    album,
};

} // namespace lirune
