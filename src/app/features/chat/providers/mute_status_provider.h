#pragma once

#include "core/async/async_value.h"
#include "core/di/app_container.h"
#include "core/services/api/models/chat_member.h"

#include <QString>
#include <optional>
#include <tuple>

namespace lirune {

// One member of one chat.
struct MuteStatusKey {
    QString chatId;
    QString userId;
    bool operator<(const MuteStatusKey &o) const { return std::tie(chatId, userId) < std::tie(o.chatId, o.userId); }
    bool operator==(const MuteStatusKey &o) const { return chatId == o.chatId && userId == o.userId; }
};

// A member's mute state in a chat from GET /chat/{chatId}/mute-status: none
// when the server refused or sent none.
using MuteStatusValue = AsyncValue<std::optional<MuteStatus>>;

// Fetched on first read, shared by its readers and dropped as soon as the
// last one leaves.
extern const Family<MuteStatusValue, MuteStatusKey> myMuteStatusProvider;

} // namespace lirune
