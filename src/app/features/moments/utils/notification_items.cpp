#include "features/moments/utils/notification_items.h"

#include "core/i18n/counted_text.h"
#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "core/services/api/api_config.h"

#include <algorithm>

namespace lirune {

namespace {

constexpr qint64 kNotificationUsPerMinute = 60'000'000;

const Json *notificationField(const Json &item, const char *key) {
    if (!item.is_object()) return nullptr;
    const auto it = item.find(key);
    if (it == item.end() || it->is_null()) return nullptr;
    return &*it;
}

QString notificationValueText(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer()) return QString::number(v.get<qint64>());
    if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
    if (v.is_number_float()) return QString::number(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

QString NotificationItems::text(const Json &item, const char *key) {
    const Json *v = notificationField(item, key);
    return v ? notificationValueText(*v) : QString();
}

qint64 NotificationItems::integer(const Json &item, const char *key, qint64 fallback) {
    const Json *v = notificationField(item, key);
    if (!v) return fallback;
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_unsigned()) return qint64(v->get<quint64>());
    if (v->is_number_float()) return qint64(v->get<double>());
    return fallback;
}

QString NotificationItems::momentId(const Json &item) {
    if (notificationField(item, "id")) return text(item, "id");
    return text(item, "uuid");
}

bool NotificationItems::isPrivate(const Json &item) { return integer(item, "visibility", 1) == 4; }

bool NotificationItems::isVideo(const Json &item) { return integer(item, "content_type", 1) == 3; }

QStringList NotificationItems::mediaUrls(const Json &item) {
    QStringList urls;
    const Json *list = notificationField(item, "media_urls");
    if (!list || !list->is_array()) return urls;
    for (const Json &entry : *list) {
        const QString url = ApiConfig::getMediaUrl(notificationValueText(entry));
        if (url.size() >= 5) urls << url;
    }
    return urls;
}

QString NotificationItems::videoCover(const Json &item) {
    const QString cover = text(item, "video_thumbnail");
    return cover.isEmpty() ? QString() : ApiConfig::getMediaUrl(cover);
}

QString NotificationItems::authorName(const Json &item) {
    return notificationField(item, "user_name") ? text(item, "user_name") : i18n::currentTexts().get(u"user");
}

QString NotificationItems::avatarUrl(const Json &item) {
    const QString path = text(item, "user_avatar");
    return path.isEmpty() ? QString() : ApiConfig::getMediaUrl(path);
}

QString NotificationItems::formatTime(const QString &createdAt, Timestamp now) {
    if (createdAt.isEmpty()) return {};
    const std::optional<Timestamp> at = Timestamp::parseIso8601(createdAt);
    if (!at) return createdAt;
    const qint64 minutes = std::max<qint64>(0, (now - *at) / kNotificationUsPerMinute);
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (minutes < 1) return texts.get(u"just_now");
    if (minutes < 60) return i18n::countedText(texts, u"time_minutes_ago", minutes);
    if (hours < 24) return i18n::countedText(texts, u"time_hours_ago", hours);
    if (days < 7) return i18n::countedText(texts, u"time_days_ago", days);
    const QDate date = at->toLocal().date();
    return QStringLiteral("%1-%2").arg(date.month()).arg(date.day());
}

QList<Json> NotificationItems::mergeReceived(const QList<Json> &comments, const QList<Json> &likes) {
    struct Keyed {
        QString text;
        std::optional<Timestamp> at;
        Json item;
    };
    std::vector<Keyed> all;
    all.reserve(size_t(comments.size() + likes.size()));
    for (const QList<Json> *part : {&comments, &likes})
        for (const Json &item : *part) {
            const QString created = text(item, "created_at");
            all.push_back({created, Timestamp::parseIso8601(created), item});
        }
    // Texts of one format order like their instants; mixed offsets or
    // fraction lengths do not, so items with a time come first by instant,
    // then the others by text (a missing time, "", last).
    std::stable_sort(all.begin(), all.end(), [](const Keyed &a, const Keyed &b) {
        if (a.at.has_value() != b.at.has_value()) return a.at.has_value();
        if (a.at && *a.at != *b.at) return *b.at < *a.at;
        return b.text < a.text;
    });
    QList<Json> out;
    out.reserve(qsizetype(all.size()));
    for (Keyed &k : all) out.append(std::move(k.item));
    return out;
}

} // namespace lirune
