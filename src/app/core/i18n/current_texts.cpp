/*
 * Builds the texts from the language notifier's state at the moment of each call, reached through
 * the current container.
 */
#include "core/i18n/current_texts.h"

#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"

namespace lirune::i18n {

AppLocalizations currentTexts() {
    AppContainer *container = AppContainer::current();
    return AppLocalizations(container ? container->read(languageProvider)->state() : AppLanguage(AppLanguage::zhCN));
}

} // namespace lirune::i18n
