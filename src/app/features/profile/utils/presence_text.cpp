#include "features/profile/utils/presence_text.h"

#include "features/profile/utils/counted_text.h"

namespace lirune {

QString userPresenceText(bool isLoading, bool isOnline, const std::optional<Timestamp> &lastSeen, Timestamp now,
                         const i18n::AppLocalizations &texts) {
    if (isLoading) return texts.get(u"loading");
    if (isOnline) return texts.get(u"online");
    if (!lastSeen) return texts.get(u"offline");
    const qint64 elapsedUs = now - *lastSeen;
    const qint64 minutes = elapsedUs / 60'000'000;
    if (elapsedUs < 0 || minutes < 1) return texts.get(u"presence_just_now");
    if (minutes < 60) return countedText(texts, QStringLiteral("presence_minutes"), minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return countedText(texts, QStringLiteral("presence_hours"), hours);
    const qint64 days = hours / 24;
    if (days < 7) return countedText(texts, QStringLiteral("presence_days"), days);
    return texts.get(u"presence_long_ago");
}

} // namespace lirune
