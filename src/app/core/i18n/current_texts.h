#pragma once

#include "core/i18n/app_localizations.h"

namespace lirune::i18n {

// The texts of the language now chosen, for views built without a container
// at hand (shared widgets, dialogs); Simplified Chinese before the app runs.
AppLocalizations currentTexts();

} // namespace lirune::i18n
