#pragma once

#include "core/i18n/current_texts.h"
#include "core/json/timestamp.h"

#include <QString>
#include <optional>

namespace lirune {

// The presence line under a user's name: "加载中..." while the profile loads,
// "在线", "离线" without a last-seen time, else how long ago the user was
// last seen in whole minutes, hours or days ("刚刚在线" under a minute and for
// a time in the future, "很久没上线" from seven days on).
QString userPresenceText(bool isLoading, bool isOnline, const std::optional<Timestamp> &lastSeen, Timestamp now,
                         const i18n::AppLocalizations &texts = i18n::currentTexts());

} // namespace lirune
