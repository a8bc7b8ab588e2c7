/*
 * Turns chat operations into REST calls and their answers into envelopes. An id is first encoded
 * into a path, and a refused id ends the call there; options then become a JSON body or a query.
 * Typed calls hand the client a fromJson function, while list and toggle calls await raw Json and
 * decode it here, so their decoding errors surface in the caller's co_await. The service keeps no
 * chat data between calls.
 */
#include "core/services/api/chat_service.h"

#include "core/i18n/current_texts.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service_answers.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_member.h"
#include "core/services/api/models/join_request.h"
#include "core/services/api/models/user_chat.h"
#include "core/services/offline_delivery.h"

namespace lirune {

using namespace chat_answers;

QString ChatService::invalidIdMessage() { return i18n::currentTexts().get(u"api_invalid_request"); }

const Provider<ChatService> chatServiceProvider{"chatServiceProvider", [](AppContainer &c) {
                                                    auto service = std::make_shared<ChatService>(c.read(apiClientProvider));
                                                    c.read(offlineDeliveryProvider); // queued texts go out through it
                                                    return service;
                                                }};

namespace {

// An empty input gives an empty JSON array, not null.
Json toJsonList(const QStringList &texts) {
    Json list = Json::array();
    for (const QString &t : texts) list.push_back(toStd(t));
    return list;
}

} // namespace

ChatService::ChatService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

// Every operation holds its own reference to the client (a copy of _client
// in its frame), so that a call in flight ends normally even when the service
// goes away meanwhile; nothing touches the service after a suspension.

QCoro::Task<ApiResponse<Chat>> ChatService::createChat(ChatType type, CreateChatOptions options) {
    const auto client = _client;
    Json body = Json::object();
    body["type"] = chatTypeCode(type);
    // An unset option leaves its key out, whereas a set but empty value is sent: memberIds holding
    // an empty list goes out as [].
    if (options.name) body["name"] = toStd(*options.name);
    if (options.description) body["description"] = toStd(*options.description);
    if (options.memberIds) body["member_ids"] = toJsonList(*options.memberIds);
    body["is_public"] = options.isPublic;
    if (options.avatar) body["avatar"] = toStd(*options.avatar);
    co_return co_await client->post<Chat>(QStringLiteral("/chat/create"), std::move(body), &Chat::fromJson);
}

QCoro::Task<ApiResponse<QList<UserChat>>> ChatService::getChatList(qint64 pageSize) {
    const auto client = _client;
    // The page is fixed at 1, so a caller reaches further chats only by asking for a larger
    // pageSize.
    QueryParameters query{{QStringLiteral("page"), QStringLiteral("1")},
                          {QStringLiteral("page_size"), QString::number(pageSize)}};
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/chat/list"), std::move(query));
    co_return readList<UserChat>(r, "list");
}

QCoro::Task<ApiResponse<Chat>> ChatService::getChat(QString chatId) {
    const auto client = _client;
    // With the default empty suffix, id "42" gives "/chat/42".
    const auto path = chatPath(chatId);
    if (!path) co_return refused<Chat>();
    co_return co_await client->get<Chat>(*path, {}, &Chat::fromJson);
}

QCoro::Task<ApiResponse<Chat>> ChatService::updateChat(QString chatId, ChatUpdate update) {
    const auto client = _client;
    const auto path = chatPath(chatId);
    if (!path) co_return refused<Chat>();
    Json body = Json::object();
    // These keys go out whatever they hold, so a ChatUpdate field the caller left alone is sent as
    // its default, for instance an empty name or can_add_members false. Fill in the chat's current
    // settings before changing one of them.
    body["name"] = toStd(update.name);
    body["description"] = toStd(update.description);
    if (update.avatar) body["avatar"] = toStd(*update.avatar);
    if (update.username) body["username"] = toStd(*update.username);
    body["is_public"] = update.isPublic;
    body["join_approval"] = update.joinApproval;
    body["can_send_message"] = update.canSendMessage;
    body["can_send_media"] = update.canSendMedia;
    body["can_send_links"] = update.canSendLinks;
    body["can_add_members"] = update.canAddMembers;
    body["can_pin_messages"] = update.canPinMessages;
    co_return co_await client->put<Chat>(*path, std::move(body), &Chat::fromJson);
}

QCoro::Task<ApiResponse<QList<ChatMember>>> ChatService::getMembers(QString chatId) {
    // The helper takes the client by value, so its own frame holds the reference during the
    // request and no local copy is needed here.
    const ApiResponse<Json> r = co_await getUnderChat(_client, chatId, QStringLiteral("/members"));
    // The null key means data itself is the array, unlike getChatList, where it sits under "list".
    co_return readList<ChatMember>(r, nullptr);
}

QCoro::Task<ApiResponse<MuteStatus>> ChatService::getMuteStatus(QString chatId, QString userId) {
    const auto client = _client;
    const auto path = chatPath(chatId, QStringLiteral("/mute-status"));
    if (!path) co_return refused<MuteStatus>();
    // The user id travels in the query, so the path segment check does not apply to it; only a bad
    // chatId is refused here.
    QueryParameters query{{QStringLiteral("user_id"), userId}};
    co_return co_await client->get<MuteStatus>(*path, std::move(query), &MuteStatus::fromJson);
}

QCoro::Task<ApiResponse<Json>> ChatService::joinChat(QString chatId) {
    // No coroutine of its own: the helper's task is returned as it is. This works because the
    // helper takes its parameters by value and keeps them in its frame; reference parameters would
    // dangle once this function has returned.
    return postUnderChat(_client, chatId, QStringLiteral("/join"));
}

QCoro::Task<ApiResponse<Json>> ChatService::leaveChat(QString chatId) {
    return postUnderChat(_client, chatId, QStringLiteral("/leave"));
}

QCoro::Task<ApiResponse<Json>> ChatService::hideChat(QString chatId) {
    return postUnderChat(_client, chatId, QStringLiteral("/hide"));
}

QCoro::Task<ApiResponse<qint64>> ChatService::toggleUnread(QString chatId) {
    const ApiResponse<Json> r = co_await postUnderChat(_client, chatId, QStringLiteral("/toggle-unread"));
    // The reader runs only for code 0 with data. A failed toggle therefore has no value, and the
    // caller must not take it for a count of 0.
    co_return readValue<qint64>(r, [](const JsonReader &d) { return d.integer("unread_count", 0); });
}

QCoro::Task<ApiResponse<bool>> ChatService::toggleMuteChat(QString chatId) {
    const ApiResponse<Json> r = co_await postUnderChat(_client, chatId, QStringLiteral("/mute-chat"));
    co_return readValue<bool>(r, [](const JsonReader &d) { return d.boolean("is_muted", false); });
}

QCoro::Task<ApiResponse<bool>> ChatService::togglePin(QString chatId) {
    const ApiResponse<Json> r = co_await postUnderChat(_client, chatId, QStringLiteral("/pin"));
    co_return readValue<bool>(r, [](const JsonReader &d) { return d.boolean("is_pinned", false); });
}

QCoro::Task<ApiResponse<QList<JoinRequest>>> ChatService::getJoinRequests(QString chatId) {
    const ApiResponse<Json> r = co_await getUnderChat(_client, chatId, QStringLiteral("/join-requests"));
    // Unlike the other lists: a failure carries no data, success a fixed message.
    if (!hasData(r)) co_return ApiResponse<QList<JoinRequest>>(r.code, r.message);
    auto list = readList<JoinRequest>(r, "list");
    co_return ApiResponse<QList<JoinRequest>>(0, QStringLiteral("success"), std::move(list.data));
}

QCoro::Task<ApiResponse<Json>> ChatService::reviewJoinRequest(QString chatId, QString requestId, bool approve) {
    // postUnderChat encodes only chatId and appends the suffix unchanged, so requestId has to be
    // encoded before it is joined in. Chat "7" and request "9" give
    // "/chat/7/join-requests/9/review".
    const auto request = encodePathSegment(requestId);
    if (!request) co_return refused<Json>();
    Json body = Json::object();
    // Always sent, since approval and rejection share one endpoint and differ only in this flag.
    body["approve"] = approve;
    co_return co_await postUnderChat(_client, chatId,
                                     QStringLiteral("/join-requests/") + *request + QStringLiteral("/review"),
                                     std::move(body));
}

} // namespace lirune
