#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// A subscriber count: its digits below 10000, else the count in units of
// 10000 with one decimal and "万" (12345 → "1.2万").
QString formatSubscriberCount(qint64 count);

// What "分享频道" copies: host + "/" + user name when both are set, else the
// invite link, else an empty text.
QString channelShareText(const QString &shareLinkHost, const std::optional<QString> &username,
                         const std::optional<QString> &inviteLink);

// The report reasons of a channel: label and the reason sent.
struct ChannelReportReason {
    QString label;
    QString reason;
};
const QList<ChannelReportReason> &channelReportReasons();

} // namespace lirune
