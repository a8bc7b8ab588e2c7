#include "features/moments/utils/moment_notification_count.h"

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"

namespace lirune {

namespace {

int countNewMomentItems(const QList<Json> &items, const Timestamp &lastRead) {
    int n = 0;
    for (const Json &item : items) {
        const QString text = JsonReader(item).text("created_at");
        const auto at = Timestamp::parseIso8601(text);
        if (at && *at > lastRead) ++n;
    }
    return n;
}

QList<Json> momentReceivedList(const ApiResponse<Json> &r) {
    QList<Json> out;
    if (r.code != 0 || !r.data) return out;
    if (const Json *list = JsonReader(*r.data).array("list"))
        for (const Json &item : *list) out.append(item);
    return out;
}

} // namespace

int countMomentNotifications(const QList<Json> &comments, const QList<Json> &likes,
                             std::optional<Timestamp> lastRead) {
    if (!lastRead) return int(comments.size() + likes.size());
    return countNewMomentItems(comments, *lastRead) + countNewMomentItems(likes, *lastRead);
}

QCoro::Task<std::optional<int>> loadMomentNotificationCount(std::shared_ptr<ApiClient> client,
                                                            std::optional<Timestamp> lastRead) {
    try {
        QueryParameters all{{QStringLiteral("type"), QStringLiteral("all")}};
        const ApiResponse<Json> comments = co_await client->get(QStringLiteral("/moment/my/comments"), std::move(all));
        const QList<Json> commentItems = momentReceivedList(comments);
        const ApiResponse<Json> likes = co_await client->get(QStringLiteral("/moment/my/received-likes"));
        co_return countMomentNotifications(commentItems, momentReceivedList(likes), lastRead);
    } catch (const std::exception &e) {
        LOG_LINE("Moment", QStringLiteral("加载通知数量失败: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

} // namespace lirune
