#pragma once

#include "core/i18n/app_localizations.h"

#include <QString>
#include <optional>

namespace lirune::auth {

// The checks of the sign-in form, in order; the first that fails names the
// localisation key of its text:
//   agreement ticked            "please_agree_terms"
//   trimmed user name not empty "please_enter_username"
//   only [A-Za-z0-9_]           "username_format_error"
//   at least 3 characters       "username_min_length"
//   password not empty          "please_enter_password"
//   at least 6 characters       "password_min_length"
// The password is taken exactly as typed (blanks count and are sent).
std::optional<QString> validateLogin(bool agreedToTerms, const QString &username, const QString &password);

// The checks of the registration account step, in order; the first failure's
// text in the language of `texts`. usernameAvailable: the last availability
// answer for the name in the field (none = no answer); usernameMessage: the
// server's text with a "taken" answer.
std::optional<QString> validateRegisterAccount(const QString &username, const QString &password,
                                               const QString &confirmPassword, std::optional<bool> usernameAvailable,
                                               const std::optional<QString> &usernameMessage, bool isChecking,
                                               const i18n::AppLocalizations &texts);

// The checks of the registration profile step.
std::optional<QString> validateRegisterProfile(bool agreedToTerms, const QString &nickname,
                                               const i18n::AppLocalizations &texts);

// Whether the text holds only ASCII letters, digits and "_" (and at least one).
bool isUsernameText(const QString &text);

} // namespace lirune::auth
