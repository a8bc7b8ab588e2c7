/*
 * Stateless helpers that turn channel data into text to show or share, with one constant table of
 * report reasons.
 */
#include "features/profile/utils/channel_texts.h"

namespace lirune {

QString formatSubscriberCount(qint64 count, const i18n::AppLocalizations &texts) {
    if (count < 10000) return QString::number(count);
    // English counts in thousands and the other languages in ten thousands, though both shorten
    // from 10000 on: 12345 gives 12.3 in English, 1.2 elsewhere.
    const double unit = texts.language().value() == i18n::AppLanguage::en ? 1000.0 : 10000.0;
    return texts.get(u"subscriber_count_large").arg(QString::number(double(count) / unit, 'f', 1));
}

QString channelShareText(const QString &shareLinkHost, const std::optional<QString> &username,
                         const std::optional<QString> &inviteLink) {
    // The public link needs both host and user name; otherwise the invite link is used, or an
    // empty string.
    if (!shareLinkHost.isEmpty() && username && !username->isEmpty()) return shareLinkHost + QLatin1Char('/') + *username;
    return inviteLink.value_or(QString());
}

const QList<ChannelReportReason> &channelReportReasons() {
    static const QList<ChannelReportReason> reasons{
        {u"spam", QStringLiteral("spam")},          {u"false_info", QStringLiteral("fake")},
        {u"violence", QStringLiteral("violence")},  {u"adult_content", QStringLiteral("porn")},
        {u"report_reason_other", QStringLiteral("other")},
    };
    return reasons;
}

} // namespace lirune
