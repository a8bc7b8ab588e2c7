/*
 * Turns the language into its code and looks the key up in the built-in table.
 */
#include "core/i18n/app_localizations.h"

#include "core/i18n/localization_table.h"

namespace lirune::i18n {

QString AppLocalizations::get(QStringView key) const {
    // Indexed by the enum's number, so the order must stay zhCN, zhTW, en.
    static const QString codes[] = {AppLanguage(AppLanguage::zhCN).code(), AppLanguage(AppLanguage::zhTW).code(),
                                    AppLanguage(AppLanguage::en).code()};
    return LocalizationTable::builtIn().lookup(codes[int(_language.value())], key);
}

} // namespace lirune::i18n
