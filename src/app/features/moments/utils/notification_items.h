#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QList>
#include <QStringList>

namespace lirune {

// Reading the raw items of the moment notifications page: moments (the
// user's own and liked ones) and received comments, replies and likes, kept
// as the server sent them. Every reader is lenient: a key that is absent,
// null or of another kind gives the documented default, never an exception.
class NotificationItems {
public:
    // The value of `key` as text: a string as it is, a number written out,
    // a boolean as "true"/"false"; anything else "".
    static QString text(const Json &item, const char *key);
    static qint64 integer(const Json &item, const char *key, qint64 fallback);

    // A moment item's id as text, else its "uuid", else "".
    static QString momentId(const Json &item);
    // visibility 4 (absent counts as 1, public).
    static bool isPrivate(const Json &item);
    static bool isVideo(const Json &item);
    // Every media_urls entry as text, resolved to an absolute URL; results
    // shorter than 5 characters are left out. Not a list: none.
    static QStringList mediaUrls(const Json &item);
    // The resolved video cover, or "" when there is none.
    static QString videoCover(const Json &item);
    // The author's name of a moment item ("用户" when absent).
    static QString authorName(const Json &item);
    // The resolved avatar URL, or "" for the placeholder.
    static QString avatarUrl(const Json &item);

    // The time label of every tile: "刚刚", "N分钟前", "N小时前", "N天前", then
    // "M-D" (no leading zeros). Empty gives ""; text that is no time is shown
    // as it is; a time in the future reads "刚刚".
    static QString formatTime(const QString &createdAt, Timestamp now);

    // The received list: the comments followed by the likes, newest first by
    // created_at: items whose time parses by instant, then the rest by text
    // (a missing one counts as "", so it ends the list). Ties keep their order.
    static QList<Json> mergeReceived(const QList<Json> &comments, const QList<Json> &likes);
};

} // namespace lirune
