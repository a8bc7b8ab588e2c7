#pragma once

#include <QDateTime>
#include <QString>

namespace lirune {

struct MessageItem;

// The time text of a bubble: empty until the server has numbered the message
// (seq 0 or less), else its local time as "HH:mm".
QString bubbleTime(const MessageItem &message);

// The second title line of the media viewers: "今天 HH:mm", "昨天 HH:mm",
// "M月d日 HH:mm" within the current year, else "yyyy年M月d日 HH:mm". Days are
// calendar days of the local zone.
QString mediaSubtitle(const QDateTime &time, const QDateTime &now);

} // namespace lirune
