// The moments notifier's actions on single moments: publish, like, comments,
// delete, make private, block.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/utils/path_segment.h"
#include "features/moments/providers/moment_notifier.h"

#include <exception>

namespace lirune {

namespace {

QString momentActionErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// "/moment/" + the id as one encoded segment + suffix; nothing for an id
// that cannot be one segment (such a request is never sent).
std::optional<QString> momentPath(const QString &prefix, const QString &id, const QString &suffix = {}) {
    const auto segment = encodePathSegment(id);
    if (!segment) return std::nullopt;
    return prefix + *segment + suffix;
}

// The non-zero code lets callers handle an unusable id through the same r.code != 0 branch as a
// refusal by the server.
ApiResponse<Json> refusedMomentId() { return ApiResponse<Json>(-1, ChatService::invalidIdMessage()); }

// Client, path and body are taken by value so that they live in the coroutine frame until the
// answer arrives, even if the notifier is destroyed meanwhile.
QCoro::Task<ApiResponse<Json>> postMoment(std::shared_ptr<ApiClient> client, std::optional<QString> path,
                                          std::optional<Json> body = std::nullopt) {
    if (!path) co_return refusedMomentId();
    co_return co_await client->post(*path, std::move(body));
}

QString momentListText(const QStringList &list) { return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']'); }

} // namespace

// Edits a copy: QList detaches when the loop takes mutable references, so _state keeps the old
// moments and _publish can compare the two. An id that is not in the feed publishes nothing. As a
// template defined in a source file, it can be used only by the methods here.
template <typename Fn>
void MomentNotifier::_replaceEach(const QString &momentId, Fn fn) {
    QList<Moment> next = _state.moments;
    bool any = false;
    for (Moment &m : next) {
        if (m.id != momentId) continue;
        m = fn(m);
        any = true;
    }
    if (any) _publish(_state.copyWith({.moments = std::move(next)}));
}

QCoro::Task<bool> MomentNotifier::publishMoment(QString content, MomentContentType contentType, QStringList mediaUrls,
                                                QStringList topics, std::optional<QString> videoThumbnail,
                                                MomentVisibility visibility) {
    if (_isDisposed) co_return false;
    auto alive = _lifetime.guard();
    auto client = _client;
    LOG_LINE("Moment", QStringLiteral("Publishing: content=%1, type=%2, urls=%3, thumb=%4")
                           .arg(content)
                           .arg(wireValue(contentType))
                           .arg(momentListText(mediaUrls), videoThumbnail.value_or(QStringLiteral("null"))));
    // Serves only to get the wire names and values from Moment::toJson. The id, author and
    // counters stay at their defaults, which does no harm because toJson does not write them.
    Moment draft;
    draft.content = content;
    draft.contentType = contentType;
    draft.mediaUrls = std::make_shared<const QStringList>(mediaUrls);
    draft.videoThumbnail = videoThumbnail;
    draft.topics = std::make_shared<const QStringList>(topics);
    draft.visibility = visibility;
    const Json fields = draft.toJson();
    Json body = Json::object();
    for (const char *key : {"content", "content_type", "media_urls"}) body[key] = fields[key];
    // The key is left out when there is no thumbnail, where toJson alone would write null.
    // selected_contacts is never copied into the body.
    if (videoThumbnail) body["video_thumbnail"] = fields["video_thumbnail"];
    for (const char *key : {"topics", "visibility"}) body[key] = fields[key];

    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/moment/publish"), std::move(body));
    LOG_LINE("Moment", QStringLiteral("Publish response: code=%1, success=%2, msg=%3")
                           .arg(r.code)
                           .arg(r.code == 0 ? QStringLiteral("true") : QStringLiteral("false"), r.message));
    if (r.code != 0) {
        LOG_LINE("Moment", QStringLiteral("Publish failed: ") + r.message);
        co_return false;
    }
    // Reloading brings in the new moment with the id and times the server gave it. The result is
    // true even if this reload fails or the notifier has ended, since the moment is already
    // published.
    if (alive) co_await loadMoments();
    co_return true;
}

