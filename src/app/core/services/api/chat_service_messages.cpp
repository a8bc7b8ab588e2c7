// The message endpoints of ChatService.
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/chat_service_answers.h"
#include "core/services/api/models/chat_media.h"
#include "core/services/api/models/chat_media_counts.h"
#include "core/services/api/models/search_message.h"

namespace lirune {

using namespace chat_answers;

namespace {

constexpr int kMessagePageSize = 30;
constexpr int kMediaPageSize = 20;

// {"chat_id": chatId, "msg_id": msgId}, the body most message operations start with.
Json messageBody(const QString &chatId, const QString &msgId) {
    Json body = Json::object();
    body["chat_id"] = toStd(chatId);
    body["msg_id"] = toStd(msgId);
    return body;
}

Json chatBody(const QString &chatId) {
    Json body = Json::object();
    body["chat_id"] = toStd(chatId);
    return body;
}

} // namespace

QCoro::Task<ApiResponse<Message>> ChatService::sendMessage(QString chatId, QString clientMsgId, MessageContent content,
                                                           qint64 type, std::optional<ReplyInfo> replyTo) {
    const auto client = _client;
    Json body = chatBody(chatId);
    body["type"] = type;
    body["content"] = content.toJson();
    if (!clientMsgId.isEmpty()) body["client_msg_id"] = toStd(clientMsgId);
    if (replyTo) body["reply_to"] = replyTo->toJson();
    co_return co_await client->post<Message>(QStringLiteral("/message/send"), std::move(body), &Message::fromJson);
}

QCoro::Task<ApiResponse<QList<Message>>> ChatService::getMessages(QString chatId, std::optional<qint64> beforeSeq) {
    const auto client = _client;
    QueryParameters query{{QStringLiteral("chat_id"), chatId}};
    if (beforeSeq) query.append({QStringLiteral("before_seq"), QString::number(*beforeSeq)});
    query.append({QStringLiteral("limit"), QString::number(kMessagePageSize)});
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/message/list"), std::move(query));
    // Code 0 without data is no page, not an empty one: it carries no list,
    // so the message list does not take it for the end of the history.
    if (r.code == 0 && !r.data) co_return ApiResponse<QList<Message>>(0, r.message);
    co_return readList<Message>(r, nullptr);
}

QCoro::Task<ApiResponse<QList<Message>>> ChatService::syncMessages(QString chatId, qint64 lastSeq) {
    const auto client = _client;
    Json body = chatBody(chatId);
    body["last_seq"] = lastSeq;
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/message/sync"), std::move(body));
    // The list comes either bare or as the object's "messages".
    if (!hasData(r) || !r.data->is_object()) co_return readList<Message>(r, nullptr);
    co_return readList<Message>(r, "messages");
}

QCoro::Task<ApiResponse<Json>> ChatService::markAsRead(QString chatId, std::optional<qint64> msgSeq) {
    const ChatReadMarks::ReadReport report(_readMarks, chatId);
    const auto client = _client;
    Json body = chatBody(chatId);
    if (msgSeq) body["msg_seq"] = *msgSeq;
    co_return co_await client->post(QStringLiteral("/message/read"), std::move(body));
}

QCoro::Task<ApiResponse<Json>> ChatService::editMessage(QString chatId, QString msgId, QString newText) {
    const auto client = _client;
    Json body = messageBody(chatId, msgId);
    body["content"] = toStd(newText); // the text itself, not a content object
    co_return co_await client->post(QStringLiteral("/message/edit"), std::move(body));
}

QCoro::Task<ApiResponse<Message>> ChatService::forwardMessage(QString sourceChatId, QString sourceMsgId,
                                                              QString targetChatId) {
    const auto client = _client;
    Json body = Json::object();
    body["source_chat_id"] = toStd(sourceChatId);
    body["source_msg_id"] = toStd(sourceMsgId);
    body["target_chat_id"] = toStd(targetChatId);
    co_return co_await client->post<Message>(QStringLiteral("/message/forward"), std::move(body), &Message::fromJson);
}

QCoro::Task<ApiResponse<Json>> ChatService::revokeMessage(QString chatId, QString msgId) {
    const auto client = _client;
    co_return co_await client->post(QStringLiteral("/message/revoke"), messageBody(chatId, msgId));
}

QCoro::Task<ApiResponse<Message>> ChatService::pinMessage(QString chatId, QString msgId) {
    const auto client = _client;
    co_return co_await client->post<Message>(QStringLiteral("/message/pin"), messageBody(chatId, msgId),
                                             &Message::fromJson);
}

QCoro::Task<ApiResponse<Json>> ChatService::unpinMessage(QString chatId, QString msgId) {
    const auto client = _client;
    co_return co_await client->post(QStringLiteral("/message/unpin"), messageBody(chatId, msgId));
}

QCoro::Task<ApiResponse<Json>> ChatService::unpinAllMessages(QString chatId) {
    const auto client = _client;
    co_return co_await client->post(QStringLiteral("/message/unpin/all"), chatBody(chatId));
}

QCoro::Task<ApiResponse<QList<Message>>> ChatService::getPinnedMessages(QString chatId) {
    const auto client = _client;
    QueryParameters query{{QStringLiteral("chat_id"), chatId}};
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/message/pinned"), std::move(query));
    co_return readList<Message>(r, nullptr);
}

QCoro::Task<ApiResponse<Json>> ChatService::addReaction(QString chatId, QString msgId, QString emoji) {
    const auto client = _client;
    Json body = messageBody(chatId, msgId);
    body["emoji"] = toStd(emoji);
    co_return co_await client->post(QStringLiteral("/message/reaction/add"), std::move(body));
}

QCoro::Task<ApiResponse<Json>> ChatService::removeReaction(QString chatId, QString msgId, QString emoji) {
    const auto client = _client;
    Json body = messageBody(chatId, msgId);
    body["emoji"] = toStd(emoji);
    co_return co_await client->post(QStringLiteral("/message/reaction/remove"), std::move(body));
}

QCoro::Task<ApiResponse<SearchMessageResult>> ChatService::searchMessages(QString chatId, QString keyword) {
    QueryParameters query{{QStringLiteral("keyword"), keyword}};
    const ApiResponse<Json> r = co_await getUnderChat(_client, chatId, QStringLiteral("/search"), std::move(query));
    co_return readObject<SearchMessageResult>(r);
}

QCoro::Task<ApiResponse<ChatMediaResult>> ChatService::getChatMedia(QString chatId, QString kind, qint64 page) {
    const auto client = _client;
    QueryParameters query{{QStringLiteral("chat_id"), chatId},
                          {QStringLiteral("type"), kind},
                          {QStringLiteral("page"), QString::number(page)},
                          {QStringLiteral("limit"), QString::number(kMediaPageSize)}};
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/message/media"), std::move(query));
    co_return readObject<ChatMediaResult>(r);
}

QCoro::Task<ApiResponse<ChatMediaCounts>> ChatService::getChatMediaCounts(QString chatId) {
    const auto client = _client;
    QueryParameters query{{QStringLiteral("chat_id"), chatId}};
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/message/media/count"), std::move(query));
    co_return readObject<ChatMediaCounts>(r);
}

} // namespace lirune
