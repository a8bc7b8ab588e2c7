/*
 * Hooks the single offline queue up to one container's chat and auth services. The constructor
 * installs a sender, an owner lookup and a settled listener, then schedules a drain. During a
 * drain the queue calls deliver for an entry, judges the returned code and, once the entry
 * settles, hands it to storeOutcome, which rewrites the local record. Two file-level counters
 * track whose hooks are installed, so an older delivery cannot remove a newer one's.
 */
#include "core/services/offline_delivery.h"

#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"

namespace lirune {

const Provider<OfflineDelivery> offlineDeliveryProvider{
    "offlineDeliveryProvider", [](AppContainer &c) { return std::make_shared<OfflineDelivery>(c); }};

namespace {

quint64 gInstalled = 0; // which delivery the queue's hooks belong to
quint64 gNextInstallation = 0;

// Both parameters are taken by value so the coroutine frame keeps the service and the entry alive
// across the await.
QCoro::Task<ApiResponse<Json>> deliver(std::shared_ptr<ChatService> service, OfflineMessage entry) {
    // Code 400 is neither -1 nor 5xx, so the queue drops such an entry at its first try.
    if (entry.type != OfflineMessageType::text)
        co_return ApiResponse<Json>(400, QStringLiteral("unsupported queued message"));
    MessageContent content;
    content.text = entry.content.value_or(QString());
    std::optional<ReplyInfo> replyTo;
    if (entry.replyTo) replyTo = ReplyInfo{entry.replyTo->msgId, QString(), entry.replyTo->senderName, entry.replyTo->content};
    const ApiResponse<Message> answer = co_await service->sendMessage(entry.chatId, entry.id, std::move(content),
                                                                      MessageTypeCode::text, std::move(replyTo));
    if (answer.code == 0 && answer.data)
        co_return ApiResponse<Json>(0, answer.message, OfflineDelivery::sentIdentity(*answer.data));
    // Code 0 without the message is no delivery the list could show: try again later.
    ApiResponse<Json> failed(answer.code == 0 ? -1 : answer.code, answer.message);
    // The queue reads -1 with status 0 as unanswered and charges no try; an empty success that
    // came with status 200 becomes -1 with 200 and does cost one.
    failed.httpStatus = answer.httpStatus; // none: no answer came
    co_return failed;
}

// The stored record of a settled entry: under the server's id once sent (the
// server's own copy, stored from its echo, wins), failed once dropped.
QCoro::Task<void> storeOutcome(OfflineMessage entry, OfflineOutcome outcome, Json data) {
    QString serverId;
    qint64 seq = 0;
    std::optional<Timestamp> createdAt;
    if (outcome == OfflineOutcome::sent) {
        try {
            const JsonReader r(data);
            serverId = r.text("msg_id");
            seq = r.integer("seq");
            createdAt = r.time("created_at");
        } catch (const std::exception &) {
            co_return;
        }
        // An empty serverId means failed to the transaction below, so a sent entry without a
        // usable identity must stop here or its record would be marked failed.
        if (serverId.isEmpty() || !createdAt) co_return;
    }
    auto future = localDatabase().writeTxn(
        [](WriteTxn &t, const QString &localId, const QString &serverId, qint64 seq,
           const std::optional<Timestamp> &createdAt) {
            const auto byId = [](const QString &id) {
                return Query<MessageModel>().filter(MessageModelQueryFilter::idEqualTo(id));
            };
            const QList<MessageModel> local = t.messageModels().findAll(byId(localId));
            if (local.isEmpty()) return; // deleted on this device, or never stored
            MessageModel record = local.first();
            if (serverId.isEmpty()) {
                record.status = MsgStatus::failed;
                t.messageModels().put(record);
                return;
            }
            // The record moves to a new id, so the local row goes first; if the server's copy is
            // already stored, that one remains alone.
            t.messageModels().deleteWhere(byId(localId));
            if (t.messageModels().count(byId(serverId)) > 0) return;
            record.id = serverId;
            record.clientMsgId = localId;
            record.status = MsgStatus::sent;
            record.seq = seq;
            record.createdAt = *createdAt;
            t.messageModels().put(record);
        },
        entry.id, serverId, seq, createdAt);
    const DbResult<void> r = co_await future;
    if (!r.ok()) LOG_LINE("OfflineQueue", QStringLiteral("Store update failed: ") + r.error());
}

} // namespace

// storeOutcome reads these same keys back, so both must change together.
Json OfflineDelivery::sentIdentity(const Message &message) {
    Json out = Json::object();
    out["msg_id"] = toStd(message.msgId);
    out["seq"] = message.seq;
    out["created_at"] = toStd(message.createdAt.toIsoUtc());
    return out;
}

OfflineDelivery::OfflineDelivery(AppContainer &container) : _container(container) {
    OfflineMessageQueue &queue = OfflineMessageQueue::instance();
    _installation = ++gNextInstallation;
    gInstalled = _installation;
    AppContainer *c = &_container;
    // The chat service is looked up at each send; the raw container pointer means these hooks must
    // be cleared before the container goes.
    queue.setSender([c](const OfflineMessage &entry) { return deliver(c->read(chatServiceProvider), entry); });
    queue.setOwnerSource([c]() -> QString {
        const auto auth = c->peek(authServiceProvider);
        if (!auth || auth->state().status != AuthStatus::authenticated || !auth->state().user) return QString();
        return auth->state().user->uuid;
    });
    // The lambda captures nothing and discards the task's handle; a QCoro task runs on regardless,
    // so a store update may finish after dispose.
    _settled = queue.onSettled([](OfflineMessage entry, OfflineOutcome outcome, Json data) {
        storeOutcome(std::move(entry), outcome, std::move(data));
    });
    // Entries left from before now have a sender; after the current task, since
    // the chat service may still be under construction here.
    scheduler().post([] { OfflineMessageQueue::instance().processQueue(); });
}

OfflineDelivery::~OfflineDelivery() { dispose(); }

void OfflineDelivery::dispose() {
    if (_disposed) return;
    _disposed = true;
    _settled.reset();
    // With a second delivery built before the first is disposed, gInstalled is 2 and the first
    // holds 1, so its dispose leaves the newer hooks in place.
    if (gInstalled == _installation) {
        OfflineMessageQueue::instance().setSender({});
        OfflineMessageQueue::instance().setOwnerSource({});
        gInstalled = 0;
    }
}

} // namespace lirune
