#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

#include <algorithm>

namespace lirune::testserver {
namespace {

constexpr qint64 kRevokeWindowUs = 120LL * 1000 * 1000;
constexpr int kMaxTextLength = 10000;

// ---- content checks: what is stored is what clients read back strictly.

void checkString(const Json &o, const char *key, bool required, const QString &where) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        if (required) badRequest(where + QLatin1Char('.') + QLatin1String(key));
        return;
    }
    if (!it->is_string() || it->get_ref<const std::string &>().size() > 4096 * 4)
        badRequest(where + QLatin1Char('.') + QLatin1String(key));
}

void checkInt(const Json &o, const char *key, const QString &where) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return;
    if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX)))
        badRequest(where + QLatin1Char('.') + QLatin1String(key));
}

const Json &part(const Json &content, const char *key, bool required) {
    static const Json none;
    auto it = content.find(key);
    if (it == content.end() || it->is_null()) {
        if (required) badRequest(QStringLiteral("content.") + QLatin1String(key));
        return none;
    }
    if (!it->is_object()) badRequest(QStringLiteral("content.") + QLatin1String(key));
    return *it;
}

void checkMedia(const Json &m, const QString &where) {
    checkString(m, "url", true, where);
    checkString(m, "thumbnail", false, where);
    checkInt(m, "width", where);
    checkInt(m, "height", where);
    checkInt(m, "duration", where);
    checkInt(m, "size", where);
    checkString(m, "mime_type", false, where);
}

void checkContent(int type, const Json &content) {
    checkString(content, "text", type == 1, QStringLiteral("content"));
    if (auto t = content.find("text"); t != content.end() && t->is_string()
        && qstr(t->get<std::string>()).size() > kMaxTextLength)
        throw ApiError(400, QStringLiteral("消息过长"));
    switch (type) {
    case 1:
        if (qstr(content["text"].get<std::string>()).trimmed().isEmpty()) throw ApiError(400, QStringLiteral("消息不能为空"));
        break;
    case 2:
    case 3: checkMedia(part(content, "media", true), QStringLiteral("content.media")); break;
    case 4: {
        const Json &v = part(content, "voice", true);
        checkString(v, "url", true, QStringLiteral("content.voice"));
        checkInt(v, "duration", QStringLiteral("content.voice"));
        checkInt(v, "size", QStringLiteral("content.voice"));
        break;
    }
    case 5: {
        const Json &f = part(content, "file", true);
        checkString(f, "url", true, QStringLiteral("content.file"));
        checkString(f, "name", false, QStringLiteral("content.file"));
        checkInt(f, "size", QStringLiteral("content.file"));
        checkString(f, "mime_type", false, QStringLiteral("content.file"));
        break;
    }
    case 6:
    case 7: checkString(content, "text", true, QStringLiteral("content")); break;
    case 10: {
        const Json &c = part(content, "contact", true);
        checkString(c, "user_id", true, QStringLiteral("content.contact"));
        for (const char *k : {"nickname", "username", "avatar", "bio", "nickname_color", "emoji_avatar"})
            checkString(c, k, false, QStringLiteral("content.contact"));
        break;
    }
    case 20: {
        auto it = content.find("medias");
        if (it == content.end() || !it->is_array() || it->empty() || it->size() > 9) badRequest(QStringLiteral("content.medias"));
        for (const auto &m : *it) {
            if (!m.is_object()) badRequest(QStringLiteral("content.medias"));
            checkMedia(m, QStringLiteral("content.medias"));
        }
        break;
    }
    default: throw ApiError(400, QStringLiteral("不支持的消息类型"));
    }
}

bool isMediaType(int type) { return type == 2 || type == 3 || type == 4 || type == 5 || type == 20; }

