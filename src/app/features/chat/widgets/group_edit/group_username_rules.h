#pragma once

#include <QString>
#include <optional>

namespace lirune {

// The public username of a group or channel as its edit page checks it
// locally; the server has the last word when the page saves.
class GroupUsernameRules {
public:
    static constexpr int kMaxLength = 32;
    static constexpr int kMinLength = 5;
    static constexpr int kCheckDelayMs = 500;

    // What typing may keep: a–z, A–Z, 0–9 and "_", at most 32 characters.
    static QString filter(const QString &typed);
    static bool isAllowedChar(QChar c);

    // The immediate verdict of a text: an error for a short text or one that
    // does not start with a letter; nothing when it is empty or must wait
    // for the delayed check (`needsCheck`).
    struct Verdict {
        std::optional<QString> error;
        bool available = true;
        bool needsCheck = false;
    };
    static Verdict immediate(const QString &text);
    // The delayed check: a reserved name (any letter case) is taken.
    static Verdict delayed(const QString &text);
    static bool isReserved(const QString &text);
};

} // namespace lirune
