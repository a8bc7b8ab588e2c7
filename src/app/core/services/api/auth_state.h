#pragma once

#include "core/services/api/models/user.h"

#include <QString>
#include <optional>

namespace lirune {

enum class AuthStatus { initial, loading, authenticated, unauthenticated };

const char *authStatusName(AuthStatus s);

// The sign-in state: immutable, replaced as a whole.
struct AuthState {
    AuthStatus status = AuthStatus::initial;
    std::optional<User> user;
    std::optional<QString> token;
    std::optional<QString> error;

    // status, user and token keep their value unless a new one is given;
    // error always takes the given value, so a copy without one drops it.
    AuthState copyWith(std::optional<AuthStatus> status = std::nullopt, std::optional<User> user = std::nullopt,
                       std::optional<QString> token = std::nullopt, std::optional<QString> error = std::nullopt) const {
        AuthState s;
        s.status = status ? *status : this->status;
        s.user = user ? user : this->user;
        s.token = token ? token : this->token;
        s.error = std::move(error);
        return s;
    }

    bool isAuthenticatedWithToken() const { return status == AuthStatus::authenticated && token.has_value(); }
};

} // namespace lirune
