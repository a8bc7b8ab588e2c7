#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver::ops {

namespace {

// A push about one member of a chat: "chat_id" and, when given, "user_id"
// (the numeric id as text, as the chat list compares it).
Json memberFrame(const char *type, const Chat &chat, qint64 userId) {
    Json f = frame(type);
    f["chat_id"] = utf8(chat.uuid);
    if (userId) f["user_id"] = utf8(idText(userId));
    return f;
}

} // namespace

void dissolveChat(Backend &be, Chat &chat) {
    chat.status = 2;
    be.hub->sendToChat(chat, memberFrame("chat_dissolved", chat, 0));
}

void setMemberMuted(Backend &be, Chat &chat, qint64 userId, bool muted, qint64 minutes) {
    Member *m = chat.member(userId);
    if (!m) return;
    m->adminMuted = muted;
    m->muteEndUs = muted && minutes > 0 ? be.store.nowUs() + minutes * 60 * 1000 * 1000 : 0;
    be.hub->sendToChat(chat, memberFrame("member_mute_status_changed", chat, userId));
}

void setMemberRole(Backend &be, Chat &chat, qint64 userId, int role) {
    Member *m = chat.member(userId);
    if (!m) return;
    m->role = role;
    be.hub->sendToChat(chat, memberFrame("member_role_changed", chat, userId));
}

void removeMember(Backend &be, Chat &chat, qint64 userId) {
    if (!chat.member(userId)) return;
    be.hub->sendToChat(chat, memberFrame("member_removed", chat, userId)); // before: the removed user hears it
    be.store.removeMember(chat, userId);
}

} // namespace lirune::testserver::ops
