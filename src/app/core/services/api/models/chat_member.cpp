#include "core/services/api/models/chat_member.h"

#include "core/services/api/models/wire_reading.h"

namespace lirune {

namespace {
constexpr qint64 kUsPerMinute = qint64(60) * 1000 * 1000;
constexpr qint64 kUsPerHour = 60 * kUsPerMinute;
constexpr qint64 kUsPerDay = 24 * kUsPerHour;
} // namespace

QString ChatMember::displayName() const { return nickname.isEmpty() ? username : nickname; }

QString ChatMember::muteStatusText() const {
    if (!isMuted) return QString();
    if (!muteEndTime) return QStringLiteral("永久禁言");
    const qint64 remaining = *muteEndTime - scheduler().now();
    if (remaining < 0) return QString();
    if (const qint64 days = remaining / kUsPerDay; days >= 1) return QStringLiteral("禁言 %1 天").arg(days);
    if (const qint64 hours = remaining / kUsPerHour; hours >= 1) return QStringLiteral("禁言 %1 小时").arg(hours);
    return QStringLiteral("禁言 %1 分钟").arg(remaining / kUsPerMinute);
}

ChatMember ChatMember::fromJson(const Json &json) {
    const JsonReader r(json);
    ChatMember m;
    m.userId = r.text("user_id");
    m.username = r.text("username");
    m.nickname = r.text("nickname");
    m.avatar = wire::mediaPath(r, "avatar");
    m.role = r.integer("role", 1);
    m.isOnline = r.boolean("is_online");
    m.isMuted = r.boolean("is_muted");
    m.muteEndTime = r.time("mute_end_time");
    m.nicknameColor = r.textOrNull("nickname_color");
    m.emojiAvatar = r.textOrNull("emoji_avatar");
    return m;
}

MuteStatus MuteStatus::fromJson(const Json &json) {
    const JsonReader r(json);
    MuteStatus s;
    s.isMuted = r.boolean("is_muted");
    s.muteEndTime = r.time("mute_end_time");
    return s;
}

} // namespace lirune
