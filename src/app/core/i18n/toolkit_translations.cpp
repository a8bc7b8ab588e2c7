/*
 * Keeps at most one Qt translator, owned by a function static. The earlier one is removed before
 * the new file is tried, so a failed load leaves none installed.
 */
#include "core/i18n/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace lirune::i18n {

bool installToolkitTranslations(AppLanguage language) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Qt's source texts are already English.
    if (language == AppLanguage::en) return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + language.code(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // installTranslator does not take ownership, so the static must keep the object alive.
    installed = std::move(translator);
    return true;
}

} // namespace lirune::i18n
