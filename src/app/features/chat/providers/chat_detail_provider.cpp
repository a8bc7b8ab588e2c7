#include "features/chat/providers/chat_detail_provider.h"

#include "core/services/api/chat_service.h"
#include "core/services/session/session_scoped.h"

#include <stdexcept>

namespace lirune {

namespace {

constexpr KeepAlive kGrace = KeepAlive::seconds(60);

// Free coroutines: their frames own copies of what they use, so a value that
// is discarded while its request runs leaves nothing dangling.
// The server's refusal (a code of its own) leaves no chat. An answer that
// never came, came from a failing server or could not be read (the client's
// own -1) throws, which leaves the value in its error state.
QCoro::Task<std::optional<Chat>> fetchDetail(std::shared_ptr<ChatService> service, QString chatId) {
    const ApiResponse<Chat> r = co_await service->getChat(chatId);
    if (r.code == 0 && r.data) co_return r.data;
    if (r.httpStatus == 0 || r.httpStatus >= 500 || r.code == -1)
        throw std::runtime_error(r.message.toStdString());
    co_return std::nullopt;
}

// A refusal gives an empty list; an unreadable list throws, which leaves the
// value in its error state.
QCoro::Task<QList<ChatMember>> fetchMembers(std::shared_ptr<ChatService> service, QString chatId) {
    const ApiResponse<QList<ChatMember>> r = co_await service->getMembers(chatId);
    if (r.code == 0 && r.data) co_return *r.data;
    co_return QList<ChatMember>{};
}

} // namespace

const Family<ChatDetailValue, QString> chatDetailProvider{
    "chatDetailProvider",
    [](AppContainer &c, const QString &chatId) {
        std::shared_ptr<ChatService> service = c.read(chatServiceProvider);
        return std::make_shared<ChatDetailValue>([service, chatId] { return fetchDetail(service, chatId); });
    },
    kGrace};
const session::EndOfSession chatDetailsEnd{session::EndStep::chatDetails, session::invalidating(chatDetailProvider)};


const Family<ChatMembersValue, QString> chatMembersProvider{
    "chatMembersProvider",
    [](AppContainer &c, const QString &chatId) {
        std::shared_ptr<ChatService> service = c.read(chatServiceProvider);
        return std::make_shared<ChatMembersValue>([service, chatId] { return fetchMembers(service, chatId); });
    },
    kGrace};
// Members and mute states are details of the same chats: another account
// must not see them during their keep-alive.
const session::EndOfSession chatMembersEnd{session::EndStep::chatMembers, session::invalidating(chatMembersProvider)};


} // namespace lirune
