#include "core/services/session/session_data.h"

#include "core/di/app_container.h"
#include "core/services/api/websocket_service.h"
#include "core/services/storage/preferences.h"
#include "features/moments/providers/moment_provider.h"
#include "features/wallet/providers/wallet_provider.h"

#include <QPixmapCache>

namespace lirune::session {

namespace {
const QString kOwnerKey = QStringLiteral("cache_owner_uuid");
}

void invalidateProviders(AppContainer &c) {
    // The connection's account data: its token, remembered chats and queued frames.
    if (auto ws = c.peek(webSocketServiceProvider)) ws->forgetSession();
    c.invalidate(walletProvider);
    c.read(momentProvider)->reset();
}

QCoro::Task<void> clearLocalDatabase() { co_return; }

QCoro::Task<void> clearImageCaches() {
    QPixmapCache::clear();
    co_return;
}

void prefetchAvatar(const QString &) {}

void evictAvatar(const QString &) {}

QString cacheOwner() { return Preferences::instance().getString(kOwnerKey).value_or(QString()); }

void setCacheOwner(const QString &uuid) { Preferences::instance().setString(kOwnerKey, uuid); }

} // namespace lirune::session
