/*
 * Works out the wording and figures of the feed from timestamps, counts and message ids, without
 * any state of its own. Dividers go by the local calendar day, while card ages go by elapsed time,
 * so the two can differ: a message from 23:50 read at 00:10 stands under "yesterday" and is 20
 * minutes old.
 */
#include "features/announcements/utils/announcement_texts.h"

#include <QDateTime>
#include <QLocale>

namespace lirune {
namespace {

QDateTime announcementLocal(Timestamp t) { return QDateTime::fromMSecsSinceEpoch(t.millis()).toLocalTime(); }

QString announcementTenths(qint64 count, double divisor) {
    return QString::number(double(count) / divisor, 'f', 1);
}

} // namespace

// Hashes the id's UTF-16 units with shifts and additions; the unsigned 32-bit sum may wrap around.
// The remainder by 8000 is 0 to 7999, and adding 2000 gives the range. An empty id leaves 0, which
// becomes 1 and so shows 2001.
int AnnouncementTexts::viewFigure(const QString &messageId) {
    quint32 h = 0;
    for (QChar c : messageId) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFF;
    if (h == 0) h = 1;
    return int(h % 8000) + 2000;
}

QString AnnouncementTexts::countText(qint64 count, const i18n::AppLocalizations &texts) {
    const bool english = texts.language().value() == i18n::AppLanguage::en;
    // Tested first, since the thousands below would also accept these counts: 12345 gives "1.2"
    // with the suffix here, but "12.3k" in English.
    if (count >= 10000 && !english) return announcementTenths(count, 10000.0) + texts.get(u"ten_thousand_suffix");
    if (count < 1000) return QString::number(count);
    return announcementTenths(count, 1000.0) + QStringLiteral("k");
}

QString AnnouncementTexts::dividerLabel(Timestamp t, Timestamp now, const i18n::AppLocalizations &texts) {
    const QDate day = announcementLocal(t).date();
    const QDate today = announcementLocal(now).date();
    if (day == today) return texts.get(u"today");
    // Calendar arithmetic, so it also holds across the end of a month or year.
    if (day == today.addDays(-1)) return texts.get(u"yesterday");
    if (texts.language().value() == i18n::AppLanguage::en) {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        return english.toString(day, day.year() == today.year() ? QStringLiteral("MMM d") : QStringLiteral("MMM d, yyyy"));
    }
    if (day.year() == today.year()) return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

bool AnnouncementTexts::differentDay(Timestamp a, Timestamp b) {
    return announcementLocal(a).date() != announcementLocal(b).date();
}

QString AnnouncementTexts::cardTime(Timestamp t, Timestamp now, const i18n::AppLocalizations &texts) {
    const QString gap = texts.language().value() == i18n::AppLanguage::en ? QStringLiteral(" ") : QString();
    const auto ago = [&](qint64 count, QStringView unit) { return QString::number(count) + gap + texts.get(unit); };
    // Whole minutes, rounded down, and so are the units below: 119 minutes count as 1 hour. A time
    // ahead of now gives zero or less and reads as just now; from seven full days on the date is
    // shown.
    const qint64 minutes = (now.millis() - t.millis()) / 60000;
    if (minutes < 1) return texts.get(u"just_now");
    if (minutes < 60) return ago(minutes, u"minutes_ago");
    if (minutes < 24 * 60) return ago(minutes / 60, u"hours_ago");
    if (minutes < 7 * 24 * 60) return ago(minutes / (24 * 60), u"days_ago");
    return announcementLocal(t).toString(QStringLiteral("MM/dd HH:mm"));
}

} // namespace lirune
