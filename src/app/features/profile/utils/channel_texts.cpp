#include "features/profile/utils/channel_texts.h"

namespace lirune {

QString formatSubscriberCount(qint64 count) {
    if (count < 10000) return QString::number(count);
    return QString::number(double(count) / 10000.0, 'f', 1) + QStringLiteral("万");
}

QString channelShareText(const QString &shareLinkHost, const std::optional<QString> &username,
                         const std::optional<QString> &inviteLink) {
    if (!shareLinkHost.isEmpty() && username && !username->isEmpty()) return shareLinkHost + QLatin1Char('/') + *username;
    return inviteLink.value_or(QString());
}

const QList<ChannelReportReason> &channelReportReasons() {
    static const QList<ChannelReportReason> reasons{
        {QStringLiteral("垃圾信息"), QStringLiteral("spam")},   {QStringLiteral("虚假信息"), QStringLiteral("fake")},
        {QStringLiteral("暴力内容"), QStringLiteral("violence")}, {QStringLiteral("色情内容"), QStringLiteral("porn")},
        {QStringLiteral("其他"), QStringLiteral("other")},
    };
    return reasons;
}

} // namespace lirune
