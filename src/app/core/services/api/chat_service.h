#pragma once

#include "core/di/app_container.h"
#include "core/services/api/api_response.h"
#include "core/services/api/chat_read_marks.h"
#include "core/services/api/models/chat_type.h"
#include "core/services/api/models/message.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;
struct Chat;
struct ChatMediaCounts;
struct ChatMediaResult;
struct ChatMember;
struct JoinRequest;
struct MuteStatus;
struct SearchMessageResult;
struct UserChat;

// What a new chat carries besides its kind. Each value that is set goes into
// the request; `isPublic` always does.
struct CreateChatOptions {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QStringList> memberIds; // user ids
    bool isPublic = false;
    std::optional<QString> avatar; // URL
};

// Every editable setting of a group or channel: an update sends all of them
// (avatar and user name only when set).
struct ChatUpdate {
    QString name;
    QString description;
    std::optional<QString> avatar;
    std::optional<QString> username;
    bool isPublic = false;
    bool joinApproval = false;
    bool canSendMessage = true;
    bool canSendMedia = true;
    bool canSendLinks = true;
    bool canAddMembers = false;
    bool canPinMessages = false;
};

// The chat and message endpoints of the REST API. Builds each request, sends
// it through the shared ApiClient and hands back its envelope. No cache, no
// retries of its own: de-duplication, token renewal, retries and transport
// errors are the client's. The one thing it remembers is when each chat was
// last reported read (readMarks), so that a list answer asked for before
// that read is known as such.
//
// Answers come in four kinds:
// - typed (Chat, MuteStatus, Message): an answer whose data cannot be read
//   comes back as (-1, "发生未知错误");
// - raw (Json): the envelope as the client returned it;
// - list, value and object: read only when the code is 0 and data is present,
//   otherwise the answer's code and message with an empty list (join requests:
//   no data) or no value. Their data is read after the client has returned:
//   data of the wrong kind, or an element its model refuses, makes the call
//   throw JsonReadError, which the caller catches. These operations are marked
//   "throws" below.
//
// Ids that go into a request path must be usable as one path segment: an
// empty id, "." or ".." is refused without any request, answering
// (-1, invalidIdMessage()) with an empty list or no data.
class ChatService {
public:
    // "请求参数无效" in the language now chosen.
    static QString invalidIdMessage();

    explicit ChatService(std::shared_ptr<ApiClient> client);

    // ---- Chats

    QCoro::Task<ApiResponse<Chat>> createChat(ChatType type, CreateChatOptions options = {});
    // Page 1 of the user's chats, `pageSize` rows. Throws.
    QCoro::Task<ApiResponse<QList<UserChat>>> getChatList(qint64 pageSize);
    QCoro::Task<ApiResponse<Chat>> getChat(QString chatId);
    QCoro::Task<ApiResponse<Chat>> updateChat(QString chatId, ChatUpdate update);
    // Throws.
    QCoro::Task<ApiResponse<QList<ChatMember>>> getMembers(QString chatId);
    QCoro::Task<ApiResponse<MuteStatus>> getMuteStatus(QString chatId, QString userId);
    // Raw; data's "requires_approval" tells whether the request waits for review.
    QCoro::Task<ApiResponse<Json>> joinChat(QString chatId);
    QCoro::Task<ApiResponse<Json>> leaveChat(QString chatId);
    QCoro::Task<ApiResponse<Json>> hideChat(QString chatId);
    // The per-user toggles answer the state after the toggle. Throw.
    QCoro::Task<ApiResponse<qint64>> toggleUnread(QString chatId);
    QCoro::Task<ApiResponse<bool>> toggleMuteChat(QString chatId);
    QCoro::Task<ApiResponse<bool>> togglePin(QString chatId);
    // Success carries the message "success"; failure carries no data. Throws.
    QCoro::Task<ApiResponse<QList<JoinRequest>>> getJoinRequests(QString chatId);
    QCoro::Task<ApiResponse<Json>> reviewJoinRequest(QString chatId, QString requestId, bool approve);

    // ---- Messages

    // The message as the server stored it. No "client_msg_id" when
    // `clientMsgId` is empty.
    QCoro::Task<ApiResponse<Message>> sendMessage(QString chatId, QString clientMsgId, MessageContent content,
                                                  qint64 type, std::optional<ReplyInfo> replyTo = std::nullopt);
    // One page of 30, older than `beforeSeq` when given; code 0 without data
    // carries no list (it is no page). Throws.
    QCoro::Task<ApiResponse<QList<Message>>> getMessages(QString chatId, std::optional<qint64> beforeSeq = std::nullopt);
    // Every message after `lastSeq`. Throws.
    QCoro::Task<ApiResponse<QList<Message>>> syncMessages(QString chatId, qint64 lastSeq);
    // Without `msgSeq` the whole chat is marked read. Noted in readMarks()
    // from the request to the answer.
    QCoro::Task<ApiResponse<Json>> markAsRead(QString chatId, std::optional<qint64> msgSeq = std::nullopt);
    QCoro::Task<ApiResponse<Json>> editMessage(QString chatId, QString msgId, QString newText);
    // The new message in the target chat.
    QCoro::Task<ApiResponse<Message>> forwardMessage(QString sourceChatId, QString sourceMsgId, QString targetChatId);
    QCoro::Task<ApiResponse<Json>> revokeMessage(QString chatId, QString msgId);
    QCoro::Task<ApiResponse<Message>> pinMessage(QString chatId, QString msgId);
    QCoro::Task<ApiResponse<Json>> unpinMessage(QString chatId, QString msgId);
    QCoro::Task<ApiResponse<Json>> unpinAllMessages(QString chatId);
    // Throws.
    QCoro::Task<ApiResponse<QList<Message>>> getPinnedMessages(QString chatId);
    QCoro::Task<ApiResponse<Json>> addReaction(QString chatId, QString msgId, QString emoji);
    QCoro::Task<ApiResponse<Json>> removeReaction(QString chatId, QString msgId, QString emoji);
    // Throws.
    QCoro::Task<ApiResponse<SearchMessageResult>> searchMessages(QString chatId, QString keyword);
    // `kind`: "media", "file", "link" or "voice"; pages of 20 from 1. Throws.
    QCoro::Task<ApiResponse<ChatMediaResult>> getChatMedia(QString chatId, QString kind, qint64 page);
    // Throws.
    QCoro::Task<ApiResponse<ChatMediaCounts>> getChatMediaCounts(QString chatId);

    ChatReadMarks &readMarks() { return *_readMarks; }

private:
    std::shared_ptr<ApiClient> _client;
    std::shared_ptr<ChatReadMarks> _readMarks = std::make_shared<ChatReadMarks>();
};

// The service of the running application, over apiClientProvider's client.
extern const Provider<ChatService> chatServiceProvider;

} // namespace lirune
