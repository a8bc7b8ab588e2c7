/*
 * Converts a contact between its three forms: the server's JSON, the stored user record and the
 * in-memory item. Items from the server are turned into records for storage, and those records
 * become items again at the next start. Both directions must agree on the fields they carry, and
 * equality and hashing must cover the same fields.
 */
#include "shared/providers/contact_item.h"

#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"
#include "core/services/storage/models/user_model.h"
#include "core/utils/copy_with.h"

namespace lirune {

// Only a set field replaces the old value, so an optional cannot be returned to none this way,
// though it can become an empty text. The id, uuid and phone cannot be changed here.
ContactItem ContactItem::copyWith(const ContactItemChanges &c) const {
    ContactItem r = *this;
    applyChange(r.name, c.name);
    applyChange(r.username, c.username);
    applyChange(r.avatar, c.avatar);
    applyChange(r.bio, c.bio);
    applyChange(r.isOnline, c.isOnline);
    applyChange(r.lastSeen, c.lastSeen);
    applyChange(r.emojiAvatar, c.emojiAvatar);
    applyChange(r.nicknameColor, c.nicknameColor);
    return r;
}

// Mixes in the same fields that operator== compares, so equal items hash alike; a field added to
// the struct belongs here too. A missing lastSeen counts as -1.
size_t qHash(const ContactItem &i, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, i.id);
    seed = combine(seed, qHashOptional(i.uuid));
    seed = combine(seed, i.name);
    seed = combine(seed, qHashOptional(i.username));
    seed = combine(seed, qHashOptional(i.avatar));
    seed = combine(seed, qHashOptional(i.phone));
    seed = combine(seed, qHashOptional(i.bio));
    seed = combine(seed, i.isOnline);
    seed = combine(seed, i.lastSeen ? i.lastSeen->micros() : qint64(-1));
    seed = combine(seed, qHashOptional(i.emojiAvatar));
    seed = combine(seed, qHashOptional(i.nicknameColor));
    return seed;
}

ContactItem ContactItem::fromJson(const Json &json) {
    const JsonReader r(json);
    ContactItem c;
    c.id = r.idText("id");
    c.uuid = r.idTextOrNull("uuid");
    c.name = r.has("nickname") ? r.text("nickname") : r.text("name");
    c.username = r.textOrNull("username");
    c.avatar = r.textOrNull("avatar");
    // An empty avatar stays empty, so that later isEmpty() tests still recognise it as no avatar.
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
    c.uuid = m.id;
    // The username stands in only for a nickname that is none; a nickname that is set but empty is
    // kept.
    c.name = m.nickname.value_or(m.username);
    c.username = m.username;
    c.avatar = m.avatar;
    c.phone = m.phone;
    c.bio = m.bio;
    c.isOnline = m.isOnline;
    c.lastSeen = m.lastSeen;
    return c;
}

// The uuid, emojiAvatar and nicknameColor are not written, so an item read back has its id as uuid
// and none for the other two.
UserModel ContactItem::toUserModel(Timestamp now) const {
    UserModel m{StoredRecordTag{}};
    m.id = id;
    m.username = username.value_or(QString());
    m.nickname = name;
    m.avatar = avatar;
    m.phone = phone;
    m.bio = bio;
    m.isOnline = isOnline;
    m.lastSeen = lastSeen;
    // The contact list finds and replaces its stored records by this flag.
    m.isContact = true;
    m.isBlocked = false;
    m.createdAt = now;
    m.updatedAt = now;
    return m;
}

} // namespace lirune
