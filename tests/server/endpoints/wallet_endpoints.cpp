#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"
#include "server/wallet_ledger.h"

#include <cmath>

// The wallet endpoints under /wallet. Money is kept in cents; payments check
// the pay password (five wrong ones in a row lock the wallet), the balance
// and the caller's rights, and answer the refusals a client shows as they are.
namespace lirune::testserver {
namespace {

constexpr qint64 kUsPerHour = 3600LL * 1000000;
constexpr qint64 kMaxCents = 100000000000LL; // one billion yuan

Json yuan(qint64 cents) { return Json(double(cents) / 100.0); }

Json textOrNull(const QString &s) { return s.isEmpty() ? Json(nullptr) : Json(utf8(s)); }

WalletLedger &ledger(RequestContext &ctx) { return ctx.be.wallet; }

WalletAccount &myAccount(RequestContext &ctx) { return ctx.be.wallet.account(ctx.user->id, ctx.store.nowUs()); }

// A positive amount with at most two decimals, in cents.
qint64 amountCents(RequestContext &ctx, const char *key) {
    const Json &body = ctx.body();
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number()) badRequest(QString::fromLatin1(key));
    const double value = it->get<double>();
    const double scaled = value * 100.0;
    const double whole = std::round(scaled);
    if (!std::isfinite(value) || whole <= 0 || whole > double(kMaxCents) || std::fabs(scaled - whole) > 1e-6)
        throw ApiError(400, QStringLiteral("金额无效"));
    return qint64(whole);
}

bool sixDigits(const QString &s) {
    if (s.size() != 6) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A payment's pay password: the wallet must not be locked, a password must
// be set, and it must match; a wrong one counts towards the lock.
void checkPayPassword(WalletAccount &a, const QString &password) {
    if (a.locked) throw ApiError(403, QStringLiteral("钱包已锁定"));
    if (a.payPassword.isEmpty()) throw ApiError(400, QStringLiteral("请先设置支付密码"));
    if (password != a.payPassword) {
        if (++a.failedAttempts >= WalletLedger::kMaxPasswordAttempts) a.locked = true;
        throw ApiError(400, QStringLiteral("支付密码错误"));
    }
    a.failedAttempts = 0;
}

void checkBalance(const WalletAccount &a, qint64 cents) {
    if (a.balanceCents < cents) throw ApiError(400, QStringLiteral("余额不足"));
}

// Time runs out: an open red packet expires and its rest goes back to the sender.
void settleRedPacket(RequestContext &ctx, RedPacket &p) {
    if (p.expired || p.shares.empty() || ctx.store.nowUs() < p.expiresAtUs) return;
    p.expired = true;
    const qint64 rest = p.remainingCents();
    p.shares.clear();
    ledger(ctx).book(ledger(ctx).account(p.senderId, ctx.store.nowUs()), QStringLiteral("refund"), rest, true,
                     ctx.store.nowUs(), QStringLiteral("红包过期退还"), p.id);
}

void settleTransfer(RequestContext &ctx, Transfer &t) {
    if (t.status != QLatin1String("pending") || ctx.store.nowUs() < t.expiresAtUs) return;
    t.status = QStringLiteral("expired");
    ledger(ctx).book(ledger(ctx).account(t.senderId, ctx.store.nowUs()), QStringLiteral("refund"), t.cents, true,
                     ctx.store.nowUs(), QStringLiteral("转账过期退还"), t.id);
}

QString redPacketStatus(const RedPacket &p) {
    if (p.expired) return QStringLiteral("expired");
    if (p.shares.empty()) return QStringLiteral("finished");
    return QStringLiteral("active");
}

// The red packet as `viewerId` sees it (`0`: as the chat message carries it).
Json redPacketJson(RequestContext &ctx, const RedPacket &p, qint64 viewerId) {
    const User *sender = ctx.store.user(p.senderId);
    const RedPacketClaim *mine = viewerId ? p.claimOf(viewerId) : nullptr;
    Json j = Json::object();
    j["id"] = utf8(p.id);
    j["sender_id"] = utf8(sender ? sender->uuid : QString());
    j["sender_name"] = utf8(sender ? sender->nickname : QString());
    j["sender_avatar"] = textOrNull(sender ? sender->avatar : QString());
    j["chat_id"] = utf8(p.chatUuid);
    j["type"] = utf8(p.type);
    j["total_amount"] = yuan(p.totalCents);
    j["total_count"] = p.count;
    j["remaining_amount"] = yuan(p.remainingCents());
    j["remaining_count"] = qint64(p.shares.size());
    j["message"] = utf8(p.message);
    j["status"] = utf8(redPacketStatus(p));
    j["is_claimed"] = mine != nullptr;
    j["claimed_amount"] = mine ? yuan(mine->cents) : Json(nullptr);
    j["expired_at"] = utf8(Store::iso(p.expiresAtUs));
    j["created_at"] = utf8(Store::iso(p.createdAtUs));
    return j;
}

Json transferJson(RequestContext &ctx, const Transfer &t) {
    const User *sender = ctx.store.user(t.senderId);
    const User *receiver = ctx.store.user(t.receiverId);
    Json j = Json::object();
    j["id"] = utf8(t.id);
    j["sender_id"] = utf8(sender ? sender->uuid : QString());
    j["sender_name"] = utf8(sender ? sender->nickname : QString());
    j["sender_avatar"] = textOrNull(sender ? sender->avatar : QString());
    j["receiver_id"] = utf8(receiver ? receiver->uuid : QString());
    j["receiver_name"] = utf8(receiver ? receiver->nickname : QString());
    j["receiver_avatar"] = textOrNull(receiver ? receiver->avatar : QString());
    j["amount"] = yuan(t.cents);
    j["remark"] = t.remark ? Json(utf8(*t.remark)) : Json(nullptr);
    j["status"] = utf8(t.status);
    j["expired_at"] = utf8(Store::iso(t.expiresAtUs));
    j["created_at"] = utf8(Store::iso(t.createdAtUs));
    return j;
}

// A wallet item as a chat message (its content text is the item's JSON);
// `clientMsgId` is the id the sender's client gives its own copy.
void postWalletMessage(RequestContext &ctx, Chat &chat, int type, const Json &item, const QString &clientMsgId) {
    Json content = Json::object();
    content["text"] = item.dump();
    ops::postMessage(ctx.be, chat, *ctx.user, type, content, clientMsgId);
}

// A system notice about a wallet item; clients refresh their wallet cards on it.
void postWalletNotice(RequestContext &ctx, Chat &chat, Json notice) {
    Json content = Json::object();
    content["text"] = notice.dump();
    ops::postMessage(ctx.be, chat, *ctx.user, 99, content);
}

Chat &privateChat(RequestContext &ctx, qint64 a, qint64 b) {
    if (Chat *c = ctx.store.privateChatBetween(a, b)) return *c;
    Chat &c = ctx.store.addChat(1, a, QString());
    ctx.store.addMember(c, a, 1);
    ctx.store.addMember(c, b, 1);
    ops::announceChat(ctx.be, c, 0);
    return c;
}

Json entryJson(const WalletEntry &e) {
    Json j = Json::object();
    j["id"] = e.id;
    j["type"] = utf8(e.type);
    j["amount"] = yuan(e.cents);
    j["balance_after"] = yuan(e.balanceAfterCents);
    j["remark"] = textOrNull(e.remark);
    if (!e.relatedId.isEmpty()) j["related_id"] = utf8(e.relatedId);
    j["created_at"] = utf8(Store::iso(e.createdAtUs));
    return j;
}

const Json *methodById(const Json &methods, qint64 id) {
    for (const Json &m : methods)
        if (m.is_object() && m.contains("id") && m["id"].is_number_integer() && m["id"].get<qint64>() == id) return &m;
    return nullptr;
}

qint64 methodCents(const Json &m, const char *key, qint64 def) {
    return m.contains(key) && m[key].is_number() ? qint64(std::llround(m[key].get<double>() * 100)) : def;
}

// ---- Account

HttpResponse getWallet(RequestContext &ctx) {
    const WalletAccount &a = myAccount(ctx);
    Json j = Json::object();
    j["id"] = a.id;
    j["balance"] = yuan(a.balanceCents);
    j["frozen_balance"] = yuan(a.frozenCents);
    j["has_pay_password"] = !a.payPassword.isEmpty();
    j["is_locked"] = a.locked;
    j["created_at"] = utf8(Store::iso(a.createdAtUs));
    return okResponse(j);
}

HttpResponse settings(RequestContext &ctx) {
    Json j = Json::object();
    j["wallet_notice"] = "";
    j["recharge_notice"] = "";
    j["wallet_currency"] = "CNY";
    j["wallet_currency_name"] = "元";
    j["withdraw_notice"] = "";
    j["red_packet_expire_hours"] = utf8(QString::number(ledger(ctx).redPacketExpireHours));
    j["transfer_expire_hours"] = utf8(QString::number(ledger(ctx).transferExpireHours));
    j["recharge_review"] = "0";
    return okResponse(j);
}

HttpResponse transactions(RequestContext &ctx) {
    const qint64 page = ctx.queryInt(QStringLiteral("page"), 1, 1, 100000);
    const qint64 size = ctx.queryInt(QStringLiteral("page_size"), 20, 1, 100);
    const auto entries = ledger(ctx).entriesOf(ctx.user->id);
    Json list = Json::array();
    for (qint64 i = (page - 1) * size; i < qint64(entries.size()) && i < page * size; ++i)
        list.push_back(entryJson(*entries[size_t(i)]));
    Json data = Json::object();
    data["list"] = list;
    data["total"] = qint64(entries.size());
    return okResponse(data);
}

// ---- Recharge

HttpResponse recharge(RequestContext &ctx) {
    const qint64 cents = amountCents(ctx, "amount");
    if (!ledger(ctx).rechargeMethods.empty())
        throw ApiError(403, QStringLiteral("请通过充值渠道提交充值申请"));
    WalletAccount &a = myAccount(ctx);
    ledger(ctx).book(a, QStringLiteral("recharge"), cents, true, ctx.store.nowUs());
    Json j = Json::object();
    j["amount"] = yuan(cents);
    j["balance"] = yuan(a.balanceCents);
    return okResponse(j, QStringLiteral("充值成功"));
}

HttpResponse rechargeMethods(RequestContext &ctx) { return okResponse(ledger(ctx).rechargeMethods); }

HttpResponse rechargeOrder(RequestContext &ctx) {
    const qint64 methodId = ctx.integer("method_id");
    const qint64 cents = amountCents(ctx, "amount");
    const auto proof = ctx.optStr("proof_image");
    const auto remark = ctx.optStr("remark");
    const Json *method = methodById(ledger(ctx).rechargeMethods, methodId);
    if (!method) throw ApiError(404, QStringLiteral("充值方式不存在"));
    if (cents < methodCents(*method, "min_amount", 0) || cents > methodCents(*method, "max_amount", 5000000))
        throw ApiError(400, QStringLiteral("金额超出范围"));
    RechargeOrder o;
    o.userId = ctx.user->id;
    o.methodId = methodId;
    o.methodName = method->contains("name") && (*method)["name"].is_string() ? qstr((*method)["name"].get<std::string>()) : QString();
    o.cents = cents;
    o.proofImage = proof.value_or(QString());
    o.remark = remark.value_or(QString());
    o.createdAtUs = ctx.store.nowUs();
    const RechargeOrder &made = ledger(ctx).addRechargeOrder(o);
    Json j = Json::object();
    j["id"] = made.id;
    j["status"] = "pending";
    return okResponse(j, QStringLiteral("充值申请已提交"));
}

HttpResponse rechargeOrders(RequestContext &ctx) {
    Json list = Json::array();
    const auto &orders = ledger(ctx).rechargeOrders();
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
        if (it->userId != ctx.user->id) continue;
        Json j = Json::object();
        j["id"] = it->id;
        j["status"] = utf8(it->status);
        j["amount"] = yuan(it->cents);
        j["method_name"] = utf8(it->methodName);
        j["remark"] = textOrNull(it->remark);
        j["created_at"] = utf8(Store::iso(it->createdAtUs));
        list.push_back(j);
    }
    return okResponse(list);
}

// ---- Withdraw

HttpResponse withdrawMethods(RequestContext &ctx) { return okResponse(ledger(ctx).withdrawMethods); }

HttpResponse withdraw(RequestContext &ctx) {
    const qint64 methodId = ctx.integer("method_id");
    const qint64 cents = amountCents(ctx, "amount");
    (void)ctx.str("form_data");
    const QString password = ctx.str("pay_password");
    const Json *method = methodById(ledger(ctx).withdrawMethods, methodId);
    if (!method || (method->contains("status") && (*method)["status"] != 1))
        throw ApiError(404, QStringLiteral("提现方式不可用"));
    if (cents < methodCents(*method, "min_amount", 0) || cents > methodCents(*method, "max_amount", 5000000))
        throw ApiError(400, QStringLiteral("金额超出范围"));
    const double feePercent = method->contains("fee") && (*method)["fee"].is_number() ? (*method)["fee"].get<double>() : 0.0;
    const qint64 fee = qint64(std::ceil(double(cents) * feePercent / 100.0 - 1e-9));
    WalletAccount &a = myAccount(ctx);
    checkPayPassword(a, password);
    checkBalance(a, cents + fee);
    ledger(ctx).book(a, QStringLiteral("withdraw"), cents + fee, false, ctx.store.nowUs());
    Json j = Json::object();
    j["amount"] = yuan(cents);
    j["fee"] = yuan(fee);
    j["status"] = "pending";
    return okResponse(j, QStringLiteral("提现申请已提交"));
}

// ---- Pay password

HttpResponse setPayPassword(RequestContext &ctx) {
    const QString password = ctx.str("password");
    const auto old = ctx.optStr("old_password");
    if (!sixDigits(password)) throw ApiError(400, QStringLiteral("支付密码必须是6位数字"));
    WalletAccount &a = myAccount(ctx);
    if (!a.payPassword.isEmpty() && old != a.payPassword) throw ApiError(400, QStringLiteral("原支付密码错误"));
    a.payPassword = password;
    a.failedAttempts = 0;
    return okResponse(nullptr, QStringLiteral("设置成功"));
}

HttpResponse verifyPassword(RequestContext &ctx) {
    const QString password = ctx.str("password");
    WalletAccount &a = myAccount(ctx);
    bool valid = false;
    if (!a.locked && !a.payPassword.isEmpty()) {
        valid = password == a.payPassword;
        if (valid) a.failedAttempts = 0;
        else if (++a.failedAttempts >= WalletLedger::kMaxPasswordAttempts) a.locked = true;
    }
    Json j = Json::object();
    j["valid"] = valid;
    return okResponse(j);
}

// ---- Red packets

HttpResponse sendRedPacket(RequestContext &ctx) {
    Chat &chat = ctx.memberChat(ctx.str("chat_id"));
    const QString type = ctx.str("type");
    const qint64 cents = amountCents(ctx, "total_amount");
    const qint64 count = ctx.integer("total_count");
    const QString message = ctx.str("message");
    const QString password = ctx.str("pay_password");
    if (type != QLatin1String("normal") && type != QLatin1String("lucky")) badRequest(QStringLiteral("type"));
    if (count < 1 || count > 100 || (chat.type == 1 && count != 1)) throw ApiError(400, QStringLiteral("红包个数无效"));
    if (cents < count) throw ApiError(400, QStringLiteral("单个红包金额不能少于0.01元"));
    if (chat.type == 3) throw ApiError(403, QStringLiteral("频道中不能发红包"));
    WalletAccount &a = myAccount(ctx);
    checkPayPassword(a, password);
    checkBalance(a, cents);
    RedPacket p;
    p.id = WalletLedger::newItemId();
    p.senderId = ctx.user->id;
    p.chatUuid = chat.uuid;
    p.type = type;
    p.totalCents = cents;
    p.count = count;
    p.message = message;
    p.shares = WalletLedger::split(cents, count, type == QLatin1String("lucky"));
    p.createdAtUs = ctx.store.nowUs();
    p.expiresAtUs = p.createdAtUs + ledger(ctx).redPacketExpireHours * kUsPerHour;
    RedPacket &made = ledger(ctx).addRedPacket(p);
    ledger(ctx).book(a, QStringLiteral("red_packet_send"), cents, false, ctx.store.nowUs(), message, made.id);
    postWalletMessage(ctx, chat, 12, redPacketJson(ctx, made, 0), QStringLiteral("rp:") + made.id);
    return okResponse(redPacketJson(ctx, made, ctx.user->id));
}

RedPacket &redPacketParam(RequestContext &ctx) {
    RedPacket *p = ledger(ctx).redPacket(ctx.param(QStringLiteral("id")));
    if (!p) throw ApiError(404, QStringLiteral("红包不存在"));
    if (!ctx.store.chat(p->chatUuid) || !ctx.store.chat(p->chatUuid)->member(ctx.user->id))
        throw ApiError(403, QStringLiteral("无权查看该红包"));
    settleRedPacket(ctx, *p);
    return *p;
}

HttpResponse getRedPacket(RequestContext &ctx) { return okResponse(redPacketJson(ctx, redPacketParam(ctx), ctx.user->id)); }

HttpResponse claimRedPacket(RequestContext &ctx) {
    RedPacket &p = redPacketParam(ctx);
    Chat &chat = *ctx.store.chat(p.chatUuid);
    if (chat.type == 1 && p.senderId == ctx.user->id) throw ApiError(403, QStringLiteral("不能领取自己发出的红包"));
    if (p.claimOf(ctx.user->id)) throw ApiError(400, QStringLiteral("您已领取过该红包"));
    if (p.expired) throw ApiError(400, QStringLiteral("红包已过期"));
    if (p.shares.empty()) throw ApiError(400, QStringLiteral("红包已被领完"));
    const qint64 share = p.shares.back();
    p.shares.pop_back();
    p.claims.push_back({ctx.user->id, share, ctx.store.nowUs()});
    ledger(ctx).book(myAccount(ctx), QStringLiteral("red_packet_receive"), share, true, ctx.store.nowUs(), p.message,
                     p.id, p.senderId);
    Json notice = Json::object();
    notice["type"] = "red_packet_claimed";
    notice["red_packet_id"] = utf8(p.id);
    notice["claimer_name"] = utf8(ctx.user->nickname);
    postWalletNotice(ctx, chat, notice);
    Json j = Json::object();
    j["red_packet_id"] = utf8(p.id);
    j["amount"] = yuan(share);
    return okResponse(j, QStringLiteral("领取成功"));
}

// ---- Transfers

HttpResponse sendTransfer(RequestContext &ctx) {
    const QString receiverId = ctx.str("receiver_id");
    const qint64 cents = amountCents(ctx, "amount");
    const auto remark = ctx.optStr("remark");
    const QString password = ctx.str("pay_password");
    User *receiver = ctx.store.userByAnyId(receiverId);
    if (!receiver) throw ApiError(404, QStringLiteral("收款用户不存在"));
    if (receiver->id == ctx.user->id) throw ApiError(400, QStringLiteral("不能转账给自己"));
    WalletAccount &a = myAccount(ctx);
    checkPayPassword(a, password);
    checkBalance(a, cents);
    Transfer t;
    t.id = WalletLedger::newItemId();
    t.senderId = ctx.user->id;
    t.receiverId = receiver->id;
    t.cents = cents;
    t.remark = remark;
    t.createdAtUs = ctx.store.nowUs();
    t.expiresAtUs = t.createdAtUs + ledger(ctx).transferExpireHours * kUsPerHour;
    Transfer &made = ledger(ctx).addTransfer(t);
    ledger(ctx).book(a, QStringLiteral("transfer_out"), cents, false, ctx.store.nowUs(), remark.value_or(QString()),
                     made.id, receiver->id);
    postWalletMessage(ctx, privateChat(ctx, ctx.user->id, receiver->id), 13, transferJson(ctx, made),
                      QStringLiteral("tf:") + made.id);
    return okResponse(transferJson(ctx, made));
}

Transfer &transferParam(RequestContext &ctx) {
    Transfer *t = ledger(ctx).transfer(ctx.param(QStringLiteral("id")));
    if (!t || (t->senderId != ctx.user->id && t->receiverId != ctx.user->id))
        throw ApiError(404, QStringLiteral("转账不存在"));
    settleTransfer(ctx, *t);
    return *t;
}

// The receiver's answer to a pending transfer.
Transfer &actionableTransfer(RequestContext &ctx) {
    Transfer &t = transferParam(ctx);
    if (t.receiverId != ctx.user->id) throw ApiError(403, QStringLiteral("无权操作该转账"));
    if (t.status == QLatin1String("accepted")) throw ApiError(400, QStringLiteral("该转账已收款"));
    if (t.status == QLatin1String("rejected")) throw ApiError(400, QStringLiteral("该转账已退还"));
    if (t.status == QLatin1String("expired")) throw ApiError(400, QStringLiteral("该转账已过期"));
    return t;
}

void noticeTransfer(RequestContext &ctx, const Transfer &t, const char *type) {
    Json notice = Json::object();
    notice["type"] = type;
    notice["transfer_id"] = utf8(t.id);
    notice["receiver_name"] = utf8(ctx.user->nickname);
    postWalletNotice(ctx, privateChat(ctx, t.senderId, t.receiverId), notice);
}

HttpResponse getTransfer(RequestContext &ctx) { return okResponse(transferJson(ctx, transferParam(ctx))); }

HttpResponse acceptTransfer(RequestContext &ctx) {
    Transfer &t = actionableTransfer(ctx);
    t.status = QStringLiteral("accepted");
    ledger(ctx).book(myAccount(ctx), QStringLiteral("transfer_in"), t.cents, true, ctx.store.nowUs(),
                     t.remark.value_or(QString()), t.id, t.senderId);
    noticeTransfer(ctx, t, "transfer_accepted");
    return okResponse(nullptr, QStringLiteral("收款成功"));
}

HttpResponse rejectTransfer(RequestContext &ctx) {
    Transfer &t = actionableTransfer(ctx);
    t.status = QStringLiteral("rejected");
    ledger(ctx).book(ledger(ctx).account(t.senderId, ctx.store.nowUs()), QStringLiteral("refund"), t.cents, true,
                     ctx.store.nowUs(), QStringLiteral("转账已退还"), t.id, t.receiverId);
    noticeTransfer(ctx, t, "transfer_rejected");
    return okResponse(nullptr, QStringLiteral("已退还"));
}

} // namespace

