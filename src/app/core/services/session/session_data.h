#pragma once

#include <QCoroTask>
#include <QString>

namespace lirune {

class AppContainer;

// What a session leaves behind on this machine, and how it is emptied. Used
// by logout and by a sign-in of another account (the cache belongs to one
// account).
namespace session {

// Discards the conversation state of the signed-in account: message lists,
// pinned messages, chat details, the chat list, the contact list, the wallet,
// resets the moments feed and the desktop selection (tab, open chat, panel),
// and makes the WebSocket forget the account (its token, remembered chats and
// queued frames).
void invalidateProviders(AppContainer &container);

// Empties every collection of the local database in one transaction.
QCoro::Task<void> clearLocalDatabase();

// Drops decoded images held in memory (chat pictures too) and empties the
// avatar cache.
QCoro::Task<void> clearImageCaches();

// Avatar cache upkeep around profile changes.
void prefetchAvatar(const QString &url);
void evictAvatar(const QString &url);

// The account whose data the caches hold (uuid), kept across restarts. The
// preferences of an account are read and written as this account's.
QString cacheOwner();
void setCacheOwner(const QString &uuid);

} // namespace session
} // namespace lirune
