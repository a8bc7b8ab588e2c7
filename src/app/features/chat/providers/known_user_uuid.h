#pragma once

#include <QString>
#include <optional>

namespace lirune {

class AppContainer;

// The uuid of a user whom a screen knows by the numeric id only (a caller, a
// profile opened by id), from the contacts and the private chats already
// loaded; none when neither knows the user. Loads nothing.
std::optional<QString> knownUserUuid(const AppContainer *container, const QString &userId);

} // namespace lirune
