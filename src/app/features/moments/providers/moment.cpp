/*
 * Turns feed JSON into Moment, Comment and Topic values, builds the outgoing JSON fields of a
 * moment, and words the age of a post or comment. Moments hold their lists through shared
 * pointers, so a copy made by copyWith keeps the same list objects, while reading the same JSON
 * twice gives moments that compare unequal. Equality and hash both rest on this: equality looks at
 * the pointers and the hash leaves the lists out. Both timeAgo methods pass the scheduler's
 * current time to relativeTimeText, which holds the thresholds.
 */
#include "features/moments/providers/moment.h"

#include "core/i18n/counted_text.h"
#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "core/services/api/models/wire_reading.h"

#include <QDate>
#include <functional>

namespace lirune {

namespace {

// Default-built moments share this one object, so their lists compare equal under the pointer
// comparison in operator==. It also keeps mediaUrls and topics non-null, which toJson, media() and
// topicNames() need because they dereference without a check.
const SharedTextList &emptyMomentList() {
    static const SharedTextList empty = std::make_shared<const QStringList>();
    return empty;
}

// A list as read: every read makes a new object (an absent list too), so
// moments read twice never hold the same list.
SharedTextList readMomentList(const JsonReader &r, const char *key) {
    return std::make_shared<const QStringList>(r.textList(key));
}

QStringList momentMediaUrls(const JsonReader &r) {
    QStringList urls = r.textList("media_urls");
    for (QString &u : urls) u = ApiConfig::getMediaUrl(u);
    return urls;
}

// A missing value, a non-number or an unlisted number reads as text instead of throwing. The
// comparison is made on doubles, so 2.0 is an image while 2.5 falls through to text.
MomentContentType momentContentTypeOf(const Json *v) {
    if (v && v->is_number()) {
        const double n = v->get<double>();
        if (n == 2) return MomentContentType::image;
        if (n == 3) return MomentContentType::video;
    }
    return MomentContentType::text;
}

Json momentListJson(const QStringList &list) {
    Json a = Json::array();
    for (const QString &s : list) a.push_back(toStd(s));
    return a;
}

// The old seed is mixed into each step, so the order of the calls in Moment::hash is part of the
// result.
template <typename T>
void hashCombineMoment(size_t &seed, const T &value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// The added 1 keeps a present text whose qHash is 0 apart from an absent one, which contributes 0.
void hashCombineMomentText(size_t &seed, const std::optional<QString> &text) {
    hashCombineMoment(seed, text ? size_t(qHash(*text)) + 1 : size_t(0));
}

// Timestamp differences are in microseconds, so a minute is 60,000,000.
constexpr qint64 kMomentUsPerMinute = qint64(60) * 1000 * 1000;

} // namespace

MomentVisibility momentVisibilityFromWire(qint64 value) {
    switch (value) {
    case 2: return MomentVisibility::contacts;
    case 3: return MomentVisibility::selected;
    case 4: return MomentVisibility::private_;
    default: return MomentVisibility::public_;
    }
}

Moment::Moment() : mediaUrls(emptyMomentList()), topics(emptyMomentList()) {}

Moment Moment::fromJson(const Json &json) {
    const JsonReader r(json);
    Moment m;
    m.id = r.idText("id");
    m.userId = r.idText("user_id");
    m.userName = r.text("user_name");
    m.userAvatar = wire::mediaPath(r, "user_avatar");
    m.content = r.text("content");
    m.contentType = momentContentTypeOf(r.get("content_type"));
    m.mediaUrls = std::make_shared<const QStringList>(momentMediaUrls(r));
    m.videoThumbnail = wire::mediaPath(r, "video_thumbnail");
    m.topics = readMomentList(r, "topics");
    // The fallback 1 is the wire value of public_.
    m.visibility = momentVisibilityFromWire(r.integer("visibility", 1));
    // Stays null unless an array was sent, so "none" and "empty" remain distinct: toJson writes
    // null for the first and [] for the second.
    if (r.array("selected_contacts")) m.selectedContacts = readMomentList(r, "selected_contacts");
    m.createdAt = wire::timeOrNow(r, "created_at");
    m.likeCount = r.integer("like_count");
    m.commentCount = r.integer("comment_count");
    m.shareCount = r.integer("share_count");
    m.isLiked = r.boolean("is_liked");
    return m;
}

// Ids, author fields, counters and createdAt are not written, so fromJson cannot rebuild the same
// moment from this output.
Json Moment::toJson() const {
    Json j = Json::object();
    j["content"] = toStd(content);
    j["content_type"] = wireValue(contentType);
    j["media_urls"] = momentListJson(*mediaUrls);
    j["video_thumbnail"] = jsonOrNull(videoThumbnail);
    j["topics"] = momentListJson(*topics);
    j["visibility"] = wireValue(visibility);
    j["selected_contacts"] = selectedContacts ? momentListJson(*selectedContacts) : Json(nullptr);
    return j;
}

// Tests whether a change is present, not its value, so a likeCount of 0 or an isLiked of false is
// still applied.
Moment Moment::copyWith(const Changes &changes) const {
    Moment m = *this;
    if (changes.commentCount) m.commentCount = *changes.commentCount;
    if (changes.isLiked) m.isLiked = *changes.isLiked;
    if (changes.likeCount) m.likeCount = *changes.likeCount;
    if (changes.visibility) m.visibility = *changes.visibility;
    return m;
}

QString Moment::timeAgo() const { return relativeTimeText(createdAt, scheduler().now(), true); }

// The list comparisons are pointer comparisons. A reloaded moment therefore counts as changed in
// MomentNotifier::_publish even when all its texts are the same.
bool Moment::operator==(const Moment &o) const {
    return id == o.id && userId == o.userId && userName == o.userName && userAvatar == o.userAvatar &&
           content == o.content && contentType == o.contentType && mediaUrls == o.mediaUrls &&
           videoThumbnail == o.videoThumbnail && topics == o.topics && visibility == o.visibility &&
           selectedContacts == o.selectedContacts && createdAt == o.createdAt && likeCount == o.likeCount &&
           commentCount == o.commentCount && shareCount == o.shareCount && isLiked == o.isLiked;
}

// Equal moments still hash equally without the lists. Moments that differ only in a list collide,
// and operator== tells them apart.
size_t Moment::hash() const {
    size_t seed = 0;
    hashCombineMoment(seed, size_t(qHash(id)));
    hashCombineMoment(seed, size_t(qHash(userId)));
    hashCombineMoment(seed, size_t(qHash(userName)));
    hashCombineMomentText(seed, userAvatar);
    hashCombineMoment(seed, size_t(qHash(content)));
    hashCombineMoment(seed, int(contentType));
    hashCombineMomentText(seed, videoThumbnail);
    hashCombineMoment(seed, int(visibility));
    hashCombineMoment(seed, createdAt.micros());
    hashCombineMoment(seed, likeCount);
    hashCombineMoment(seed, commentCount);
    hashCombineMoment(seed, shareCount);
    hashCombineMoment(seed, isLiked);
    return seed;
}

Comment Comment::fromJson(const Json &json) {
    const JsonReader r(json);
    Comment c;
    c.id = r.idText("id");
    c.userId = r.idText("user_id");
    c.userName = r.text("user_name");
    c.userAvatar = wire::mediaPath(r, "user_avatar");
    c.content = r.text("content");
    c.likeCount = r.integer("like_count");
    c.createdAt = wire::timeOrNow(r, "created_at");
    // Read for their kinds only: a wrong kind spoils the comment.
    r.idTextOrNull("moment_id");
    r.idTextOrNull("parent_id");
    r.idTextOrNull("reply_to_id");
    r.textOrNull("reply_to_name");
    r.booleanOrNull("is_liked");
    // The parsed replies are thrown away; the recursion is there so that a bad value at any depth
    // throws out of the outer call.
    if (const Json *replies = r.array("replies"))
        for (const Json &reply : *replies) Comment::fromJson(reply);
    return c;
}

QString Comment::timeAgo() const { return relativeTimeText(createdAt, scheduler().now(), false); }

Topic Topic::fromJson(const Json &json) {
    const JsonReader r(json);
    Topic t;
    t.id = r.idText("id");
    t.name = r.text("name");
    t.postCount = r.integer("post_count");
    t.isHot = r.boolean("is_hot");
    return t;
}

// Each unit is a truncated division of the one before: 90 minutes gives 1 hour, and 47 hours gives
// 1 day. A createdAt later than now gives minutes below 1 and so reads as just now.
QString relativeTimeText(const Timestamp &createdAt, const Timestamp &now, bool withWeeks) {
    const qint64 elapsed = now - createdAt;
    const qint64 minutes = elapsed / kMomentUsPerMinute;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (minutes < 1) return texts.get(u"just_now");
    if (minutes < 60) return i18n::countedText(texts, u"time_minutes_ago", minutes);
    if (hours < 24) return i18n::countedText(texts, u"time_hours_ago", hours);
    if (days < 7) return i18n::countedText(texts, u"time_days_ago", days);
    // Days 7 to 29 give 1 to 4 weeks, and day 30 goes on to the date. Without weeks the date
    // already starts at day 7.
    if (withWeeks && days < 30) return i18n::countedText(texts, u"time_weeks_ago", days / 7);
    // Converted to local time first, since the UTC date can be a day off from the user's calendar.
    const QDate date = createdAt.toLocal().date();
    return texts.get(u"moment_month_day").arg(date.month()).arg(date.day());
}

} // namespace lirune
