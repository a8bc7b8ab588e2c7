#pragma once

#include "core/services/api/models/chat_type.h"

#include <QtGlobal>
#include <optional>

namespace lirune {

struct Chat;
struct MessageItem;

// Which of the optional message actions the conversation screen offers for
// a message, decided once when its menu opens.
struct MessageActionDecision {
    static constexpr qint64 kRecallWindowMs = 120 * 1000;
    static constexpr qint64 kEditWindowMs = 48LL * 3600 * 1000;

    bool fileLike = false; // save and show in folder
    bool openFile = false;
    bool pin = false;
    bool recall = false;
    bool edit = false;

    // `chat` is the chat's details when they are loaded.
    static MessageActionDecision decide(const MessageItem &message, ChatType chatType, const Chat *chat, qint64 nowMs);
};

// The edit refusal for a message, or none when it may be edited now.
std::optional<QString> messageEditRefusal(const MessageItem &message, qint64 nowMs);

} // namespace lirune
