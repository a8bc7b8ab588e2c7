#include "server/wire.h"

#include "server/backend.h"
#include "server/domain.h"
#include "server/ws_hub.h"

namespace lirune::testserver::wire {
namespace {

void putText(Json &j, const char *key, const QString &v) {
    if (!v.isEmpty()) j[key] = utf8(v);
}

const User *peerOf(Backend &be, const Chat &c, qint64 viewerId) {
    if (c.type != 1) return nullptr;
    for (const auto &m : c.members)
        if (m.userId != viewerId) return be.store.user(m.userId);
    return nullptr;
}

} // namespace

Json user(const User &u) {
    Json j = Json::object();
    j["id"] = utf8(QString::number(u.id));
    j["uuid"] = utf8(u.uuid);
    j["username"] = utf8(u.username);
    j["nickname"] = utf8(u.nickname);
    putText(j, "phone", u.phone);
    putText(j, "avatar", u.avatar);
    putText(j, "bio", u.bio);
    j["status"] = u.status;
    if (u.lastSeenUs) j["last_seen"] = utf8(Store::iso(u.lastSeenUs));
    j["created_at"] = utf8(Store::iso(u.createdAtUs));
    putText(j, "emoji_avatar", u.emojiAvatar);
    putText(j, "nickname_color", u.nicknameColor);
    return j;
}

Json contact(const User &u, bool online) {
    Json j = Json::object();
    j["id"] = utf8(QString::number(u.id));
    j["uuid"] = utf8(u.uuid);
    j["nickname"] = utf8(u.nickname);
    j["username"] = utf8(u.username);
    putText(j, "avatar", u.avatar);
    putText(j, "phone", u.phone);
    putText(j, "bio", u.bio);
    j["is_online"] = online;
    if (u.lastSeenUs) j["last_seen"] = utf8(Store::iso(u.lastSeenUs));
    putText(j, "emoji_avatar", u.emojiAvatar);
    putText(j, "nickname_color", u.nicknameColor);
    return j;
}

QString chatName(Backend &be, const Chat &c, qint64 viewerId) {
    if (const User *peer = peerOf(be, c, viewerId)) return peer->nickname;
    return c.name;
}

Json chat(Backend &be, const Chat &c, qint64 viewerId) {
    const Member *me = c.member(viewerId);
    const User *peer = peerOf(be, c, viewerId);
    // A private chat counts its other member only: the viewer being online
    // says nothing about the peer.
    int online = 0;
    for (const auto &m : c.members)
        if ((c.type != 1 || m.userId != viewerId) && be.hub->isOnline(m.userId)) ++online;
    bool pending = false;
    for (const auto &r : c.joinRequests)
        if (r.userId == viewerId) pending = true;

    Json j = Json::object();
    j["id"] = utf8(QString::number(c.id));
    j["uuid"] = utf8(c.uuid);
    j["type"] = c.type;
    putText(j, "name", chatName(be, c, viewerId));
    putText(j, "avatar", peer ? peer->avatar : c.avatar);
    putText(j, "description", c.description);
    j["member_count"] = qint64(c.members.size());
    j["online_count"] = online;
    j["my_role"] = me ? me->role : 0;
    j["pending_request"] = pending;
    j["is_public"] = c.isPublic;
    j["status"] = c.status;
    putText(j, "invite_link", c.inviteLink);
    putText(j, "username", c.username);
    if (peer) j["target_user_id"] = utf8(QString::number(peer->id));
    putText(j, "emoji_avatar", peer ? peer->emojiAvatar : QString());
    putText(j, "nickname_color", peer ? peer->nicknameColor : QString());
    j["can_send_message"] = c.canSendMessage;
    j["can_send_media"] = c.canSendMedia;
    j["can_send_links"] = c.canSendLinks;
    j["can_add_members"] = c.canAddMembers;
    j["can_pin_messages"] = c.canPinMessages;
    j["join_approval"] = c.joinApproval;
    j["created_at"] = utf8(Store::iso(c.createdAtUs));
    j["owner_id"] = utf8(QString::number(c.ownerId));
    return j;
}

namespace {

// The sentence a system notice stands for in the chat list. Wallet notices
// carry their item as JSON; the list shows what happened, never the JSON.
QString noticeSentence(const QString &text) {
    const QString other = QStringLiteral("[系统消息]");
    if (text.isEmpty()) return other;
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object()) return text;
    auto field = [&j](const char *key, const char *fallback) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? qstr(it->get<std::string>()) : QString::fromUtf8(fallback);
    };
    const QString type = field("type", "");
    if (type == QLatin1String("red_packet_claimed")) return field("claimer_name", "用户") + QStringLiteral(" 领取了红包");
    if (type == QLatin1String("transfer_accepted")) return field("receiver_name", "对方") + QStringLiteral(" 已收款");
    return other;
}

} // namespace

QString preview(const Message &m) {
    if (m.revoked) return QStringLiteral("[消息已撤回]");
    auto text = [&m]() -> QString {
        auto it = m.content.find("text");
        return it != m.content.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
    };
    auto orText = [&](const QString &fallback) {
        const QString t = text();
        return t.isEmpty() ? fallback : t;
    };
    switch (m.type) {
    case 2: return QStringLiteral("[图片]");
    case 3: return QStringLiteral("[视频]");
    case 4: return QStringLiteral("[语音]");
    case 5: return QStringLiteral("[文件]");
    case 6: return orText(QStringLiteral("[表情]"));
    case 7: return QStringLiteral("[位置]");
    case 10: return QStringLiteral("[联系人名片]");
    case 11: return orText(QStringLiteral("[通话]"));
    case 12: return QStringLiteral("[红包]");
    case 13: return QStringLiteral("[转账]");
    case 20: return orText(QStringLiteral("[相册]"));
    case 99: return noticeSentence(text());
    default: return orText(QStringLiteral("[消息]"));
    }
}

