#pragma once

#include <QString>

// Which preferences belong to the device and which to an account. A value of
// an account is stored under that account's name, so each account that signs
// in on this device reads its own values and finds them again when it signs
// in later; values of the device are shared by every account.
namespace lirune::preference_keys {

enum class Scope {
    device,  // the installation: window, language, theme, device identity ...
    account, // the signed-in user: privacy and security, chat look, notifications ...
};

// The scope of a key. Every key that the table in preference_keys.cpp does not
// list as the device's belongs to the account.
Scope scopeOf(const QString &key);

// The device-wide key that names the account whose data this device holds
// (its uuid); account values are read and written as that account's.
inline constexpr const char *kAccountOwner = "cache_owner_uuid";

// Where the value of key is stored while account (a uuid, empty when nobody's
// data is held) is the owner: the key itself for a device value, else
// "account/<uuid>/<key>", or "signed_out/<key>" without an owner.
QString storedKey(const QString &key, const QString &account);

// The prefix of every stored key of account (empty: the signed-out values).
QString accountPrefix(const QString &account);

// Whether a stored key lies in some account's space (or the signed-out one).
bool isAccountSpace(const QString &storedKey);

} // namespace lirune::preference_keys