QCoro::Task<void> MomentNotifier::toggleLike(QString momentId) {
    if (_isDisposed || _inFlight.contains(momentId)) co_return;
    const Moment *found = _state.find(momentId);
    if (!found) co_return;
    // Entered before the first suspension, so a second tap during the request returns at the top.
    // Each later path must remove the id again, except after disposal, which clears the set.
    _inFlight.insert(momentId);
    auto alive = _lifetime.guard();
    auto client = _client;
    // Copied out because found points into the current list, which the _replaceEach below
    // replaces.
    const bool wasLiked = found->isLiked;
    // An unliked moment with 5 likes shows 6 at once; if the server refuses, the step is
    // subtracted and it shows 5 again. For a liked moment the step is -1, so 5 becomes 4 and then
    // 5.
    const qint64 step = wasLiked ? -1 : 1;
    _replaceEach(momentId, [&](const Moment &m) {
        return m.copyWith({.isLiked = !wasLiked, .likeCount = m.likeCount + step});
    });
    const auto path = momentPath(QStringLiteral("/moment/"), momentId,
                                 wasLiked ? QStringLiteral("/unlike") : QStringLiteral("/like"));
    // An id that cannot be encoded sends nothing and comes back as code -1, so the flip above is
    // undone like any refusal.
    const ApiResponse<Json> r = co_await postMoment(client, path);
    if (!alive) co_return;
    if (r.code != 0) {
        _replaceEach(momentId, [&](const Moment &m) {
            return m.copyWith({.isLiked = wasLiked, .likeCount = m.likeCount - step});
        });
    }
    _inFlight.remove(momentId);
}

// Unlike toggleLike, this does not look the moment up, so it also works for one that is not in the
// feed: the caller supplies the state, the request is sent, and _replaceEach then finds nothing to
// change.
QCoro::Task<bool> MomentNotifier::toggleLikeWithState(QString momentId, bool isLiked) {
    if (_isDisposed || _inFlight.contains(momentId)) co_return isLiked;
    _inFlight.insert(momentId);
    auto alive = _lifetime.guard();
    auto client = _client;
    const auto path = momentPath(QStringLiteral("/moment/"), momentId,
                                 isLiked ? QStringLiteral("/unlike") : QStringLiteral("/like"));
    const ApiResponse<Json> r = co_await postMoment(client, path);
    // Uses only the answer and the parameter, which live in the coroutine frame; the members may
    // be gone by now.
    if (!alive) co_return r.code == 0 ? !isLiked : isLiked;
    _inFlight.remove(momentId);
    if (r.code != 0) co_return isLiked;
    // The feed changes only after the server agreed, so no undo is needed here. A like on a count
    // of 5 gives 6.
    const qint64 step = isLiked ? -1 : 1;
    _replaceEach(momentId, [&](const Moment &m) {
        return m.copyWith({.isLiked = !isLiked, .likeCount = m.likeCount + step});
    });
    co_return !isLiked;
}

QCoro::Task<std::optional<Comment>> MomentNotifier::addComment(QString momentId, QString content) {
    if (_isDisposed) co_return std::nullopt;
    auto alive = _lifetime.guard();
    auto client = _client;
    Json body = Json::object();
    body["content"] = content.toStdString();
    const ApiResponse<Json> r =
        co_await postMoment(client, momentPath(QStringLiteral("/moment/"), momentId, QStringLiteral("/comment")),
                            std::move(body));
    if (r.code != 0 || !r.data) co_return std::nullopt;
    // The server has accepted the comment at this point, so the count rises before the answer is
    // parsed. If parsing then fails, the caller gets no comment but the count stays raised.
    if (alive) _replaceEach(momentId, [](const Moment &m) { return m.copyWith({.commentCount = m.commentCount + 1}); });
    try {
        co_return Comment::fromJson(*r.data);
    } catch (const std::exception &e) {
        LOG_LINE("Moment", QStringLiteral("Add comment error: ") + momentActionErrorText(e));
        co_return std::nullopt;
    }
}

