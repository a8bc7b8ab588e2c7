#pragma once

#include "core/i18n/app_localizations.h"

#include <QString>
#include <QStringView>

namespace lirune::i18n {

// The text of `key` with %1 set to n. For a count of one the key's "_one"
// form is taken when the table has it (English "1 day", not "1 days").
QString countedText(const AppLocalizations &texts, QStringView key, qint64 n);

} // namespace lirune::i18n