void registerWalletEndpoints(Router &r) {
    r.get(QStringLiteral("/wallet"), getWallet);
    r.get(QStringLiteral("/wallet/settings"), settings);
    r.get(QStringLiteral("/wallet/transactions"), transactions);
    r.post(QStringLiteral("/wallet/recharge"), recharge);
    r.get(QStringLiteral("/wallet/recharge-methods"), rechargeMethods);
    r.post(QStringLiteral("/wallet/recharge-order"), rechargeOrder);
    r.get(QStringLiteral("/wallet/recharge-orders"), rechargeOrders);
    r.get(QStringLiteral("/wallet/withdraw/methods"), withdrawMethods);
    r.post(QStringLiteral("/wallet/withdraw"), withdraw);
    r.post(QStringLiteral("/wallet/pay-password"), setPayPassword);
    r.post(QStringLiteral("/wallet/verify-password"), verifyPassword);
    r.post(QStringLiteral("/wallet/red-packet/send"), sendRedPacket);
    r.get(QStringLiteral("/wallet/red-packet/{id}"), getRedPacket);
    r.post(QStringLiteral("/wallet/red-packet/{id}/claim"), claimRedPacket);
    r.post(QStringLiteral("/wallet/transfer/send"), sendTransfer);
    r.get(QStringLiteral("/wallet/transfer/{id}"), getTransfer);
    r.post(QStringLiteral("/wallet/transfer/{id}/accept"), acceptTransfer);
    r.post(QStringLiteral("/wallet/transfer/{id}/reject"), rejectTransfer);
}

} // namespace lirune::testserver
