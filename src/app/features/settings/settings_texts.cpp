/*
 * Builds the strings of the settings screens from user, device and version data, with a fallback
 * for missing values. Nothing is cached and the language is passed in, so callers must ask again
 * when either changes.
 */
#include "features/settings/settings_texts.h"

#include "core/constants/app_identity.h"
#include "core/i18n/app_localizations.h"
#include "core/services/api/models/user.h"
#include "features/settings/providers/app_version_provider.h"

namespace lirune::settings_texts {

QString displayName(const std::optional<User> &user, i18n::AppLanguage language) {
    if (user && !user->nickname.isEmpty()) return user->nickname;
    if (user && !user->username.isEmpty()) return user->username;
    return i18n::AppLocalizations(language).get(u"not_signed_in");
}

QString maskedPhone(const std::optional<QString> &phone, i18n::AppLanguage language) {
    if (!phone || phone->isEmpty()) return i18n::AppLocalizations(language).get(u"no_phone_bound");
    if (phone->size() < 11) return *phone;
    // Seven characters stay visible and the middle is always four asterisks, so 11 and 14
    // characters both give a text of 11. The length test above keeps the two visible parts from
    // overlapping.
    return phone->left(3) + QStringLiteral("****") + phone->right(4);
}

QString profileSecondLine(const std::optional<User> &user, i18n::AppLanguage language) {
    QString line = maskedPhone(user ? user->phone : std::nullopt, language);
    if (user && !user->username.isEmpty()) line += QStringLiteral("  •  @") + user->username;
    return line;
}

QString deviceCountText(const DeviceCount &count, i18n::AppLanguage language) {
    // Tested first, so a count left from an earlier fetch is not shown during a new one.
    if (count.loading) return QStringLiteral("...");
    if (language.value() == i18n::AppLanguage::en && !count.value) return QStringLiteral("1 device");
    // Simplified Chinese keeps its own text; the other languages take the translation.
    const QString suffix = language.value() == i18n::AppLanguage::zhCN
                               ? QStringLiteral("台设备")
                               : i18n::AppLocalizations(language).get(u"devices_count");
    // An unknown count is shown as 1, for example "1 台设备" in Simplified Chinese.
    return QString::number(count.value.value_or(1)) + QLatin1Char(' ') + suffix;
}

QString versionFooter(const std::optional<AppPackageInfo> &info) {
    const QString product = QString::fromLatin1(identity::kApplicationName);
    if (!info) return product;
    return product + QStringLiteral(" v") + info->version;
}

QString versionLine(bool loading, const std::optional<AppPackageInfo> &info, i18n::AppLanguage language) {
    // A known version wins over the loading flag, so the text does not flicker back to "loading"
    // during another fetch.
    if (info) return QStringLiteral("v") + info->version + QStringLiteral("+") + info->buildNumber;
    return i18n::AppLocalizations(language).get(loading ? u"loading" : u"version_unknown");
}

QString myQrText(const std::optional<User> &user) {
    // Without a user both values are empty but the fixed parts remain, so the text keeps its
    // shape.
    QString text = QStringLiteral("mirvex://user/");
    if (user) text += !user->uuid.isEmpty() ? user->uuid : user->id;
    text += QStringLiteral("?u=");
    if (user) text += user->username;
    return text;
}

} // namespace lirune::settings_texts
