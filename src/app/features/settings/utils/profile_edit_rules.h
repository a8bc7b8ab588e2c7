#pragma once

#include "core/json/json.h"
#include "core/services/api/api_response.h"

#include <QString>
#include <optional>

namespace lirune::profile_edit {

inline constexpr int kNameMaxLength = 20;
inline constexpr int kUsernameMaxLength = 20;
inline constexpr int kUsernameCheckDelayMs = 500;

// What the user-name field keeps of a typed or pasted text: only a-z, A-Z,
// 0-9 and "_", cut to 20 characters.
QString filterUsername(const QString &typed);

// The phone as the profile page shows it: `noPhone` for none or empty, a
// phone shorter than 11 characters as it is, else "+86 ", its first 3
// characters, "****" and its last 4.
QString formatPhone(const std::optional<QString> &phone, const QString &noPhone);

// The server's answer to POST /user/check-username: refused (code not 0 or no
// data) with the envelope's message, else `available` (true only for a JSON
// true) and the data's message.
struct UsernameCheckAnswer {
    bool accepted = false;
    bool available = false;
    std::optional<QString> message;
};
UsernameCheckAnswer readUsernameCheckAnswer(const ApiResponse<Json> &answer);

// The state of the user-name availability check of the profile page. The
// field's text is always given trimmed.
class UsernameCheck {
public:
    explicit UsernameCheck(QString stored = {}) : _stored(std::move(stored)) {}

    // The field changed (or only its cursor moved). True: a check of `name`
    // is to start after the debounce delay (any pending one is dropped).
    bool edited(const QString &name);
    // The debounce delay ran out for `name`. True: ask the server. An empty
    // name is not asked about and leaves the verdict undecided.
    bool due(const QString &name);
    // The server's answer for `askedFor`, applied only while the field still
    // holds that name. `accepted` is false for a refused request (code not 0,
    // no data, or no answer at all): the name then counts as not available
    // and the envelope's message is kept.
    bool answered(const QString &askedFor, const QString &current, bool accepted, bool available,
                  std::optional<QString> message);

    enum class SaveStep { save, confirm, refuse };
    // What a save does with the field's name: goes ahead (unchanged or empty
    // name), asks to confirm the new name (checked and available), or is
    // refused with refusalText().
    SaveStep saveStep(const QString &name) const;
    QString refusalText() const;
    // After a successful save: the saved name becomes the stored one.
    void saved(const QString &name);

    // Whether the field's name differs from the stored one (the mark shows).
    bool differs(const QString &name) const { return name != _stored; }
    const QString &stored() const { return _stored; }
    bool checking() const { return _checking; }
    std::optional<bool> available() const { return _available; }
    const std::optional<QString> &message() const { return _message; }

private:
    QString _stored;
    bool _checking = false;
    std::optional<bool> _available; // none: undecided
    std::optional<QString> _message;
};

} // namespace lirune::profile_edit
