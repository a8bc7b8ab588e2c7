/*
 * Chooses the singular form when the zh_CN table holds the key with "_one" added, whatever
 * language is shown; every other count, zero included, uses the plain key.
 */
#include "core/i18n/counted_text.h"

#include "core/i18n/localization_table.h"

namespace lirune::i18n {

QString countedText(const AppLocalizations &texts, QStringView key, qint64 n) {
    if (n == 1) {
        const QString single = key.toString() + QStringLiteral("_one");
        if (LocalizationTable::builtIn().find(QString::fromLatin1(LocalizationTable::kFallbackCode), single))
            return texts.get(single).arg(n);
    }
    return texts.get(key).arg(n);
}

} // namespace lirune::i18n
