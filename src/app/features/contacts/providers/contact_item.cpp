/*
 * Converts contacts between server JSON, the stored user model and ContactItem, and provides
 * changed copies and a hash. Both ways in fill a fresh item, and fields a source lacks keep their
 * defaults. Going through the stored model and back loses the emoji avatar and the nickname
 * colour, which are not written to it.
 */
#include "features/contacts/providers/contact_item.h"

#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"
#include "core/services/storage/models/user_model.h"

#include <QHashFunctions>

namespace lirune {

namespace {
template <typename T>
void apply(T &field, const std::optional<T> &change) {
    if (change) field = *change;
}
// For fields that may be absent. A missing change keeps the old value, so this overload can set or
// replace a value but not remove one.
template <typename T>
void apply(std::optional<T> &field, const std::optional<T> &change) {
    if (change) field = *change;
}
} // namespace

ContactItem ContactItem::copyWith(const ContactItemChanges &c) const {
    ContactItem r = *this;
    apply(r.name, c.name);
    apply(r.username, c.username);
    apply(r.avatar, c.avatar);
    apply(r.bio, c.bio);
    apply(r.isOnline, c.isOnline);
    apply(r.lastSeen, c.lastSeen);
    apply(r.emojiAvatar, c.emojiAvatar);
    apply(r.nicknameColor, c.nicknameColor);
    return r;
}

// Equal items must hash alike, so a field may be mixed in only if equality compares it too. Absent
// texts and times contribute fixed values instead of being dereferenced.
size_t qHash(const ContactItem &i, size_t seed) {
    const auto text = [](const std::optional<QString> &t) { return t ? qHash(*t) : size_t(0x9e3779b9); };
    QtPrivate::QHashCombine combine;
    seed = combine(seed, i.id);
    seed = combine(seed, text(i.uuid));
    seed = combine(seed, i.name);
    seed = combine(seed, text(i.username));
    seed = combine(seed, text(i.avatar));
    seed = combine(seed, text(i.phone));
    seed = combine(seed, text(i.bio));
    seed = combine(seed, i.isOnline);
    seed = combine(seed, i.lastSeen ? i.lastSeen->micros() : qint64(-1));
    seed = combine(seed, text(i.emojiAvatar));
    seed = combine(seed, text(i.nicknameColor));
    return seed;
}

ContactItem ContactItem::fromJson(const Json &json) {
    const JsonReader r(json);
    ContactItem c;
    c.id = r.idText("id");
    c.uuid = r.idTextOrNull("uuid");
    // The nickname takes precedence over the name.
    c.name = r.has("nickname") ? r.text("nickname") : r.text("name");
    c.username = r.textOrNull("username");
    c.avatar = r.textOrNull("avatar");
    // An absent or empty avatar stays as it is and is not turned into a URL.
    if (c.avatar && !c.avatar->isEmpty()) c.avatar = ApiConfig::getMediaUrl(*c.avatar);
    c.phone = r.textOrNull("phone");
    c.bio = r.textOrNull("bio");
    c.isOnline = r.boolean("is_online");
    c.lastSeen = r.time("last_seen");
    c.emojiAvatar = r.textOrNull("emoji_avatar");
    c.nicknameColor = r.textOrNull("nickname_color");
    return c;
}

ContactItem ContactItem::fromUserModel(const UserModel &m) {
    ContactItem c;
    c.id = m.id;
    // The stored model's one id serves as both id and uuid.
    c.uuid = m.id;
    c.name = m.nickname.value_or(m.username);
    c.username = m.username;
    c.avatar = m.avatar;
    c.phone = m.phone;
    c.bio = m.bio;
    c.isOnline = m.isOnline;
    c.lastSeen = m.lastSeen;
    return c;
}

UserModel ContactItem::toUserModel(Timestamp now) const {
    UserModel m{StoredRecordTag{}};
    m.id = id;
    m.username = username.value_or(QString());
    // A missing user name is stored as an empty one. The nickname below is always set, so a user
    // "ann" without a nickname comes back with the nickname "ann".
    m.nickname = name;
    m.avatar = avatar;
    m.phone = phone;
    m.bio = bio;
    m.isOnline = isOnline;
    m.lastSeen = lastSeen;
    m.isContact = true;
    m.isBlocked = false;
    m.createdAt = now;
    m.updatedAt = now;
    return m;
}

} // namespace lirune
