#include "core/services/session/session_data.h"

#include "core/di/app_container.h"
#include "core/log/log.h"
#include "core/services/api/websocket_service.h"
#include "core/services/avatar_cache_manager.h"
#include "core/services/memory_image_cache.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/preferences.h"
#include "features/chat/providers/chat_by_id_provider.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_provider.h"
#include "features/chat/providers/mute_status_provider.h"
#include "features/chat/providers/pinned_messages_notifier.h"
#include "features/contacts/providers/contact_list_notifier.h"
#include "features/home/providers/desktop_selection.h"
#include "features/moments/providers/moment_provider.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/widgets/wallet_status_cache.h"

#include <stdexcept>

namespace lirune::session {

void invalidateProviders(AppContainer &c) {
    c.invalidate(messageListProvider);
    c.invalidate(pinnedMessagesProvider);
    // The connection's account data: its token, remembered chats and queued frames.
    if (auto ws = c.peek(webSocketServiceProvider)) ws->forgetSession();
    c.invalidate(chatDetailProvider);
    // Members and mute states are details of the same chats: another account
    // must not see them during their keep-alive.
    c.invalidate(chatMembersProvider);
    c.invalidate(myMuteStatusProvider);
    c.invalidate(chatListProvider);
    c.invalidate(chatByIdProvider); // rows of the discarded list
    c.invalidate(contactListProvider);
    c.invalidate(walletProvider);
    // Claimed shares and amounts seen by this account stay with it.
    WalletStatusCache::_instance().clear();
    // A feed never built is in its initial state already; building one here
    // would start its push handlers during the teardown.
    if (auto moments = c.peek(momentProvider)) moments->reset();
    // The next account starts at the chats tab with nothing open.
    desktop::resetSelection(c);
}

QCoro::Task<void> clearLocalDatabase() {
    const DbResult<void> r = co_await localDatabase().clearAll();
    if (!r.ok()) throw std::runtime_error(r.error().toStdString());
}

QCoro::Task<void> clearImageCaches() {
    MemoryImageCache::instance().clear();
    MemoryImageCache::chatPictures().clear();
    const DbResult<void> r = co_await AvatarCacheManager::clearAll();
    if (!r.ok()) throw std::runtime_error(r.error().toStdString());
}

void prefetchAvatar(const QString &url) { AvatarCacheManager::prefetch(url); }

namespace {
QCoro::Task<void> removeAvatar(QString url) {
    const DbResult<void> r = co_await AvatarCacheManager::removeFile(url);
    if (!r.ok()) LOG_LINE("Auth", QStringLiteral("Failed to remove avatar: ") + r.error());
}
} // namespace

void evictAvatar(const QString &url) { removeAvatar(url); }

QString cacheOwner() { return Preferences::instance().account(); }

void setCacheOwner(const QString &uuid) { Preferences::instance().setAccount(uuid); }

} // namespace lirune::session