Json userChat(Backend &be, const Chat &c, qint64 viewerId) {
    const Member *me = c.member(viewerId);
    const User *peer = peerOf(be, c, viewerId);
    const Message *last = c.lastVisibleMessage();
    Json j = Json::object();
    j["id"] = utf8(QString::number(c.id));
    j["chat_id"] = utf8(c.uuid);
    if (peer) {
        j["target_id"] = utf8(QString::number(peer->id));
        j["target_uuid"] = utf8(peer->uuid);
    }
    if (last) {
        j["last_msg_text"] = utf8(preview(*last));
        j["last_msg_time"] = utf8(Store::iso(last->createdAtUs));
        j["last_msg_type"] = last->type;
        if (const User *sender = be.store.user(last->senderId)) {
            j["last_msg_sender"] = utf8(sender->nickname);
            j["last_msg_sender_id"] = utf8(QString::number(sender->id));
        }
    }
    j["unread_count"] = be.store.unreadCount(c, viewerId);
    j["is_pinned"] = me && me->pinned;
    j["is_muted"] = me && me->muted;
    putText(j, "name", chatName(be, c, viewerId));
    putText(j, "avatar", peer ? peer->avatar : c.avatar);
    j["type"] = c.type;
    j["member_count"] = qint64(c.members.size());
    j["status"] = c.status;
    putText(j, "emoji_avatar", peer ? peer->emojiAvatar : QString());
    putText(j, "nickname_color", peer ? peer->nicknameColor : QString());
    j["is_archived"] = false;
    return j;
}

Json member(Backend &be, const Chat &c, const Member &m) {
    Q_UNUSED(c);
    const User *u = be.store.user(m.userId);
    Json j = Json::object();
    if (!u) return j;
    j["user_id"] = utf8(u->uuid);
    j["username"] = utf8(u->username);
    j["nickname"] = utf8(u->nickname);
    putText(j, "avatar", u->avatar);
    j["role"] = m.role;
    j["is_online"] = be.hub->isOnline(u->id);
    const bool muted = m.adminMuted && (m.muteEndUs == 0 || m.muteEndUs > be.store.nowUs());
    j["is_muted"] = muted;
    if (muted && m.muteEndUs) j["mute_end_time"] = utf8(Store::iso(m.muteEndUs));
    putText(j, "nickname_color", u->nicknameColor);
    putText(j, "emoji_avatar", u->emojiAvatar);
    return j;
}

Json message(Backend &be, const Chat &c, const Message &m) {
    const User *sender = be.store.user(m.senderId);
    bool readByOther = false;
    for (const auto &mem : c.members)
        if (mem.userId != m.senderId && mem.lastReadSeq >= m.seq) readByOther = true;
    Json j = Json::object();
    j["id"] = utf8(QString::number(m.id));
    j["msg_id"] = utf8(m.msgId);
    if (!m.clientMsgId.isEmpty()) j["client_msg_id"] = utf8(m.clientMsgId);
    j["chat_id"] = utf8(c.uuid);
    j["seq"] = m.seq;
    j["sender_id"] = utf8(sender ? sender->uuid : QString());
    j["sender_name"] = utf8(sender ? sender->nickname : QString());
    if (sender) {
        putText(j, "sender_avatar", sender->avatar);
        putText(j, "sender_nickname_color", sender->nicknameColor);
        putText(j, "sender_emoji_avatar", sender->emojiAvatar);
    }
    j["type"] = m.type;
    j["content"] = m.revoked ? Json::object() : m.content;
    if (m.replyTo && !m.revoked) j["reply_to"] = *m.replyTo;
    Json reactions = Json::array();
    for (const auto &r : m.reactions) {
        const User *ru = be.store.user(r.userId);
        Json rj = Json::object();
        rj["emoji"] = utf8(r.emoji);
        rj["user_id"] = utf8(ru ? ru->uuid : QString());
        rj["user_name"] = utf8(ru ? ru->nickname : QString());
        rj["created_at"] = utf8(Store::iso(r.atUs));
        reactions.push_back(rj);
    }
    j["reactions"] = reactions;
    j["status"] = readByOther ? 3 : 1;
    j["is_revoked"] = m.revoked;
    j["is_edited"] = m.edited;
    j["created_at"] = utf8(Store::iso(m.createdAtUs));
    if (m.edited) j["edited_at"] = utf8(Store::iso(m.editedAtUs));
    return j;
}

Json searchItem(Backend &be, const Chat &c, const Message &m) {
    const User *sender = be.store.user(m.senderId);
    Json j = Json::object();
    j["id"] = utf8(m.msgId);
    j["sender_id"] = utf8(sender ? sender->uuid : QString());
    if (sender) {
        j["sender_name"] = utf8(sender->nickname);
        putText(j, "sender_avatar", sender->avatar);
    }
    j["content"] = m.content;
    j["created_at"] = utf8(Store::iso(m.createdAtUs));
    j["chat_id"] = utf8(c.uuid);
    j["type"] = m.type;
    return j;
}

} // namespace lirune::testserver::wire
