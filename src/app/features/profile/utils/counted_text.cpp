#include "features/profile/utils/counted_text.h"

namespace lirune {

QString countedText(const i18n::AppLocalizations &texts, const QString &key, qint64 count) {
    return texts.get(count == 1 ? key + QLatin1String("_one") : key).arg(count);
}

} // namespace lirune
