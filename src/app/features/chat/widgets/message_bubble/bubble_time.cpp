#include "features/chat/widgets/message_bubble/bubble_time.h"

#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"

#include <QLocale>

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
    if (days == 0) return chat_texts::text(u"today") + QLatin1Char(' ') + hm;
    if (days == 1) return chat_texts::text(u"yesterday") + QLatin1Char(' ') + hm;
    return chatDayText(day, today) + QLatin1Char(' ') + hm;
}

QString chatDayText(const QDate &day, const QDate &today) {
    // Month names come from the C locale: the English formats spell them.
    const QString format = chat_texts::text(day.year() == today.year() ? u"chat_date_this_year" : u"chat_date_other_year");
    return QLocale::c().toString(day, format);
}

} // namespace lirune
