/*
 * Provides a member's mute state in a chat as an asynchronous value, fetched through the chat
 * service.
 */
#include "features/chat/providers/mute_status_provider.h"

#include "core/services/api/chat_service.h"
#include "core/services/session/session_scoped.h"

namespace lirune {

namespace {

// Both parameters are taken by value, so the coroutine frame owns them during the wait.
QCoro::Task<std::optional<MuteStatus>> fetchMuteStatus(std::shared_ptr<ChatService> service, MuteStatusKey key) {
    const ApiResponse<MuteStatus> r = co_await service->getMuteStatus(key.chatId, key.userId);
    // A refusal and a success without data both end as an empty value, so readers cannot tell them
    // apart.
    if (r.code == 0 && r.data) co_return r.data;
    co_return std::nullopt;
}

} // namespace

const Family<MuteStatusValue, MuteStatusKey> myMuteStatusProvider{
    "myMuteStatusProvider",
    [](AppContainer &c, const MuteStatusKey &key) {
        std::shared_ptr<ChatService> service = c.read(chatServiceProvider);
        return std::make_shared<MuteStatusValue>([service, key] { return fetchMuteStatus(service, key); });
    },
    KeepAlive::none()};
const session::EndOfSession muteStatesEnd{session::EndStep::muteStates, session::invalidating(myMuteStatusProvider)};


} // namespace lirune
