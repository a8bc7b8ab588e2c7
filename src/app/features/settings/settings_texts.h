#pragma once

#include "core/i18n/app_language.h"

#include <QString>
#include <optional>

namespace lirune {

struct User;
struct AppPackageInfo;

// The texts the settings screens derive from the signed-in user, the device
// count and the version; pure, so that each rule is checked on its own.
namespace settings_texts {

// The name a card shows: the nickname when not empty, else the user name,
// else "未登录" (also with no signed-in user).
QString displayName(const std::optional<User> &user, i18n::AppLanguage language);
// The phone as the profile card shows it: "未绑定手机" (in the language) for
// none or empty, a phone shorter than 11 characters as it is, else its first
// 3 characters, "****" and its last 4.
QString maskedPhone(const std::optional<QString> &phone, i18n::AppLanguage language);
// The profile card's second line: the masked phone, then "  •  @name" when
// the user name is not empty.
QString profileSecondLine(const std::optional<User> &user, i18n::AppLanguage language);

// The devices row's value: the count and " 台设备" (the translated word in
// the other languages, " devices" in English);
// "..." while loading (a count fetched again included); 1 when the count
// could not be had.
struct DeviceCount {
    bool loading = false;
    std::optional<int> value; // none after an error
};
QString deviceCountText(const DeviceCount &count, i18n::AppLanguage language);

// "Lirune v0.1.0"; "Lirune" while loading or when the version is unknown.
QString versionFooter(const std::optional<AppPackageInfo> &info);
// "v0.1.0+1"; "加载中..." while loading; "版本未知" when unknown.
QString versionLine(bool loading, const std::optional<AppPackageInfo> &info, i18n::AppLanguage language);

// The text of the user's own QR code: "mirvex://user/" + uuid (else id),
// "?u=" + user name; the parts as they are, without URL encoding.
QString myQrText(const std::optional<User> &user);

} // namespace settings_texts
} // namespace lirune
