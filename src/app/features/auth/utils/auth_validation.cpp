/*
 * Checks form input without touching any widget or keeping any state: each validator runs its
 * tests in a fixed order and returns at the first failure, or nullopt when the input passes. The
 * sign-in check returns a localisation key that the caller still has to look up, while the two
 * registration checks return finished text from the localisation object they are given.
 */
#include "features/auth/utils/auth_validation.h"

namespace lirune::auth {

bool isUsernameText(const QString &text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Compares against plain ASCII ranges, because QChar's own letter and digit tests would
        // also accept other scripts.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<QString> validateLogin(bool agreedToTerms, const QString &username, const QString &password) {
    if (!agreedToTerms) return QStringLiteral("please_agree_terms");
    // Length and characters are judged on the trimmed name: " ab " becomes "ab", passes the
    // character test and fails with size 2.
    const QString name = username.trimmed();
    if (name.isEmpty()) return QStringLiteral("please_enter_username");
    if (!isUsernameText(name)) return QStringLiteral("username_format_error");
    if (name.size() < 3) return QStringLiteral("username_min_length");
    if (password.isEmpty()) return QStringLiteral("please_enter_password");
    if (password.size() < 6) return QStringLiteral("password_min_length");
    return std::nullopt;
}

std::optional<QString> validateRegisterAccount(const QString &username, const QString &password,
                                               const QString &confirmPassword, std::optional<bool> usernameAvailable,
                                               const std::optional<QString> &usernameMessage, bool isChecking,
                                               const i18n::AppLocalizations &texts) {
    const QString name = username.trimmed();
    if (name.isEmpty()) return texts.get(u"please_enter_username");
    if (name.size() < 5) return texts.get(u"register_username_min_length");
    // An empty optional is not equal to false, so a missing answer passes here. This comes before
    // the isChecking test, so a known "taken" answer is reported even while a check is running.
    if (usernameAvailable == false) return usernameMessage.value_or(texts.get(u"register_username_taken"));
    if (isChecking) return texts.get(u"register_checking_username");
    if (password.isEmpty()) return texts.get(u"please_enter_password");
    if (password.size() < 6) return texts.get(u"password_min_length");
    if (confirmPassword != password) return texts.get(u"password_not_match");
    return std::nullopt;
}

std::optional<QString> validateRegisterProfile(bool agreedToTerms, const QString &nickname,
                                               const i18n::AppLocalizations &texts) {
    if (!agreedToTerms) return texts.get(u"please_agree_terms");
    if (nickname.isEmpty()) return texts.get(u"please_enter_nickname");
    return std::nullopt;
}

} // namespace lirune::auth
