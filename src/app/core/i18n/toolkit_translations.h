#pragma once

#include "core/i18n/app_language.h"

namespace lirune::i18n {

// The texts of Qt's own controls (the text-editing context menu, standard
// buttons) in the interface language, from Qt's translation files
// (qtbase_zh_CN, qtbase_zh_TW; English needs none). Replaces the ones
// installed before. False when the language's file is not there.
bool installToolkitTranslations(AppLanguage language);

} // namespace lirune::i18n
