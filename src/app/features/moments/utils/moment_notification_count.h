#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;

// The number behind the feed's notification dot: the received comments and
// replies plus the received likes; with a last-read time, only items whose
// "created_at" parses as a time strictly after it. Throws JsonReadError on
// an item that is not an object or a "created_at" that is not text, when
// there is a last-read time.
int countMomentNotifications(const QList<Json> &comments, const QList<Json> &likes,
                             std::optional<Timestamp> lastRead);

// GET "/moment/my/comments" ("type" "all"), then GET
// "/moment/my/received-likes", counted as above; a refused list counts as
// empty. None (and a log line) when an answer cannot be read.
QCoro::Task<std::optional<int>> loadMomentNotificationCount(std::shared_ptr<ApiClient> client,
                                                            std::optional<Timestamp> lastRead);

// The preference holding the time the notifications were last opened (ms).
inline constexpr const char *kMomentNotificationLastReadKey = "moment_notification_last_read";

} // namespace lirune
