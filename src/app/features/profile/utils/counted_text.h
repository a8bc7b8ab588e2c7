#pragma once

#include "core/i18n/app_localizations.h"

#include <QString>

namespace lirune {

// The text of `key` with its %1 set to `count`; a count of one takes the
// key's "_one" row (the singular English form).
QString countedText(const i18n::AppLocalizations &texts, const QString &key, qint64 count);

} // namespace lirune