bool hasLink(const Message &m) {
    auto t = m.content.find("text");
    if (t == m.content.end() || !t->is_string()) return false;
    const QString text = qstr(t->get<std::string>());
    return text.contains(QLatin1String("http://"), Qt::CaseInsensitive) || text.contains(QLatin1String("https://"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("www."), Qt::CaseInsensitive);
}

// Whether the user may post this type here now; throws the refusal.
void checkCanSend(RequestContext &ctx, Chat &c, int type) {
    Member &m = ctx.me(c);
    if (c.status == 2) throw ApiError(403, QStringLiteral("该会话已解散"));
    if (m.adminMuted && (m.muteEndUs == 0 || m.muteEndUs > ctx.store.nowUs())) throw ApiError(403, QStringLiteral("你已被禁言"));
    if (m.role >= 2) return;
    if (c.type == 3) throw ApiError(403, QStringLiteral("只有管理员可以在频道发言"));
    if (c.type == 2 && !c.canSendMessage) throw ApiError(403, QStringLiteral("全员禁言中"));
    if (c.type == 2 && isMediaType(type) && !c.canSendMedia) throw ApiError(403, QStringLiteral("不允许发送媒体"));
}

Message &messageParam(Chat &c, const QString &msgId) {
    Message *m = msgId.isEmpty() ? nullptr : c.message(msgId);
    if (!m) throw ApiError(404, QStringLiteral("消息不存在"));
    return *m;
}

HttpResponse send(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    const qint64 type = ctx.optInt("type").value_or(1);
    const Json &content = ctx.object("content");
    const QString clientMsgId = ctx.optStr("client_msg_id").value_or(QString());
    if (clientMsgId.size() > 128) badRequest(QStringLiteral("client_msg_id"));
    std::optional<Json> replyTo;
    if (ctx.has("reply_to")) {
        const Json &r = ctx.object("reply_to");
        for (const char *k : {"msg_id", "sender_id", "sender_name", "content"}) checkString(r, k, false, QStringLiteral("reply_to"));
        Json reply = Json::object();
        const QString quotedId = r.contains("msg_id") && r["msg_id"].is_string() ? qstr(r["msg_id"].get<std::string>()) : QString();
        reply["msg_id"] = utf8(quotedId);
        QString senderUuid = r.contains("sender_id") && r["sender_id"].is_string() ? qstr(r["sender_id"].get<std::string>()) : QString();
        if (const Message *quoted = quotedId.isEmpty() ? nullptr : c.message(quotedId))
            if (const User *u = ctx.store.user(quoted->senderId)) senderUuid = u->uuid;
        reply["sender_id"] = utf8(senderUuid);
        reply["sender_name"] = r.contains("sender_name") && r["sender_name"].is_string() ? r["sender_name"] : Json("");
        reply["content"] = r.contains("content") && r["content"].is_string() ? r["content"] : Json("");
        replyTo = reply;
    }

    // A retried send answers the message it already made.
    if (!clientMsgId.isEmpty()) {
        auto it = c.byClientKey.constFind(idText(ctx.user->id) + QLatin1Char(':') + clientMsgId);
        if (it != c.byClientKey.constEnd()) return okResponse(wire::message(ctx.be, c, c.messages[size_t(*it)]));
    }
    checkCanSend(ctx, c, int(type));
    checkContent(int(type), content);
    Message &m = ops::postMessage(ctx.be, c, *ctx.user, int(type), content, clientMsgId, replyTo);
    return okResponse(wire::message(ctx.be, c, m));
}

HttpResponse list(RequestContext &ctx) {
    const QString chatId = ctx.query(QStringLiteral("chat_id"));
    if (chatId.isEmpty()) badRequest(QStringLiteral("chat_id"));
    Chat &c = readableChat(ctx, chatId);
    const qint64 before = ctx.queryInt(QStringLiteral("before_seq"), INT64_MAX, 0, INT64_MAX);
    const qint64 limit = ctx.queryInt(QStringLiteral("limit"), 30, 1, 100);
    Json rows = Json::array();
    for (auto it = c.messages.rbegin(); it != c.messages.rend() && qint64(rows.size()) < limit; ++it)
        if (it->seq < before) rows.push_back(wire::message(ctx.be, c, *it));
    return okResponse(rows);
}

HttpResponse sync(RequestContext &ctx) {
    Chat &c = readableChat(ctx, ctx.str("chat_id"));
    const qint64 last = ctx.integer("last_seq");
    Json rows = Json::array();
    for (const auto &m : c.messages)
        if (m.seq > last) rows.push_back(wire::message(ctx.be, c, m));
    return okResponse(rows);
}

HttpResponse read(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    Member &me = ctx.me(c);
    const qint64 lastSeq = c.nextSeq - 1;
    const qint64 upTo = std::min(ctx.optInt("msg_seq").value_or(lastSeq), lastSeq);
    me.unreadMark = false;
    if (upTo > me.lastReadSeq) {
        me.lastReadSeq = upTo;
        for (const char *type : {"read", "read_receipt"}) {
            Json f = frame(type);
            f["chat_id"] = utf8(c.uuid);
            f["user_id"] = utf8(ctx.user->uuid);
            f["msg_seq"] = upTo;
            ctx.hub.sendToChat(c, f);
        }
    }
    return okResponse();
}

HttpResponse edit(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    Message &m = messageParam(c, ctx.str("msg_id"));
    const QString text = ctx.str("content");
    if (m.senderId != ctx.user->id) throw ApiError(403, QStringLiteral("只能编辑自己的消息"));
    if (m.revoked) throw ApiError(400, QStringLiteral("消息已撤回"));
    if (m.type != 1) throw ApiError(400, QStringLiteral("只能编辑文字消息"));
    if (text.trimmed().isEmpty() || text.size() > kMaxTextLength) badRequest(QStringLiteral("content"));
    m.content["text"] = utf8(text);
    m.edited = true;
    m.editedAtUs = ctx.store.nowUs();
    Json f = frame("message_edited");
    f["chat_id"] = utf8(c.uuid);
    f["msg_id"] = utf8(m.msgId);
    f["new_content"] = utf8(text);
    ctx.hub.sendToChat(c, f);
    return okResponse(wire::message(ctx.be, c, m));
}

HttpResponse forward(RequestContext &ctx) {
    Chat &source = readableChat(ctx, ctx.str("source_chat_id"));
    const Message &original = messageParam(source, ctx.str("source_msg_id"));
    Chat &target = ctx.memberChat(ctx.str("target_chat_id"));
    if (original.revoked) throw ApiError(400, QStringLiteral("消息已撤回"));
    checkCanSend(ctx, target, original.type);
    const int type = original.type;
    const Json content = original.content;
    Message &m = ops::postMessage(ctx.be, target, *ctx.user, type, content);
    return okResponse(wire::message(ctx.be, target, m));
}

HttpResponse revoke(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    Message &m = messageParam(c, ctx.str("msg_id"));
    if (m.senderId != ctx.user->id) throw ApiError(403, QStringLiteral("只能撤回自己的消息"));
    if (m.revoked) return okResponse();
    if (ctx.store.nowUs() - m.createdAtUs > kRevokeWindowUs)
        throw ApiError(403, QStringLiteral("撤回失败，超过2分钟的消息不能撤回"));
    m.revoked = true;
    c.pins.removeAll(m.msgId);
    Json f = frame("message_revoked");
    f["chat_id"] = utf8(c.uuid);
    f["msg_id"] = utf8(m.msgId);
    ctx.hub.sendToChat(c, f);
    return okResponse();
}

void checkCanPin(RequestContext &ctx, Chat &c) {
    const Member &me = ctx.me(c);
    if (c.type != 1 && me.role < 2 && !c.canPinMessages) throw ApiError(403, QStringLiteral("没有置顶权限"));
}

HttpResponse pin(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    Message &m = messageParam(c, ctx.str("msg_id"));
    checkCanPin(ctx, c);
    if (m.revoked) throw ApiError(400, QStringLiteral("消息已撤回"));
    c.pins.removeAll(m.msgId);
    c.pins.prepend(m.msgId);
    Json f = frame("message_pinned");
    f["chat_id"] = utf8(c.uuid);
    f["msg_id"] = utf8(m.msgId);
    ctx.hub.sendToChat(c, f);
    return okResponse(wire::message(ctx.be, c, m));
}

HttpResponse unpin(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    const QString msgId = ctx.str("msg_id");
    checkCanPin(ctx, c);
    if (!c.pins.removeAll(msgId)) throw ApiError(404, QStringLiteral("消息未置顶"));
    Json f = frame("message_unpinned");
    f["chat_id"] = utf8(c.uuid);
    f["all"] = false;
    f["msg_id"] = utf8(msgId);
    ctx.hub.sendToChat(c, f);
    return okResponse();
}

HttpResponse unpinAll(RequestContext &ctx) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    checkCanPin(ctx, c);
    c.pins.clear();
    Json f = frame("message_unpinned");
    f["chat_id"] = utf8(c.uuid);
    f["all"] = true;
    ctx.hub.sendToChat(c, f);
    return okResponse();
}

