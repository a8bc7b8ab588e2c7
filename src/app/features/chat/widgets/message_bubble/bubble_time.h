#pragma once

#include <QDateTime>
#include <QString>

namespace lirune {

struct MessageItem;

// The time text of a bubble: empty until the server has numbered the message
// (seq 0 or less), else its local time as "HH:mm".
QString bubbleTime(const MessageItem &message);

// The second title line of the media viewers, in the language now chosen: "今天 HH:mm", "昨天 HH:mm",
// "M月d日 HH:mm" within the current year, else "yyyy年M月d日 HH:mm". Days are
// calendar days of the local zone.
QString mediaSubtitle(const QDateTime &time, const QDateTime &now);
// A day that is neither today nor yesterday: "M月d日" within the year of
// `today`, else "yyyy年M月d日" (in the language now chosen).
QString chatDayText(const QDate &day, const QDate &today);

} // namespace lirune