// Takes no lifetime guard because nothing after the wait touches the notifier; the local client
// keeps the connection object alive. One comment that cannot be read discards the whole list.
QCoro::Task<QList<Comment>> MomentNotifier::getComments(QString momentId) {
    const auto path = momentPath(QStringLiteral("/moment/"), momentId, QStringLiteral("/comments"));
    if (_isDisposed || !path) co_return QList<Comment>{};
    auto client = _client;
    // The query is built before the co_await: GCC 12 cannot keep a braced
    // list alive inside one.
    QueryParameters query{{QStringLiteral("page"), QStringLiteral("1")},
                          {QStringLiteral("page_size"), QString::number(kPageSize)}};
    const ApiResponse<Json> r = co_await client->get(*path, std::move(query));
    if (r.code != 0 || !r.data) co_return QList<Comment>{};
    try {
        QList<Comment> comments;
        const JsonReader reader(*r.data);
        if (const Json *list = reader.array("list"))
            for (const Json &item : *list) comments.append(Comment::fromJson(item));
        co_return comments;
    } catch (const std::exception &e) {
        LOG_LINE("Moment", QStringLiteral("Get comments error: ") + momentActionErrorText(e));
        co_return QList<Comment>{};
    }
}

QCoro::Task<bool> MomentNotifier::deleteMoment(QString momentId) {
    const auto path = momentPath(QStringLiteral("/moment/"), momentId);
    // Checked here because del is called directly, without postMoment and its handling of an
    // unusable id.
    if (_isDisposed || !path) co_return false;
    auto alive = _lifetime.guard();
    auto client = _client;
    const ApiResponse<Json> r = co_await client->del(*path);
    if (r.code != 0) co_return false;
    // The guard decides only whether the feed is updated. The caller still gets true when the
    // notifier ended during the request, because the deletion did happen.
    if (alive) removeMomentLocally(momentId);
    co_return true;
}

QCoro::Task<bool> MomentNotifier::setPrivate(QString momentId) {
    const auto path = momentPath(QStringLiteral("/moment/"), momentId);
    if (_isDisposed || !path) co_return false;
    auto alive = _lifetime.guard();
    auto client = _client;
    Json body = Json::object();
    // Sends 4, the wire value of private_.
    body["visibility"] = wireValue(MomentVisibility::private_);
    const ApiResponse<Json> r = co_await client->put(*path, std::move(body));
    if (r.code != 0) co_return false;
    // The moment stays in the feed with its new visibility, so its card is announced through
    // momentChanged rather than removed.
    if (alive)
        _replaceEach(momentId, [](const Moment &m) { return m.copyWith({.visibility = MomentVisibility::private_}); });
    co_return true;
}

QCoro::Task<bool> MomentNotifier::blockMoment(QString momentId) {
    if (_isDisposed) co_return false;
    auto alive = _lifetime.guard();
    const ApiResponse<Json> r =
        co_await postMoment(_client, momentPath(QStringLiteral("/moment/"), momentId, QStringLiteral("/block")));
    if (r.code != 0) co_return false;
    if (alive) removeMomentLocally(momentId);
    co_return true;
}

QCoro::Task<bool> MomentNotifier::blockUser(QString userId) {
    if (_isDisposed) co_return false;
    auto alive = _lifetime.guard();
    const ApiResponse<Json> r =
        co_await postMoment(_client, momentPath(QStringLiteral("/moment/block-user/"), userId));
    if (r.code != 0) co_return false;
    // Removes by author, so several moments can leave the feed in a single publish.
    if (alive) removeUserMomentsLocally(userId);
    co_return true;
}

} // namespace lirune
