#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver {
namespace {

// Every call event carries the call's id.
Json callFrame(const char *type, const CallRecord &call, Json data = Json::object()) {
    Json f = frame(type);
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

QString rejectionText(const QString &reason) {
    if (reason == QLatin1String("busy")) return QStringLiteral("对方忙");
    if (reason == QLatin1String("timeout")) return QStringLiteral("未接听");
    return QStringLiteral("对方已拒绝");
}

// The call named by the body's "call_id", which the caller takes part in.
CallRecord &callOfBody(RequestContext &ctx) {
    const qint64 id = ctx.integer("call_id");
    CallRecord *call = ctx.be.calls.find(id);
    if (!call || !call->involves(ctx.user->id)) throw ApiError(404, QStringLiteral("call not found"));
    return *call;
}

HttpResponse callConfig(RequestContext &ctx) { return okResponse(ctx.be.calls.config); }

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
    call.rtcTokens.insert(call.callerId, Store::randomHex(16));
    call.rtcTokens.insert(call.calleeId, Store::randomHex(16));
    CallRecord &stored = ctx.be.calls.calls.emplace(call.id, call).first->second;

    Json ring = Json::object();
    ring["channel_name"] = utf8(stored.channel);
    ring["caller_id"] = utf8(idText(ctx.user->id));
    ring["caller_name"] = utf8(displayName(*ctx.user));
    if (!ctx.user->avatar.isEmpty()) ring["caller_avatar"] = utf8(ctx.user->avatar);
    ring["call_type"] = utf8(type);
    ctx.hub.send(peer->id, callFrame("incoming_call", stored, ring));

    return okResponse(Json{{"channel_name", utf8(stored.channel)},
                           {"token", utf8(stored.rtcTokens.value(ctx.user->id))},
                           {"call_id", stored.id}});
}

HttpResponse acceptCall(RequestContext &ctx) {
    CallRecord &call = callOfBody(ctx);
    if (call.calleeId != ctx.user->id) throw ApiError(403, QStringLiteral("不是被呼叫方"));
    switch (call.status) {
    case CallRecord::Status::ringing: break;
    case CallRecord::Status::cancelled: throw ApiError(400, QStringLiteral("call cancelled"));
    case CallRecord::Status::accepted: throw ApiError(400, QStringLiteral("通话已被接听"));
    default: throw ApiError(400, QStringLiteral("call not found"));
    }
    call.status = CallRecord::Status::accepted;
    call.acceptedAtUs = ctx.store.nowUs();
    ctx.hub.send(call.callerId, callFrame("call_accepted", call));
    ctx.hub.sendExceptToken(call.calleeId, ctx.token, callFrame("call_answered_elsewhere", call));
    return okResponse(Json{{"token", utf8(call.rtcTokens.value(ctx.user->id))}});
}

HttpResponse rejectCall(RequestContext &ctx) {
    CallRecord &call = callOfBody(ctx);
    const QString reason = ctx.str("reason");
    if (call.calleeId != ctx.user->id) throw ApiError(403, QStringLiteral("不是被呼叫方"));
    if (call.status == CallRecord::Status::ringing) {
        call.status = CallRecord::Status::rejected;
        ctx.hub.send(call.callerId, callFrame("call_rejected", call, Json{{"reason", utf8(reason)}}));
        postCallRecord(ctx, call, rejectionText(reason));
    }
    return okResponse();
}

HttpResponse cancelCall(RequestContext &ctx) {
    bool ok = false;
    const qint64 id = ctx.param(QStringLiteral("id")).toLongLong(&ok);
    CallRecord *call = ok ? ctx.be.calls.find(id) : nullptr;
    if (!call || call->callerId != ctx.user->id) throw ApiError(404, QStringLiteral("call not found"));
    if (call->status == CallRecord::Status::ringing) {
        call->status = CallRecord::Status::cancelled;
        ctx.hub.send(call->calleeId, callFrame("call_cancelled", *call));
        postCallRecord(ctx, *call, QStringLiteral("已取消"));
    }
    return okResponse();
}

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
        postCallRecord(ctx, *call, call->acceptedAtUs > 0 ? QString() : QStringLiteral("未接通"));
    }
    return okResponse();
}

HttpResponse renewToken(RequestContext &ctx) {
    const qint64 id = ctx.queryInt(QStringLiteral("call_id"), 0, 1, std::numeric_limits<qint64>::max());
    CallRecord *call = ctx.be.calls.find(id);
    if (!call || !call->involves(ctx.user->id)) throw ApiError(404, QStringLiteral("call not found"));
    const QString token = Store::randomHex(16);
    call->rtcTokens.insert(ctx.user->id, token);
    return okResponse(Json{{"token", utf8(token)}});
}

} // namespace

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
