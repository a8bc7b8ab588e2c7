/*
 * Holds the rules for editing a profile: filtering a user name, masking a phone and following the
 * availability check of a name. For the check, edited() runs on a change, due() decides whether to
 * ask, answered() takes the reply and saveStep() judges the result. saved() then makes the name
 * the new baseline.
 */
#include "features/settings/utils/profile_edit_rules.h"

#include "core/i18n/current_texts.h"

namespace lirune::profile_edit {

QString filterUsername(const QString &typed) {
    QString kept;
    kept.reserve(typed.size());
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, so accented letters and other scripts are dropped.
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!allowed) continue;
        kept.append(c);
        // Only kept characters count towards the limit: "a-b" uses two places, not three.
        if (kept.size() == kUsernameMaxLength) break;
    }
    return kept;
}

QString formatPhone(const std::optional<QString> &phone, const QString &noPhone) {
    if (!phone || phone->isEmpty()) return noPhone;
    if (phone->size() < 11) return *phone;
    return QStringLiteral("+86 ") + phone->left(3) + QStringLiteral("****") + phone->right(4);
}

UsernameCheckAnswer readUsernameCheckAnswer(const ApiResponse<Json> &answer) {
    UsernameCheckAnswer out;
    if (answer.code != 0 || !answer.data || answer.data->is_null()) {
        out.message = answer.message;
        return out;
    }
    out.accepted = true;
    const Json &data = *answer.data;
    if (!data.is_object()) return out;
    const auto available = data.find("available");
    // A missing or non-boolean field reads as not available. The type is tested before
    // get<bool>(), which throws on a mismatch.
    out.available = available != data.end() && available->is_boolean() && available->get<bool>();
    const auto message = data.find("message");
    if (message != data.end() && message->is_string())
        out.message = QString::fromStdString(message->get<std::string>());
    return out;
}

bool UsernameCheck::edited(const QString &name) {
    // Going back to the stored name needs no check, so the state of an earlier one is cleared.
    if (name == _stored) {
        _available.reset();
        _message.reset();
        _checking = false;
        return false;
    }
    _checking = true;
    _available.reset(); // the message of the last check stays
    return true;
}

bool UsernameCheck::due(const QString &name) {
    if (!name.isEmpty()) return true;
    _checking = false;
    _available.reset();
    return false;
}

bool UsernameCheck::answered(const QString &askedFor, const QString &current, bool accepted, bool available,
                             std::optional<QString> message) {
    // Replies can arrive after further typing; a stale one must not end the check of the newer
    // text.
    if (askedFor != current) return false; // an answer for a text no longer in the field
    _checking = false;
    _available = accepted && available;
    _message = std::move(message);
    return true;
}

UsernameCheck::SaveStep UsernameCheck::saveStep(const QString &name) const {
    const bool changed = name != _stored && !name.isEmpty();
    if (!changed) return SaveStep::save;
    // An unset result is not equal to true, so a name still being checked is refused just like a
    // taken one.
    return _available == true ? SaveStep::confirm : SaveStep::refuse;
}

QString UsernameCheck::refusalText() const {
    return _message && !_message->isEmpty() ? *_message : i18n::currentTexts().get(u"verify_username_first");
}

void UsernameCheck::saved(const QString &name) {
    _stored = name;
    _available.reset();
    _message.reset();
    _checking = false;
}

} // namespace lirune::profile_edit
