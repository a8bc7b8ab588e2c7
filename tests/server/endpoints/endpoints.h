#pragma once

#include "server/json.h"

#include <QString>
#include <optional>

// One file per endpoint group; each adds its routes to the router. A later
// feature adds its endpoints in a new file here and one line in
// TestServer's route table (test_server.cpp, buildRoutes).
namespace lirune::testserver {

class Router;
struct Backend;
struct Chat;
struct Message;
struct MomentComment;
struct MomentRecord;
struct User;

void registerAuthEndpoints(Router &r);
void registerQrEndpoints(Router &r);
void registerUserEndpoints(Router &r);
void registerProfileEndpoints(Router &r); // another user's profile, block list, reports
void registerMemberAdminEndpoints(Router &r); // roles, mutes, removal, adding members, dissolving
void registerSettingsEndpoints(Router &r);
void registerChatEndpoints(Router &r);
void registerMessageEndpoints(Router &r);
void registerContactEndpoints(Router &r);
void registerUploadEndpoints(Router &r);
void registerMediaEndpoints(Router &r);
void registerCallEndpoints(Router &r);
void registerMomentEndpoints(Router &r);
void registerWalletEndpoints(Router &r);
void registerAccountEndpoints(Router &r);

// Operations shared by endpoints and the test helpers.
namespace ops {

// Stores a message and pushes "new_message" to the chat (sender included: it
// is the echo other devices of the sender rely on).
Message &postMessage(Backend &be, Chat &chat, const User &sender, int type, Json content,
                     const QString &clientMsgId = {}, std::optional<Json> replyTo = std::nullopt);

// "new_chat" to every member but `exceptUserId`, named as each member sees the chat.
void announceChat(Backend &be, const Chat &chat, qint64 exceptUserId);

// Membership changes an administrator makes (the profile pages' actions),
// each pushed to the chat's members as the chat list expects them:
// "chat_dissolved" (the chat keeps its members with status 2),
// "member_mute_status_changed", "member_role_changed" and "member_removed"
// (the removed user hears it too). `userId` is the numeric id.
void dissolveChat(Backend &be, Chat &chat);
void setMemberMuted(Backend &be, Chat &chat, qint64 userId, bool muted, qint64 minutes);
void setMemberRole(Backend &be, Chat &chat, qint64 userId, int role);
void removeMember(Backend &be, Chat &chat, qint64 userId);

// A comment (or, with replyToCommentId, a reply) by `author` on a moment, and a
// like; each pushed as the REST endpoints push it.
const MomentComment &commentOnMoment(Backend &be, MomentRecord &m, const User &author, const QString &text,
                                     qint64 replyToCommentId = 0);
void likeMoment(Backend &be, MomentRecord &m, const User &liker);

// Revokes a token; with forceLogout its sockets get "force_logout" first; all are closed.
void revokeToken(Backend &be, const QString &token, bool forceLogout);

} // namespace ops
} // namespace lirune::testserver
