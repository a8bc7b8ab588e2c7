#include "features/chat/widgets/group_edit/group_username_rules.h"

#include "features/chat/utils/chat_texts.h"

#include <array>

namespace lirune {

bool GroupUsernameRules::isAllowedChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

QString GroupUsernameRules::filter(const QString &typed) {
    QString out;
    for (const QChar c : typed) {
        if (out.size() == kMaxLength) break;
        if (isAllowedChar(c)) out += c;
    }
    return out;
}

bool GroupUsernameRules::isReserved(const QString &text) {
    static const std::array<QString, 4> reserved = {QStringLiteral("admin"), QStringLiteral("test"),
                                                    QStringLiteral("official"), QStringLiteral("system")};
    const QString lower = text.toLower();
    for (const QString &r : reserved)
        if (lower == r) return true;
    return false;
}

GroupUsernameRules::Verdict GroupUsernameRules::immediate(const QString &text) {
    if (text.isEmpty()) return {};
    if (text.size() < kMinLength) return {chat_texts::text(u"chat_username_too_short"), false, false};
    const char16_t first = text.front().unicode();
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
        return {chat_texts::text(u"chat_username_letter_first"), false, false};
    return {std::nullopt, true, true};
}

GroupUsernameRules::Verdict GroupUsernameRules::delayed(const QString &text) {
    if (isReserved(text)) return {chat_texts::text(u"chat_username_taken"), false, false};
    return {std::nullopt, true, false};
}

} // namespace lirune