HttpResponse pinned(RequestContext &ctx) {
    const QString chatId = ctx.query(QStringLiteral("chat_id"));
    if (chatId.isEmpty()) badRequest(QStringLiteral("chat_id"));
    Chat &c = readableChat(ctx, chatId);
    Json rows = Json::array();
    for (const QString &id : c.pins)
        if (const Message *m = c.message(id)) rows.push_back(wire::message(ctx.be, c, *m));
    return okResponse(rows);
}

HttpResponse reaction(RequestContext &ctx, bool add) {
    Chat &c = ctx.memberChat(ctx.str("chat_id"));
    Message &m = messageParam(c, ctx.str("msg_id"));
    const QString emoji = ctx.str("emoji");
    if (emoji.isEmpty() || emoji.toUtf8().size() > 64) badRequest(QStringLiteral("emoji"));
    if (m.revoked) throw ApiError(400, QStringLiteral("消息已撤回"));
    auto same = [&](const Reaction &r) { return r.userId == ctx.user->id && r.emoji == emoji; };
    const bool present = std::any_of(m.reactions.begin(), m.reactions.end(), same);
    if (add == present) return okResponse(); // nothing changes
    if (add) m.reactions.push_back(Reaction{emoji, ctx.user->id, ctx.store.nowUs()});
    else m.reactions.erase(std::remove_if(m.reactions.begin(), m.reactions.end(), same), m.reactions.end());
    Json f = frame("reaction");
    f["chat_id"] = utf8(c.uuid);
    f["msg_id"] = utf8(m.msgId);
    f["user_id"] = utf8(ctx.user->uuid);
    f["user_name"] = utf8(ctx.user->nickname);
    f["emoji"] = utf8(emoji);
    f["action"] = add ? "add" : "remove";
    ctx.hub.sendToChat(c, f);
    return okResponse();
}

