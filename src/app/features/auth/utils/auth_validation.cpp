#include "features/auth/utils/auth_validation.h"

namespace lirune::auth {

bool isUsernameText(const QString &text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<QString> validateLogin(bool agreedToTerms, const QString &username, const QString &password) {
    if (!agreedToTerms) return QStringLiteral("please_agree_terms");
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
                                               const std::optional<QString> &usernameMessage, bool isChecking) {
    const QString name = username.trimmed();
    if (name.isEmpty()) return QStringLiteral("请输入用户名");
    if (name.size() < 5) return QStringLiteral("用户名至少5位");
    if (usernameAvailable == false) return usernameMessage.value_or(QStringLiteral("该用户名已被使用"));
    if (isChecking) return QStringLiteral("正在检查用户名可用性...");
    if (password.isEmpty()) return QStringLiteral("请输入密码");
    if (password.size() < 6) return QStringLiteral("密码至少6位");
    if (confirmPassword != password) return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

std::optional<QString> validateRegisterProfile(bool agreedToTerms, const QString &nickname) {
    if (!agreedToTerms) return QStringLiteral("请先阅读并同意用户协议和隐私政策");
    if (nickname.isEmpty()) return QStringLiteral("请输入昵称");
    return std::nullopt;
}

} // namespace lirune::auth
