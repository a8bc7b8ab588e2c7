/*
 * Runs one-to-one voice and video calls from ring to hang-up. A CallRecord in ctx.be.calls holds
 * the state: it starts as ringing and moves to accepted, rejected, cancelled or ended, and each
 * move sends a frame to the other side through the hub. Calls that finish also leave a message in
 * the private chat and close the media room. With a media server, createCall and renewToken answer
 * later, from a callback; without one they answer at once.
 */
#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"
#include "server/media_rooms.h"

#include <QDateTime>

namespace lirune::testserver {
namespace {

// Every call event carries the call's id.
Json callFrame(const char *type, const CallRecord &call, Json data = Json::object()) {
    Json f = frame(type);
    // Set last, so it wins over a "call_id" the caller may have put into data.
    data["call_id"] = call.id;
    f["data"] = std::move(data);
    return f;
}

QString displayName(const User &u) { return u.nickname.isEmpty() ? u.username : u.nickname; }

// The record of a concluded call, posted by the caller into the private chat
// of the two (when they have one): its outcome, or its length as m:ss.
void postCallRecord(RequestContext &ctx, const CallRecord &call, const QString &outcome) {
    Chat *chat = ctx.store.privateChatBetween(call.callerId, call.calleeId);
    User *caller = ctx.store.user(call.callerId);
    if (!chat || !caller) return;
    QString text = outcome;
    // An empty outcome means the call was held, so its length becomes the text: 125 seconds read
    // 2:05, and an hour reads 60:00 because minutes don't roll over.
    if (text.isEmpty()) {
        const qint64 seconds = call.acceptedAtUs > 0 ? (ctx.store.nowUs() - call.acceptedAtUs) / 1000000 : 0;
        text = QStringLiteral("%1 %2:%3")
                   .arg(call.type == QLatin1String("video") ? QStringLiteral("视频通话") : QStringLiteral("语音通话"))
                   .arg(seconds / 60)
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    Json content = Json::object();
    content["text"] = utf8(text);
    ops::postMessage(ctx.be, *chat, *caller, 11, content);
}

// Wording for the chat record only; a reason other than these two reads as declined, while the
// caller's frame carries the raw reason.
QString rejectionText(const QString &reason) {
    if (reason == QLatin1String("busy")) return QStringLiteral("对方忙");
    if (reason == QLatin1String("timeout")) return QStringLiteral("未接听");
    return QStringLiteral("对方已拒绝");
}

// The call named by the body's "call_id", which the caller takes part in.
CallRecord &callOfBody(RequestContext &ctx) {
    const qint64 id = ctx.integer("call_id");
    CallRecord *call = ctx.be.calls.find(id);
    // An unknown call and someone else's call give the same 404, so an outsider can't tell them
    // apart.
    if (!call || !call->involves(ctx.user->id)) throw ApiError(404, QStringLiteral("call not found"));
    return *call;
}

// Calls whose media server did not do its part.
HttpResponse mediaServerDown() { return errorResponse(503, QStringLiteral("通话服务暂不可用，请稍后重试")); }

// A channel token; with a media server it expires after the configured lifetime.
struct RtcToken {
    QString token;
    qint64 expiresAtMs = 0; // since the epoch; 0 without a media server
};

RtcToken newRtcToken(const Backend &be) {
    RtcToken t{Store::randomHex(16)};
    // Expiry follows the system clock, as does tokenData, and not the store's clock that times the
    // call; the two functions must keep using the same one.
    if (be.media) t.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + be.media->config().tokenTtlSeconds * 1000LL;
    return t;
}

// Writes token and expiry together, since tokenData reads both; inserting replaces the user's
// earlier pair.
void keepRtcToken(CallRecord &call, qint64 userId, const RtcToken &t) {
    call.rtcTokens.insert(userId, t.token);
    call.rtcTokenExpiry.insert(userId, t.expiresAtMs);
}

// "token", and with a media server "token_expires_in": the seconds the
// user's token has left, to the nearest whole second.
Json tokenData(const Backend &be, const CallRecord &call, qint64 userId) {
    Json data{{"token", utf8(call.rtcTokens.value(userId))}};
    if (be.media) {
        const qint64 leftMs = call.rtcTokenExpiry.value(userId) - QDateTime::currentMSecsSinceEpoch();
        // Adding 500 before the division rounds: 2499 ms left gives 2, 2500 gives 3. An expired
        // token gives 0, never a negative number.
        data["token_expires_in"] = std::max<qint64>(0, (leftMs + 500) / 1000);
    }
    return data;
}

// The call is over: its room goes (its participants hear it from the media server).
void closeRoom(const Backend &be, const CallRecord &call) {
    if (be.media) be.media->closeRoom(call.channel);
}

HttpResponse callConfig(RequestContext &ctx) {
    // Works on a copy, so the media server's address doesn't end up in the stored config.
    Json config = ctx.be.calls.config;
    if (ctx.be.media) config["media_server"] = utf8(ctx.be.media->config().wsUrl);
    return okResponse(config);
}

// Records the call as ringing, then rings the callee and gives the caller a token; with a media
// server both wait until the room is open.
HttpResponse createCall(RequestContext &ctx) {
    const QString target = ctx.str("target_user_id");
    const QString type = ctx.str("call_type");
    if (type != QLatin1String("voice") && type != QLatin1String("video")) badRequest(QStringLiteral("call_type"));
    User *peer = ctx.store.userByAnyId(target);
    if (!peer) throw ApiError(404, QStringLiteral("用户不存在"));
    if (peer->id == ctx.user->id) throw ApiError(400, QStringLiteral("不能呼叫自己"));

    CallRecord call;
    call.id = ctx.be.calls.nextId++;
    call.channel = QStringLiteral("call_%1_%2").arg(call.id).arg(Store::randomHex(4));
    call.type = type;
    call.callerId = ctx.user->id;
    call.calleeId = peer->id;
    keepRtcToken(call, call.callerId, newRtcToken(ctx.be));
    // The callee's token is made now because openRoom needs both; acceptCall hands it out later.
    keepRtcToken(call, call.calleeId, newRtcToken(ctx.be));
    // The map holds its own copy, so later code must use stored; changes to the local call would
    // be lost.
    CallRecord &stored = ctx.be.calls.calls.emplace(call.id, call).first->second;

    Json ring = Json::object();
    ring["channel_name"] = utf8(stored.channel);
    ring["caller_id"] = utf8(idText(ctx.user->id));
    ring["caller_name"] = utf8(displayName(*ctx.user));
    if (!ctx.user->avatar.isEmpty()) ring["caller_avatar"] = utf8(ctx.user->avatar);
    ring["call_type"] = utf8(type);
    const Json ringFrame = callFrame("incoming_call", stored, ring);
    Json data{{"channel_name", utf8(stored.channel)}};
    data.update(tokenData(ctx.be, stored, ctx.user->id));
    data["call_id"] = stored.id;
    // There is no room to wait for, so the ring goes out before the answer.
    if (!ctx.be.media) {
        ctx.hub.send(peer->id, ringFrame);
        return okResponse(data);
    }

    // The callee hears the ring, and the caller gets the answer, once the room exists.
    auto pending = std::make_shared<PendingAnswer>();
    // The callback may run after this request is finished, so it captures the backend and plain
    // copies, not ctx, peer or stored.
    Backend &be = ctx.be;
    const qint64 callId = stored.id, calleeId = peer->id;
    const QString channel = stored.channel;
    be.media->openRoom(channel, {stored.rtcTokens.value(call.callerId), stored.rtcTokens.value(call.calleeId)},
                       [&be, pending, callId, calleeId, channel, ringFrame, data](bool ok) {
                           if (!ok) {
                               // The callee was never rung, so the record is dropped as if the
                               // call had not been made; using its id afterwards gives 404.
                               be.calls.calls.erase(callId);
                               be.media->closeRoom(channel);
                               pending->send(mediaServerDown());
                               return;
                           }
                           be.hub->send(calleeId, ringFrame);
                           pending->send(okResponse(data));
                       });
    return HttpResponse::later(pending);
}

HttpResponse acceptCall(RequestContext &ctx) {
    CallRecord &call = callOfBody(ctx);
    if (call.calleeId != ctx.user->id) throw ApiError(403, QStringLiteral("不是被呼叫方"));
    // Only a ringing call can be accepted. Cancelled and already accepted calls get their own
    // message; other states, such as rejected or ended, read as not found.
    switch (call.status) {
    case CallRecord::Status::ringing: break;
    case CallRecord::Status::cancelled: throw ApiError(400, QStringLiteral("call cancelled"));
    case CallRecord::Status::accepted: throw ApiError(400, QStringLiteral("通话已被接听"));
    default: throw ApiError(400, QStringLiteral("call not found"));
    }
    call.status = CallRecord::Status::accepted;
    // Start of the conversation: postCallRecord measures the length from here, and endCall takes a
    // value above 0 as proof that the call was answered.
    call.acceptedAtUs = ctx.store.nowUs();
    ctx.hub.send(call.callerId, callFrame("call_accepted", call));
    // Stops the ringing on the callee's other sessions; the one that accepted is left out by its
    // token.
    ctx.hub.sendExceptToken(call.calleeId, ctx.token, callFrame("call_answered_elsewhere", call));
    return okResponse(tokenData(ctx.be, call, ctx.user->id));
}

HttpResponse rejectCall(RequestContext &ctx) {
    CallRecord &call = callOfBody(ctx);
    const QString reason = ctx.str("reason");
    if (call.calleeId != ctx.user->id) throw ApiError(403, QStringLiteral("不是被呼叫方"));
    // Rejecting a call that no longer rings changes nothing and still succeeds, so a repeated
    // request posts no second chat record.
    if (call.status == CallRecord::Status::ringing) {
        call.status = CallRecord::Status::rejected;
        ctx.hub.send(call.callerId, callFrame("call_rejected", call, Json{{"reason", utf8(reason)}}));
        postCallRecord(ctx, call, rejectionText(reason));
        closeRoom(ctx.be, call);
    }
    return okResponse();
}

HttpResponse cancelCall(RequestContext &ctx) {
    bool ok = false;
    const qint64 id = ctx.param(QStringLiteral("id")).toLongLong(&ok);
    // An id that is not a number ends in the same 404 as an unknown one, and so does a callee
    // trying to cancel.
    CallRecord *call = ok ? ctx.be.calls.find(id) : nullptr;
    if (!call || call->callerId != ctx.user->id) throw ApiError(404, QStringLiteral("call not found"));
    // Once the call is accepted, cancelling does nothing; endCall is the way to stop it.
    if (call->status == CallRecord::Status::ringing) {
        call->status = CallRecord::Status::cancelled;
        ctx.hub.send(call->calleeId, callFrame("call_cancelled", *call));
        postCallRecord(ctx, *call, QStringLiteral("已取消"));
        closeRoom(ctx.be, *call);
    }
    return okResponse();
}

// Either party may hang up, while ringing or in conversation. The body's duration is read but not
// used: the recorded length comes from acceptedAtUs.
HttpResponse endCall(RequestContext &ctx) {
    const qint64 id = ctx.integer("call_id");
    const QString reason = ctx.str("reason");
    (void)ctx.integer("duration");
    CallRecord *call = ctx.be.calls.find(id);
    // Ending a call this server does not know (or no longer runs) is accepted.
    if (!call || !call->involves(ctx.user->id)) return okResponse();
    const bool running = call->status == CallRecord::Status::ringing || call->status == CallRecord::Status::accepted;
    if (running) {
        call->status = CallRecord::Status::ended;
        ctx.hub.send(call->otherParty(ctx.user->id), callFrame("call_ended", *call, Json{{"reason", utf8(reason)}}));
        // An answered call passes an empty outcome, which makes postCallRecord write the length.
        postCallRecord(ctx, *call, call->acceptedAtUs > 0 ? QString() : QStringLiteral("未接通"));
        closeRoom(ctx.be, *call);
    }
    return okResponse();
}

HttpResponse renewToken(RequestContext &ctx) {
    const qint64 id = ctx.queryInt(QStringLiteral("call_id"), 0, 1, std::numeric_limits<qint64>::max());
    CallRecord *call = ctx.be.calls.find(id);
    if (!call || !call->involves(ctx.user->id)) throw ApiError(404, QStringLiteral("call not found"));
    const RtcToken renewed = newRtcToken(ctx.be);
    if (!ctx.be.media) {
        keepRtcToken(*call, ctx.user->id, renewed);
        return okResponse(tokenData(ctx.be, *call, ctx.user->id));
    }
    // The new token counts once the media server admits it to the call's room.
    auto pending = std::make_shared<PendingAnswer>();
    Backend &be = ctx.be;
    const qint64 callId = call->id, userId = ctx.user->id;
    // The record keeps the old token until the server agrees, so a failed renewal leaves it as it
    // was.
    be.media->admit(call->channel, renewed.token, [&be, pending, callId, userId, renewed](bool ok) {
        // Looked up again by id, because the record may have been erased while the media server
        // was answering.
        CallRecord *call = be.calls.find(callId);
        if (!ok || !call) {
            pending->send(mediaServerDown());
            return;
        }
        keepRtcToken(*call, userId, renewed);
        pending->send(okResponse(tokenData(be, *call, userId)));
    });
    return HttpResponse::later(pending);
}

} // namespace

// No Auth value is given, so the router's default applies; every handler here but callConfig reads
// ctx.user and needs a signed-in user.
void registerCallEndpoints(Router &r) {
    r.get(QStringLiteral("/call/config"), callConfig);
    r.post(QStringLiteral("/call/create"), createCall);
    r.post(QStringLiteral("/call/accept"), acceptCall);
    r.post(QStringLiteral("/call/reject"), rejectCall);
    r.del(QStringLiteral("/call/{id}"), cancelCall);
    r.post(QStringLiteral("/call/end"), endCall);
    r.get(QStringLiteral("/call/token"), renewToken);
}

} // namespace lirune::testserver