bool inKind(const Message &m, const QString &kind) {
    if (m.revoked) return false;
    if (kind == QLatin1String("media")) return m.type == 2 || m.type == 3 || m.type == 20;
    if (kind == QLatin1String("file")) return m.type == 5;
    if (kind == QLatin1String("voice")) return m.type == 4;
    if (kind == QLatin1String("link")) return m.type == 1 && hasLink(m);
    return false;
}

HttpResponse media(RequestContext &ctx) {
    const QString chatId = ctx.query(QStringLiteral("chat_id"));
    if (chatId.isEmpty()) badRequest(QStringLiteral("chat_id"));
    Chat &c = readableChat(ctx, chatId);
    const QString kind = ctx.query(QStringLiteral("type"));
    if (kind != QLatin1String("media") && kind != QLatin1String("file") && kind != QLatin1String("link")
        && kind != QLatin1String("voice"))
        badRequest(QStringLiteral("type"));
    const qint64 page = ctx.queryInt(QStringLiteral("page"), 1, 1, 1000000);
    const qint64 limit = ctx.queryInt(QStringLiteral("limit"), 20, 1, 100);
    std::vector<const Message *> all;
    for (auto it = c.messages.rbegin(); it != c.messages.rend(); ++it)
        if (inKind(*it, kind)) all.push_back(&*it);
    Json rows = Json::array();
    for (qint64 i = (page - 1) * limit; i < qint64(all.size()) && i < page * limit; ++i) {
        const Message &m = *all[size_t(i)];
        const User *u = ctx.store.user(m.senderId);
        Json j = Json::object();
        j["id"] = utf8(m.msgId);
        if (u) j["sender_name"] = utf8(u->nickname);
        j["type"] = m.type;
        j["content"] = m.content;
        j["created_at"] = utf8(Store::iso(m.createdAtUs));
        j["chat_id"] = utf8(c.uuid);
        j["sender_id"] = utf8(u ? u->uuid : QString());
        if (u && !u->avatar.isEmpty()) j["sender_avatar"] = utf8(u->avatar);
        rows.push_back(j);
    }
    Json data = Json::object();
    data["list"] = rows;
    data["total"] = qint64(all.size());
    data["page"] = page;
    data["limit"] = limit;
    return okResponse(data);
}

HttpResponse mediaCount(RequestContext &ctx) {
    const QString chatId = ctx.query(QStringLiteral("chat_id"));
    if (chatId.isEmpty()) badRequest(QStringLiteral("chat_id"));
    Chat &c = readableChat(ctx, chatId);
    Json data = Json::object();
    for (const char *kind : {"media", "file", "link", "voice"}) {
        qint64 n = 0;
        for (const auto &m : c.messages)
            if (inKind(m, QLatin1String(kind))) ++n;
        data[kind] = n;
    }
    return okResponse(data);
}

} // namespace

void registerMessageEndpoints(Router &r) {
    r.post(QStringLiteral("/message/send"), send);
    r.get(QStringLiteral("/message/list"), list);
    r.post(QStringLiteral("/message/sync"), sync);
    r.post(QStringLiteral("/message/read"), read);
    r.post(QStringLiteral("/message/edit"), edit);
    r.post(QStringLiteral("/message/forward"), forward);
    r.post(QStringLiteral("/message/revoke"), revoke);
    r.post(QStringLiteral("/message/pin"), pin);
    r.post(QStringLiteral("/message/unpin"), unpin);
    r.post(QStringLiteral("/message/unpin/all"), unpinAll);
    r.get(QStringLiteral("/message/pinned"), pinned);
    r.post(QStringLiteral("/message/reaction/add"), [](RequestContext &ctx) { return reaction(ctx, true); });
    r.post(QStringLiteral("/message/reaction/remove"), [](RequestContext &ctx) { return reaction(ctx, false); });
    r.get(QStringLiteral("/message/media"), media);
    r.get(QStringLiteral("/message/media/count"), mediaCount);
}

namespace ops {

Message &postMessage(Backend &be, Chat &chat, const User &sender, int type, Json content, const QString &clientMsgId,
                     std::optional<Json> replyTo) {
    Message &m = be.store.appendMessage(chat, sender.id, type, std::move(content), clientMsgId, std::move(replyTo));
    Json f = frame("new_message");
    f["chat_id"] = utf8(chat.uuid);
    f["message"] = wire::message(be, chat, m);
    be.hub->sendToChat(chat, f);
    return m;
}

} // namespace ops
} // namespace lirune::testserver
