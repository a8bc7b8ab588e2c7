#pragma once

#include "core/async/async_value.h"
#include "core/di/app_container.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_member.h"

#include <QList>
#include <optional>

namespace lirune {

// A chat's details from GET /chat/{chatId}: none when the server refused or
// sent none; in the error state when no answer came, the server failed (5xx)
// or the answer was unreadable.
using ChatDetailValue = AsyncValue<std::optional<Chat>>;
// A chat's members from GET /chat/{chatId}/members: empty when the server
// refused or sent none; in the error state when the list was unreadable.
using ChatMembersValue = AsyncValue<QList<ChatMember>>;

// One value per chat id, fetched on first read and shared by its readers,
// kept 60 s after the last reader left (moving between a chat, its profile and
// its member list repeats no request). The chat list's pushes discard the
// entries of a chat that changed; logout discards every detail.
extern const Family<ChatDetailValue, QString> chatDetailProvider;
extern const Family<ChatMembersValue, QString> chatMembersProvider;

} // namespace lirune
