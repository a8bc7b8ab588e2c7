#pragma once

#include <QString>

namespace lirune {

class AppContainer;

namespace session {

// Makes uuid (empty: nobody) the account whose data this device holds and
// whose preferences are read and written. When the account changes, what
// keeps an account's settings or figures in memory is rebuilt, so that its
// next reader gets the new account's values (or waits for them), never the
// previous account's: the chat background, bubble colours, message,
// notification, privacy and storage settings, and the count of the
// account's other devices.
void switchAccount(AppContainer &container, const QString &uuid);

} // namespace session
} // namespace lirune
