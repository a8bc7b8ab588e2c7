// The moments endpoints: feed, hot topics, publish, likes, comments, delete,
// visibility, hiding and blocking, the signed-in user's own lists, detail and
// search. Only the author may change or delete a moment. Likes and comments
// by others are pushed to the author ("moment_like", "moment_comment"), a
// reply to the replied comment's author ("moment_reply").
#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"
#include "server/moment_world.h"

namespace lirune::testserver {
namespace {

Json momentTextList(const QStringList &list) {
    Json a = Json::array();
    for (const QString &s : list) a.push_back(utf8(s));
    return a;
}

void putMomentUser(Json &j, const User *u) {
    j["user_id"] = utf8(u ? u->uuid : QString());
    j["user_name"] = utf8(u ? u->nickname : QString());
    if (u && !u->avatar.isEmpty()) j["user_avatar"] = utf8(u->avatar);
}

Json momentJson(RequestContext &ctx, const MomentRecord &m) {
    const MomentSpec &s = m.spec;
    Json j = Json::object();
    j["id"] = utf8(idText(m.id));
    putMomentUser(j, ctx.store.user(m.authorId));
    j["content"] = utf8(s.content);
    j["content_type"] = s.contentType;
    j["media_urls"] = momentTextList(s.mediaUrls);
    if (!s.videoThumbnail.isEmpty()) j["video_thumbnail"] = utf8(s.videoThumbnail);
    j["topics"] = momentTextList(s.topics);
    j["visibility"] = s.visibility;
    if (s.visibility == 3) j["selected_contacts"] = momentTextList(s.selectedContacts);
    j["created_at"] = utf8(Store::iso(s.createdAtUs));
    j["like_count"] = qint64(m.likes.size());
    j["comment_count"] = qint64(m.comments.size());
    j["share_count"] = m.shareCount;
    j["is_liked"] = m.likedBy(ctx.user->id);
    return j;
}

Json commentJson(RequestContext &ctx, const MomentRecord &m, const MomentComment &c) {
    Json j = Json::object();
    j["id"] = utf8(idText(c.id));
    j["moment_id"] = utf8(idText(m.id));
    putMomentUser(j, ctx.store.user(c.userId));
    j["content"] = utf8(c.content);
    j["like_count"] = 0;
    j["is_liked"] = false;
    if (c.replyToCommentId) {
        j["parent_id"] = utf8(idText(c.replyToCommentId));
        j["reply_to_id"] = utf8(idText(c.replyToCommentId));
        const MomentComment *to = m.comment(c.replyToCommentId);
        const User *toUser = to ? ctx.store.user(to->userId) : nullptr;
        j["reply_to_name"] = toUser ? Json(utf8(toUser->nickname)) : Json(nullptr);
    }
    j["replies"] = Json::array();
    j["created_at"] = utf8(Store::iso(c.createdAtUs));
    return j;
}

Json listData(Json list) {
    Json data = Json::object();
    data["list"] = std::move(list);
    return data;
}

MomentRecord &visibleMoment(RequestContext &ctx) {
    MomentRecord *m = ctx.be.moments.find(ctx.param(QStringLiteral("id")));
    if (!m || !ctx.be.moments.visibleTo(*m, ctx.user->id, ctx.store)) throw ApiError(404, QStringLiteral("动态不存在"));
    return *m;
}

MomentRecord &ownMoment(RequestContext &ctx) {
    MomentRecord &m = visibleMoment(ctx);
    if (m.authorId != ctx.user->id) throw ApiError(403, QStringLiteral("无权操作该动态"));
    return m;
}

Json momentEventData(const User &actor, const MomentRecord &m) {
    Json data = Json::object();
    data["moment_id"] = utf8(idText(m.id));
    data["user_id"] = utf8(actor.uuid);
    data["user_name"] = utf8(actor.nickname);
    return data;
}

void pushMomentEvent(Backend &be, qint64 toUserId, const char *type, const User &actor, const MomentRecord &m) {
    if (toUserId == actor.id) return;
    Json f = frame(type);
    f["data"] = momentEventData(actor, m);
    be.hub->send(toUserId, f);
}

HttpResponse feed(RequestContext &ctx) {
    const qint64 page = ctx.queryInt(QStringLiteral("page"), 1, 1, 1000000);
    const qint64 size = ctx.queryInt(QStringLiteral("page_size"), 20, 1, 100);
    const std::vector<MomentRecord *> all = ctx.be.moments.feedOf(ctx.user->id, ctx.store);
    Json list = Json::array();
    for (qint64 i = (page - 1) * size; i < qint64(all.size()) && i < page * size; ++i)
        list.push_back(momentJson(ctx, *all[size_t(i)]));
    Json data = listData(std::move(list));
    data["page"] = page;
    data["page_size"] = size;
    data["total"] = qint64(all.size());
    return okResponse(data);
}

HttpResponse hotTopics(RequestContext &ctx) { return okResponse(listData(ctx.be.moments.hotTopics)); }

HttpResponse publish(RequestContext &ctx) {
    MomentSpec s;
    s.content = ctx.str("content");
    s.contentType = int(ctx.integer("content_type"));
    s.mediaUrls = ctx.strList("media_urls");
    s.videoThumbnail = ctx.optStr("video_thumbnail").value_or(QString());
    s.topics = ctx.strList("topics");
    s.visibility = int(ctx.integer("visibility"));
    s.selectedContacts = ctx.strList("selected_contacts");
    if (s.contentType < 1 || s.contentType > 3) badRequest(QStringLiteral("content_type"));
    if (s.visibility < 1 || s.visibility > 4) badRequest(QStringLiteral("visibility"));
    if (s.content.isEmpty() && s.mediaUrls.isEmpty()) throw ApiError(400, QStringLiteral("动态内容不能为空"));
    MomentRecord &m = ctx.be.moments.add(ctx.user->id, std::move(s), ctx.store.nowUs());
    return okResponse(momentJson(ctx, m), QStringLiteral("发布成功"));
}

HttpResponse like(RequestContext &ctx) {
    ops::likeMoment(ctx.be, visibleMoment(ctx), *ctx.user);
    return okResponse(nullptr, QStringLiteral("点赞成功"));
}

HttpResponse unlike(RequestContext &ctx) {
    MomentRecord &m = visibleMoment(ctx);
    std::erase_if(m.likes, [&](const MomentLike &l) { return l.userId == ctx.user->id; });
    return okResponse(nullptr, QStringLiteral("已取消点赞"));
}

HttpResponse addComment(RequestContext &ctx) {
    MomentRecord &m = visibleMoment(ctx);
    const QString content = ctx.str("content");
    if (content.isEmpty()) throw ApiError(400, QStringLiteral("评论内容不能为空"));
    qint64 replyTo = 0;
    if (const auto to = ctx.optStr("reply_to_id")) {
        replyTo = to->toLongLong();
        if (!m.comment(replyTo)) throw ApiError(404, QStringLiteral("评论不存在"));
    }
    const MomentComment &c = ops::commentOnMoment(ctx.be, m, *ctx.user, content, replyTo);
    return okResponse(commentJson(ctx, m, c), QStringLiteral("评论成功"));
}

HttpResponse comments(RequestContext &ctx) {
    MomentRecord &m = visibleMoment(ctx);
    const qint64 page = ctx.queryInt(QStringLiteral("page"), 1, 1, 1000000);
    const qint64 size = ctx.queryInt(QStringLiteral("page_size"), 20, 1, 100);
    Json list = Json::array();
    const qint64 n = qint64(m.comments.size());
    for (qint64 i = (page - 1) * size; i < n && i < page * size; ++i) // newest first
        list.push_back(commentJson(ctx, m, m.comments[size_t(n - 1 - i)]));
    Json data = listData(std::move(list));
    data["total"] = n;
    return okResponse(data);
}

HttpResponse removeMoment(RequestContext &ctx) {
    ctx.be.moments.remove(ownMoment(ctx).id);
    return okResponse(nullptr, QStringLiteral("删除成功"));
}

HttpResponse updateMoment(RequestContext &ctx) {
    MomentRecord &m = ownMoment(ctx);
    const qint64 visibility = ctx.integer("visibility");
    if (visibility < 1 || visibility > 4) badRequest(QStringLiteral("visibility"));
    m.spec.visibility = int(visibility);
    return okResponse(nullptr, QStringLiteral("更新成功"));
}

HttpResponse hideMoment(RequestContext &ctx) {
    ctx.be.moments.hide(ctx.user->id, visibleMoment(ctx).id);
    return okResponse(nullptr, QStringLiteral("已屏蔽"));
}

HttpResponse blockAuthor(RequestContext &ctx) {
    const User *other = ctx.store.userByAnyId(ctx.param(QStringLiteral("userId")));
    if (!other) throw ApiError(404, QStringLiteral("用户不存在"));
    if (other->id == ctx.user->id) throw ApiError(400, QStringLiteral("不能屏蔽自己"));
    ctx.be.moments.blockAuthor(ctx.user->id, other->id);
    return okResponse(nullptr, QStringLiteral("已屏蔽"));
}

Json receivedItem(RequestContext &ctx, const char *type, const MomentRecord &m, qint64 actorId, qint64 atUs,
                  const QString &content) {
    Json j = Json::object();
    j["type"] = type;
    j["moment_id"] = utf8(idText(m.id));
    putMomentUser(j, ctx.store.user(actorId));
    if (std::string(type) != "like") j["content"] = utf8(content);
    j["moment_brief"] = utf8(m.spec.content.left(30));
    j["created_at"] = utf8(Store::iso(atUs));
    return j;
}

HttpResponse receivedComments(RequestContext &ctx) {
    const qint64 me = ctx.user->id;
    Json list = Json::array();
    for (auto &[id, m] : ctx.be.moments.all()) {
        for (const MomentComment &c : m.comments) {
            if (c.userId == me) continue;
            const MomentComment *to = c.replyToCommentId ? m.comment(c.replyToCommentId) : nullptr;
            if (to && to->userId == me) list.push_back(receivedItem(ctx, "received_reply", m, c.userId, c.createdAtUs, c.content));
            else if (!to && m.authorId == me)
                list.push_back(receivedItem(ctx, "received_comment", m, c.userId, c.createdAtUs, c.content));
        }
    }
    return okResponse(listData(std::move(list)));
}

HttpResponse receivedLikes(RequestContext &ctx) {
    Json list = Json::array();
    for (auto &[id, m] : ctx.be.moments.all()) {
        if (m.authorId != ctx.user->id) continue;
        for (const MomentLike &l : m.likes)
            if (l.userId != ctx.user->id) list.push_back(receivedItem(ctx, "like", m, l.userId, l.atUs, {}));
    }
    return okResponse(listData(std::move(list)));
}

HttpResponse myMoments(RequestContext &ctx) {
    Json list = Json::array();
    for (MomentRecord *m : ctx.be.moments.feedOf(ctx.user->id, ctx.store))
        if (m->authorId == ctx.user->id) list.push_back(momentJson(ctx, *m));
    return okResponse(listData(std::move(list)));
}

HttpResponse myLikes(RequestContext &ctx) {
    Json list = Json::array();
    for (MomentRecord *m : ctx.be.moments.feedOf(ctx.user->id, ctx.store))
        if (m->likedBy(ctx.user->id)) list.push_back(momentJson(ctx, *m));
    return okResponse(listData(std::move(list)));
}

HttpResponse detail(RequestContext &ctx) { return okResponse(momentJson(ctx, visibleMoment(ctx))); }

// Answers a JSON array as data (not a {list} object).
HttpResponse search(RequestContext &ctx) {
    const QString keyword = ctx.query(QStringLiteral("keyword"));
    Json list = Json::array();
    for (MomentRecord *m : ctx.be.moments.feedOf(ctx.user->id, ctx.store)) {
        bool hit = !keyword.isEmpty() && m->spec.content.contains(keyword, Qt::CaseInsensitive);
        for (const QString &t : m->spec.topics) hit = hit || (!keyword.isEmpty() && t.contains(keyword));
        if (hit) list.push_back(momentJson(ctx, *m));
    }
    return okResponse(list);
}

} // namespace

namespace ops {

const MomentComment &commentOnMoment(Backend &be, MomentRecord &m, const User &author, const QString &text,
                                     qint64 replyToCommentId) {
    MomentComment c;
    c.id = be.moments.nextCommentId();
    c.userId = author.id;
    c.content = text;
    c.replyToCommentId = replyToCommentId;
    c.createdAtUs = be.store.nowUs();
    m.comments.push_back(c);
    pushMomentEvent(be, m.authorId, "moment_comment", author, m);
    if (const MomentComment *to = replyToCommentId ? m.comment(replyToCommentId) : nullptr)
        pushMomentEvent(be, to->userId, "moment_reply", author, m);
    return m.comments.back();
}

void likeMoment(Backend &be, MomentRecord &m, const User &liker) {
    if (m.likedBy(liker.id)) return;
    m.likes.push_back(MomentLike{liker.id, be.store.nowUs()});
    pushMomentEvent(be, m.authorId, "moment_like", liker, m);
}

} // namespace ops

void registerMomentEndpoints(Router &r) {
    // The fixed paths first: "/moment/{id}/..." would take "my" as an id.
    r.get(QStringLiteral("/moment/list"), feed);
    r.get(QStringLiteral("/moment/topics/hot"), hotTopics);
    r.get(QStringLiteral("/moment/search"), search);
    r.get(QStringLiteral("/moment/my/comments"), receivedComments);
    r.get(QStringLiteral("/moment/my/received-likes"), receivedLikes);
    r.get(QStringLiteral("/moment/my/moments"), myMoments);
    r.get(QStringLiteral("/moment/my/likes"), myLikes);
    r.post(QStringLiteral("/moment/publish"), publish);
    r.post(QStringLiteral("/moment/block-user/{userId}"), blockAuthor);
    r.post(QStringLiteral("/moment/{id}/like"), like);
    r.post(QStringLiteral("/moment/{id}/unlike"), unlike);
    r.post(QStringLiteral("/moment/{id}/comment"), addComment);
    r.get(QStringLiteral("/moment/{id}/comments"), comments);
    r.post(QStringLiteral("/moment/{id}/block"), hideMoment);
    r.get(QStringLiteral("/moment/{id}/detail"), detail);
    r.del(QStringLiteral("/moment/{id}"), removeMoment);
    r.put(QStringLiteral("/moment/{id}"), updateMoment);
}

} // namespace lirune::testserver
