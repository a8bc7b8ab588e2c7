#include "features/chat/widgets/message_bubble/bubble_time.h"

#include "features/chat/providers/message_item.h"

namespace lirune {

QString bubbleTime(const MessageItem &message) {
    if (message.seq <= 0) return {};
    return message.createdAt.toLocal().toString(QStringLiteral("HH:mm"));
}

QString mediaSubtitle(const QDateTime &time, const QDateTime &now) {
    const QDateTime local = time.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    const QString hm = local.toString(QStringLiteral("HH:mm"));
    // Calendar days, so a day of 23 or 25 hours still counts as one.
    const qint64 days = day.daysTo(today);
    if (days == 0) return QStringLiteral("今天 ") + hm;
    if (days == 1) return QStringLiteral("昨天 ") + hm;
    if (day.year() == today.year()) return QStringLiteral("%1月%2日 ").arg(day.month()).arg(day.day()) + hm;
    return QStringLiteral("%1年%2月%3日 ").arg(day.year()).arg(day.month()).arg(day.day()) + hm;
}

} // namespace lirune
