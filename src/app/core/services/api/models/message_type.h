#pragma once

#include <QtGlobal>

namespace lirune {

// Message type codes: one table for messages, chat list previews, search and
// shared items. Any other code is shown as a text message.
struct MessageTypeCode {
    static constexpr qint64 text = 1;
    static constexpr qint64 image = 2;        // media (+ caption in text)
    static constexpr qint64 video = 3;        // media with thumbnail and duration (+ caption)
    static constexpr qint64 voice = 4;        // voice
    static constexpr qint64 file = 5;         // file
    static constexpr qint64 sticker = 6;      // text (not sent by this client)
    static constexpr qint64 location = 7;     // text (not sent by this client)
    static constexpr qint64 contactCard = 10; // contact
    static constexpr qint64 callRecord = 11;  // text: the call summary (from the server)
    static constexpr qint64 redPacket = 12;   // text: the red packet's JSON (from the server)
    static constexpr qint64 transfer = 13;    // text: the transfer's JSON (from the server)
    static constexpr qint64 album = 20;       // medias (+ caption)
    static constexpr qint64 systemNotice = 99; // text (from the server)

    static constexpr bool isKnown(qint64 code) {
        return (code >= text && code <= location) || (code >= contactCard && code <= transfer) || code == album ||
               code == systemNotice;
    }
};

} // namespace lirune
