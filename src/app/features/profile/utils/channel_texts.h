#pragma once

#include "core/i18n/current_texts.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// A subscriber count: its digits below 10000, else the count in units of
// 10000 with one decimal and "万" (12345 → "1.2万"); in English in thousands
// ("12.3K").
QString formatSubscriberCount(qint64 count, const i18n::AppLocalizations &texts = i18n::currentTexts());

// What "分享频道" copies: host + "/" + user name when both are set, else the
// invite link, else an empty text.
QString channelShareText(const QString &shareLinkHost, const std::optional<QString> &username,
                         const std::optional<QString> &inviteLink);

// The report reasons of a channel: the key of the label shown and the reason
// sent (the same in every language).
struct ChannelReportReason {
    const char16_t *labelKey;
    QString reason;
};
const QList<ChannelReportReason> &channelReportReasons();

} // namespace lirune
