/*
 * Creates, lists, edits and searches chats and handles their membership. Each handler first finds
 * the chat and checks the right it needs: readableChat for looking, memberChat for a member's own
 * actions, adminOf for changes and join requests. It then alters the Chat or the caller's Member
 * entry in the store and answers with JSON. Changes that others should see are pushed through the
 * hub, while personal switches such as hiding or pinning stay silent. Roles run from 1, a plain
 * member, to 3, the creator, and 2 or more counts as admin.
 */
#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

#include <algorithm>

namespace lirune::testserver {
namespace {

QString chatIdParam(RequestContext &ctx) { return ctx.param(QStringLiteral("chatId")); }

Member &adminOf(RequestContext &ctx, Chat &c) {
    Member &m = ctx.me(c);
    if (m.role < 2) throw ApiError(403, QStringLiteral("需要管理员权限"));
    return m;
}

// The frame names the chat but carries none of the changed values, so receivers have to fetch
// them.
void pushChatUpdate(RequestContext &ctx, const Chat &c, const char *type) {
    Json f = frame(type);
    f["chat_id"] = utf8(c.uuid);
    ctx.hub.sendToChat(c, f);
}

// Turns ids into users without duplicates and without the caller: B, B and the caller's own id
// give just B. One unknown id fails the whole request.
std::vector<User *> resolveUsers(RequestContext &ctx, const QStringList &ids) {
    std::vector<User *> out;
    for (const QString &id : ids) {
        User *u = ctx.store.userByAnyId(id);
        if (!u) throw ApiError(404, QStringLiteral("用户不存在: ") + id);
        if (u->id != ctx.user->id && std::find(out.begin(), out.end(), u) == out.end()) out.push_back(u);
    }
    return out;
}

HttpResponse create(RequestContext &ctx) {
    const qint64 type = ctx.integer("type");
    if (type < 1 || type > 3) badRequest(QStringLiteral("type"));
    const auto name = ctx.optStr("name");
    const auto description = ctx.optStr("description");
    const QStringList memberIds = ctx.strList("member_ids");
    const bool isPublic = ctx.optBool("is_public").value_or(false);
    const auto avatar = ctx.optStr("avatar");
    if (name && name->size() > 64) badRequest(QStringLiteral("name"));
    if (description && description->size() > 500) badRequest(QStringLiteral("description"));
    if (avatar && avatar->size() > 1024) badRequest(QStringLiteral("avatar"));

    // A private chat takes exactly one other user and ignores name, description, avatar and
    // is_public.
    if (type == 1) {
        if (memberIds.size() != 1) badRequest(QStringLiteral("member_ids"));
        User *peer = ctx.store.userByAnyId(memberIds.first());
        if (!peer) throw ApiError(404, QStringLiteral("用户不存在"));
        if (peer->id == ctx.user->id) throw ApiError(400, QStringLiteral("不能和自己创建私聊"));
        // At most one private chat is made per pair: asking again returns the existing one and
        // unhides it for the caller only, leaving the peer's setting alone.
        if (Chat *existing = ctx.store.privateChatBetween(ctx.user->id, peer->id)) {
            ctx.me(*existing).hidden = false;
            return okResponse(wire::chat(ctx.be, *existing, ctx.user->id));
        }
        Chat &c = ctx.store.addChat(1, ctx.user->id, QString());
        // Both sides get role 1, so a private chat has no creator and no admin.
        ctx.store.addMember(c, ctx.user->id, 1);
        ctx.store.addMember(c, peer->id, 1);
        ops::announceChat(ctx.be, c, ctx.user->id);
        return okResponse(wire::chat(ctx.be, c, ctx.user->id));
    }

    if (!name || name->trimmed().isEmpty()) badRequest(QStringLiteral("name"));
    // Resolved before addChat, so an unknown id leaves no half-made chat behind. For type 3 the
    // member_ids are ignored and the chat starts with its creator alone.
    const std::vector<User *> members = type == 2 ? resolveUsers(ctx, memberIds) : std::vector<User *>{};
    Chat &c = ctx.store.addChat(int(type), ctx.user->id, name->trimmed());
    c.description = description.value_or(QString());
    c.avatar = avatar.value_or(QString());
    c.isPublic = isPublic;
    // Role 3 is what lets the creator pass adminOf and what keeps leave from letting them go.
    ctx.store.addMember(c, ctx.user->id, 3);
    for (User *u : members) ctx.store.addMember(c, u->id, 1);
    ops::announceChat(ctx.be, c, ctx.user->id);
    return okResponse(wire::chat(ctx.be, c, ctx.user->id));
}

HttpResponse list(RequestContext &ctx) {
    const qint64 page = ctx.queryInt(QStringLiteral("page"), 1, 1, 1000000);
    const qint64 pageSize = ctx.queryInt(QStringLiteral("page_size"), 30, 1, 1000);
    const auto chats = ctx.store.chatsOf(ctx.user->id);
    Json rows = Json::array();
    // Pages count from 1: page 2 of size 30 covers indexes 30 to 59. A page past the end gives an
    // empty list with the true total.
    const qint64 from = (page - 1) * pageSize;
    for (qint64 i = from; i < qint64(chats.size()) && i < from + pageSize; ++i)
        rows.push_back(wire::userChat(ctx.be, *chats[size_t(i)], ctx.user->id));
    Json data = Json::object();
    data["list"] = rows;
    data["total"] = qint64(chats.size());
    data["page"] = page;
    data["page_size"] = pageSize;
    return okResponse(data);
}

HttpResponse get(RequestContext &ctx) {
    Chat &c = readableChat(ctx, chatIdParam(ctx));
    return okResponse(wire::chat(ctx.be, c, ctx.user->id));
}

// A partial update: fields absent from the body keep their value. All checks come before the first
// assignment, so a refused request changes nothing.
HttpResponse update(RequestContext &ctx) {
    Chat &c = ctx.chatParam(chatIdParam(ctx));
    if (c.type == 1) throw ApiError(400, QStringLiteral("私聊不能修改"));
    adminOf(ctx, c);
    ctx.body();
    const auto name = ctx.optStr("name");
    const auto description = ctx.optStr("description");
    const auto avatar = ctx.optStr("avatar");
    const auto username = ctx.optStr("username");
    const auto isPublic = ctx.optBool("is_public");
    const auto joinApproval = ctx.optBool("join_approval");
    const auto canSendMessage = ctx.optBool("can_send_message");
    const auto canSendMedia = ctx.optBool("can_send_media");
    const auto canSendLinks = ctx.optBool("can_send_links");
    const auto canAddMembers = ctx.optBool("can_add_members");
    const auto canPinMessages = ctx.optBool("can_pin_messages");
    if (name && (name->trimmed().isEmpty() || name->size() > 64)) badRequest(QStringLiteral("name"));
    if (description && description->size() > 500) badRequest(QStringLiteral("description"));
    if (avatar && avatar->size() > 1024) badRequest(QStringLiteral("avatar"));
    // An empty username skips the checks and clears the chat's name; any number of chats may have
    // none.
    if (username && !username->isEmpty()) {
        static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{5,32}$"));
        if (!re.match(*username).hasMatch()) throw ApiError(400, QStringLiteral("用户名需为5-32位英文、数字或下划线"));
        // Names that differ only in case count as taken. The chat itself is left out, so it can
        // resend its name or change its case.
        for (auto &[id, other] : ctx.store.chats())
            if (id != c.id && other.username.compare(*username, Qt::CaseInsensitive) == 0)
                throw ApiError(409, QStringLiteral("该用户名已被使用"));
    }

    // Taken before the assignments, to tell a real change from a value sent again. Both arrays
    // must list the same flags in the same order, and a new permission belongs in both.
    const bool permissionsBefore[5] = {c.canSendMessage, c.canSendMedia, c.canSendLinks, c.canAddMembers, c.canPinMessages};
    if (name) c.name = name->trimmed();
    if (description) c.description = *description;
    if (avatar) c.avatar = *avatar;
    if (username) c.username = *username;
    if (isPublic) c.isPublic = *isPublic;
    if (joinApproval) c.joinApproval = *joinApproval;
    if (canSendMessage) c.canSendMessage = *canSendMessage;
    if (canSendMedia) c.canSendMedia = *canSendMedia;
    if (canSendLinks) c.canSendLinks = *canSendLinks;
    if (canAddMembers) c.canAddMembers = *canAddMembers;
    if (canPinMessages) c.canPinMessages = *canPinMessages;
    const bool permissionsAfter[5] = {c.canSendMessage, c.canSendMedia, c.canSendLinks, c.canAddMembers, c.canPinMessages};

    pushChatUpdate(ctx, c, "chat_update");
    // Sent in addition to chat_update, and only if one of the five flags differs; sending true for
    // a flag that was already true doesn't trigger it.
    if (!std::equal(std::begin(permissionsBefore), std::end(permissionsBefore), std::begin(permissionsAfter)))
        pushChatUpdate(ctx, c, "chat_permissions_updated");
    return okResponse(wire::chat(ctx.be, c, ctx.user->id));
}

HttpResponse members(RequestContext &ctx) {
    Chat &c = readableChat(ctx, chatIdParam(ctx));
    std::vector<const Member *> sorted;
    for (const auto &m : c.members) sorted.push_back(&m);
    // Highest role first; the stable sort keeps members of equal role in their stored order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Member *a, const Member *b) { return a->role > b->role; });
    Json rows = Json::array();
    for (const Member *m : sorted) rows.push_back(wire::member(ctx.be, c, *m));
    return okResponse(rows);
}

HttpResponse muteStatus(RequestContext &ctx) {
    Chat &c = ctx.memberChat(chatIdParam(ctx));
    // Without user_id the caller asks about themselves. An unknown user and a user outside the
    // chat get the same 404.
    const QString who = ctx.query(QStringLiteral("user_id"));
    User *u = who.isEmpty() ? ctx.user : ctx.store.userByAnyId(who);
    const Member *m = u ? c.member(u->id) : nullptr;
    if (!m) throw ApiError(404, QStringLiteral("该用户不在会话中"));
    // An end of 0 means muted without limit. A timed mute lapses by comparison alone: once the end
    // has passed the answer is false, even though adminMuted is still set.
    const bool muted = m->adminMuted && (m->muteEndUs == 0 || m->muteEndUs > ctx.store.nowUs());
    Json data = Json::object();
    data["is_muted"] = muted;
    // Given only for a mute that is running and has an end, so its absence beside is_muted true
    // means no limit.
    if (muted && m->muteEndUs) data["mute_end_time"] = utf8(Store::iso(m->muteEndUs));
    return okResponse(data);
}

HttpResponse join(RequestContext &ctx) {
    Chat &c = ctx.chatParam(chatIdParam(ctx));
    Json data = Json::object();
    // Comes before the access checks, so a member of a private or non-public chat gets a success
    // and the chat back in view instead of a 403.
    if (c.member(ctx.user->id)) {
        ctx.me(c).hidden = false;
        data["requires_approval"] = false;
        data["message"] = "你已在该会话中";
        return okResponse(data);
    }
    if (c.type == 1 || !c.isPublic) throw ApiError(403, QStringLiteral("该会话不允许加入"));
    if (c.status == 2) throw ApiError(403, QStringLiteral("该会话已解散"));
    if (c.joinApproval) {
        // Asking again while a request waits queues no second one and gets the same answer.
        const bool pending = std::any_of(c.joinRequests.begin(), c.joinRequests.end(),
                                         [&](const JoinRequest &r) { return r.userId == ctx.user->id; });
        if (!pending)
            c.joinRequests.push_back(JoinRequest{ctx.store.nextRequestId(), ctx.user->id, QString(), ctx.store.nowUs()});
        data["requires_approval"] = true;
        data["message"] = "已提交申请，等待管理员审核";
        return okResponse(data);
    }
    ctx.store.addMember(c, ctx.user->id, 1);
    pushChatUpdate(ctx, c, "chat_update");
    data["requires_approval"] = false;
    data["message"] = "加入成功";
    return okResponse(data);
}

HttpResponse leave(RequestContext &ctx) {
    Chat &c = ctx.memberChat(chatIdParam(ctx));
    if (c.type == 1) throw ApiError(400, QStringLiteral("私聊不能退出，请删除会话"));
    // Members with role 1 or 2 may go; the creator has to stay.
    if (ctx.me(c).role == 3) throw ApiError(403, QStringLiteral("创建者不能退出"));
    Json f = frame("member_removed");
    f["chat_id"] = utf8(c.uuid);
    f["user_id"] = utf8(idText(ctx.user->id));
    ctx.hub.sendToChat(c, f); // the leaver's own devices hear it too
    // Done after the send, because from here on the leaver is no longer among the chat's members.
    ctx.store.removeMember(c, ctx.user->id);
    return okResponse();
}

HttpResponse hide(RequestContext &ctx) {
    Chat &c = ctx.memberChat(chatIdParam(ctx));
    // Affects the caller's view only; join and, for private chats, create bring the chat back.
    ctx.me(c).hidden = true;
    return okResponse();
}

HttpResponse toggleUnread(RequestContext &ctx) {
    Chat &c = ctx.memberChat(chatIdParam(ctx));
    Member &m = ctx.me(c);
    if (ctx.store.unreadCount(c, ctx.user->id) > 0) {
        // Marks everything as read: nextSeq is the number the next message will get, so with
        // nextSeq at 42 the last one is 41.
        m.lastReadSeq = c.nextSeq - 1;
        m.unreadMark = false;
    } else {
        // With nothing unread, the chat is flagged by hand; lastReadSeq stays where it is.
        m.unreadMark = true;
    }
    Json data = Json::object();
    data["unread_count"] = ctx.store.unreadCount(c, ctx.user->id);
    return okResponse(data);
}

// The member's own switches (mute, pin): flip and answer the new value.
HttpResponse toggleFlag(RequestContext &ctx, bool Member::*flag, const char *key) {
    Chat &c = ctx.memberChat(chatIdParam(ctx));
    Member &m = ctx.me(c);
    m.*flag = !(m.*flag);
    Json data = Json::object();
    data[key] = m.*flag;
    return okResponse(data);
}

HttpResponse joinRequests(RequestContext &ctx) {
    Chat &c = ctx.chatParam(chatIdParam(ctx));
    adminOf(ctx, c);
    Json rows = Json::array();
    for (const auto &r : c.joinRequests) {
        const User *u = ctx.store.user(r.userId);
        // Requests whose user can't be found are left out of the list but stay in the queue.
        if (!u) continue;
        Json j = Json::object();
        // The text form matters: review compares the id in its path with the same idText result.
        j["id"] = utf8(idText(r.id));
        j["user_id"] = utf8(u->uuid);
        j["nickname"] = utf8(u->nickname);
        j["username"] = utf8(u->username);
        if (!u->avatar.isEmpty()) j["avatar"] = utf8(u->avatar);
        j["created_at"] = utf8(Store::iso(r.createdAtUs));
        if (!r.message.isEmpty()) j["message"] = utf8(r.message);
        rows.push_back(j);
    }
    Json data = Json::object();
    data["list"] = rows;
    return okResponse(data);
}

HttpResponse review(RequestContext &ctx) {
    Chat &c = ctx.chatParam(chatIdParam(ctx));
    adminOf(ctx, c);
    const auto approve = ctx.optBool("approve");
    // A missing decision is an error, so it can't pass for a rejection.
    if (!approve) badRequest(QStringLiteral("approve"));
    const QString requestId = ctx.param(QStringLiteral("requestId"));
    auto it = std::find_if(c.joinRequests.begin(), c.joinRequests.end(),
                           [&](const JoinRequest &r) { return idText(r.id) == requestId; });
    if (it == c.joinRequests.end()) throw ApiError(404, QStringLiteral("申请不存在"));
    // Copied before the erase, which invalidates the iterator. The request is gone either way, so
    // a second review of it gives 404.
    const qint64 applicant = it->userId;
    c.joinRequests.erase(it);
    Json f = frame(*approve ? "join_approved" : "join_rejected");
    f["chat_id"] = utf8(c.uuid);
    f["name"] = utf8(c.name);
    if (*approve) {
        // The applicant is added before join_approved goes out, so the chat is already open to
        // them when they hear of it.
        ctx.store.addMember(c, applicant, 1);
        pushChatUpdate(ctx, c, "chat_update");
    }
    ctx.hub.send(applicant, f);
    return okResponse();
}

HttpResponse search(RequestContext &ctx) {
    Chat &c = readableChat(ctx, chatIdParam(ctx));
    const QString keyword = ctx.query(QStringLiteral("keyword")).trimmed();
    Json rows = Json::array();
    // A blank keyword gives an empty list, not every message.
    if (!keyword.isEmpty()) {
        // Walks from the back of the list, so the latest stored messages come first. Revoked
        // messages and those without a string "text" can't match, and case is ignored.
        for (auto it = c.messages.rbegin(); it != c.messages.rend(); ++it) {
            if (it->revoked) continue;
            auto t = it->content.find("text");
            if (t == it->content.end() || !t->is_string()) continue;
            if (qstr(t->get<std::string>()).contains(keyword, Qt::CaseInsensitive))
                rows.push_back(wire::searchItem(ctx.be, c, *it));
        }
    }
    Json data = Json::object();
    // All hits are returned without paging, so total equals the length of the list.
    data["total"] = qint64(rows.size());
    data["list"] = rows;
    return okResponse(data);
}

} // namespace

void registerChatEndpoints(Router &r) {
    r.post(QStringLiteral("/chat/create"), create);
    r.get(QStringLiteral("/chat/list"), list);
    r.get(QStringLiteral("/chat/{chatId}"), get);
    r.put(QStringLiteral("/chat/{chatId}"), update);
    r.get(QStringLiteral("/chat/{chatId}/members"), members);
    r.get(QStringLiteral("/chat/{chatId}/mute-status"), muteStatus);
    r.post(QStringLiteral("/chat/{chatId}/join"), join);
    r.post(QStringLiteral("/chat/{chatId}/leave"), leave);
    r.post(QStringLiteral("/chat/{chatId}/hide"), hide);
    r.post(QStringLiteral("/chat/{chatId}/toggle-unread"), toggleUnread);
    // These two routes share toggleFlag; the lambdas supply the switch and the answer's key, which
    // a plain handler has no room for.
    r.post(QStringLiteral("/chat/{chatId}/mute-chat"), [](RequestContext &ctx) { return toggleFlag(ctx, &Member::muted, "is_muted"); });
    r.post(QStringLiteral("/chat/{chatId}/pin"), [](RequestContext &ctx) { return toggleFlag(ctx, &Member::pinned, "is_pinned"); });
    r.get(QStringLiteral("/chat/{chatId}/join-requests"), joinRequests);
    r.post(QStringLiteral("/chat/{chatId}/join-requests/{requestId}/review"), review);
    r.get(QStringLiteral("/chat/{chatId}/search"), search);
}

namespace ops {

// Tells each member but one about a new chat; create leaves out its caller, who gets the chat as
// the answer. The frame is built per receiver, because a private chat looks different from each
// side.
void announceChat(Backend &be, const Chat &chat, qint64 exceptUserId) {
    for (const auto &m : chat.members) {
        if (m.userId == exceptUserId) continue;
        // Stays null for chats that aren't private, which makes the avatar below fall back to the
        // chat's own. In a private chat of A and B, A is shown B's avatar and B is shown A's.
        const User *peer = nullptr;
        if (chat.type == 1)
            for (const auto &other : chat.members)
                if (other.userId != m.userId) peer = be.store.user(other.userId);
        Json inner = Json::object();
        inner["id"] = utf8(chat.uuid);
        inner["type"] = chat.type;
        inner["name"] = utf8(wire::chatName(be, chat, m.userId));
        const QString avatar = peer ? peer->avatar : chat.avatar;
        if (!avatar.isEmpty()) inner["avatar"] = utf8(avatar);
        Json f = frame("new_chat");
        f["message"] = inner;
        be.hub->send(m.userId, f);
    }
}

} // namespace ops
} // namespace lirune::testserver
