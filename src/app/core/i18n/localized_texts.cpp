/*
 * Follows the language notifier's signal instead of widget events, so the page need not be a
 * widget. A change looks up every bound key again and then runs the refresh functions.
 */
#include "core/i18n/localized_texts.h"

#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"

namespace lirune::i18n {

LocalizedTexts::LocalizedTexts(AppContainer &container, QObject *page) : QObject(page), _container(container) {
    // Passing this as the context ends the connection when the object is destroyed. The container
    // is kept by reference and must outlive the page.
    connect(container.read(languageProvider).get(), &LanguageNotifier::stateChanged, this, [this] { retranslate(); });
}

AppLocalizations LocalizedTexts::current() const { return AppLocalizations(_container.read(languageProvider)->state()); }

void LocalizedTexts::bind(QObject *target, QString key, std::function<void(const QString &)> apply) {
    apply(current().get(key));
    _bindings.append({target, std::move(key), std::move(apply)});
}

void LocalizedTexts::onChange(std::function<void()> refresh) { _refreshes.append(std::move(refresh)); }

void LocalizedTexts::retranslate() {
    // One snapshot serves all bindings, so they are set in the same language.
    const AppLocalizations l = current();
    for (const Binding &b : std::as_const(_bindings))
        if (b.target) b.apply(l.get(b.key));
    for (const auto &refresh : std::as_const(_refreshes)) refresh();
}

} // namespace lirune::i18n
