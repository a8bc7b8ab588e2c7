#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace lirune {

// What a moment carries besides its text; the wire value is given.
enum class MomentContentType { text = 1, image = 2, video = 3 };

// Who sees a moment; the wire value is the position plus one.
enum class MomentVisibility { public_ = 1, contacts = 2, selected = 3, private_ = 4 };

inline int wireValue(MomentContentType t) { return int(t); }
inline int wireValue(MomentVisibility v) { return int(v); }
// Any other wire value reads as public.
MomentVisibility momentVisibilityFromWire(qint64 value);

// A list a moment shares with its copies. Two moments hold "the same list"
// only when they share the object: equality compares identity, not contents.
using SharedTextList = std::shared_ptr<const QStringList>;

// One post of the moments feed. Immutable: changes make copies (copyWith),
// which share every field they do not change, the lists included.
struct Moment {
    QString id;
    QString userId;
    QString userName;
    std::optional<QString> userAvatar; // absolute URL, or empty as sent
    QString content;
    MomentContentType contentType = MomentContentType::text;
    SharedTextList mediaUrls;          // absolute URLs; never null
    std::optional<QString> videoThumbnail;
    SharedTextList topics;             // names without "#"; never null
    MomentVisibility visibility = MomentVisibility::public_;
    SharedTextList selectedContacts;   // null when the wire had none
    Timestamp createdAt;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    qint64 shareCount = 0;
    bool isLiked = false;

    Moment();

    // Throws JsonReadError on a value of the wrong kind.
    static Moment fromJson(const Json &json);
    // The publish request's fields: "content", "content_type", "media_urls",
    // "video_thumbnail" (or null), "topics", "visibility", "selected_contacts"
    // (or null), in this order.
    Json toJson() const;

    struct Changes {
        std::optional<qint64> commentCount;
        std::optional<bool> isLiked;
        std::optional<qint64> likeCount;
        std::optional<MomentVisibility> visibility;
    };
    Moment copyWith(const Changes &changes) const;

    // "刚刚", "N分钟前", "N小时前", "N天前", "N周前", then "M月D日".
    QString timeAgo() const;

    const QStringList &media() const { return *mediaUrls; }
    const QStringList &topicNames() const { return *topics; }

    // Field by field; the three lists by identity.
    bool operator==(const Moment &other) const;
    // Over the thirteen fields that are not lists.
    size_t hash() const;
};

// One comment on a moment.
struct Comment {
    QString id;
    QString userId;
    QString userName;
    std::optional<QString> userAvatar;
    QString content;
    qint64 likeCount = 0;
    Timestamp createdAt;

    // Throws JsonReadError on a value of the wrong kind (nested replies included).
    static Comment fromJson(const Json &json);
    // "刚刚", "N分钟前", "N小时前", "N天前", then "M月D日".
    QString timeAgo() const;
};

// One hot topic.
struct Topic {
    QString id;
    QString name;
    qint64 postCount = 0;
    bool isHot = false;

    static Topic fromJson(const Json &json);
};

// The relative time of a post (withWeeks) or a comment at `now`.
QString relativeTimeText(const Timestamp &createdAt, const Timestamp &now, bool withWeeks);

} // namespace lirune
