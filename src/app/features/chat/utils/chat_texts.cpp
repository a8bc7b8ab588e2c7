/*
 * Looks texts up in the language in force at the moment of the call, and lets views renew what
 * they show through the language notifier's signal.
 */
#include "features/chat/utils/chat_texts.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"

namespace lirune::chat_texts {

QString text(QStringView key) { return i18n::currentTexts().get(key); }

QString count(QStringView key, qint64 n) {
    const i18n::AppLocalizations texts = i18n::currentTexts();
    const bool one = n == 1 && texts.language().value() == i18n::AppLanguage::en;
    const QString pattern = one ? texts.get(key.toString() + QStringLiteral("_one")) : texts.get(key);
    return pattern.arg(n);
}

void follow(QObject *owner, std::function<void()> apply) {
    // Must run before the move below, which leaves apply without a usable function.
    apply();
    onChange(owner, std::move(apply));
}

void onChange(QObject *owner, std::function<void()> refresh) {
    // Without a current container nothing is connected. Passing owner as context makes Qt drop the
    // connection when owner is destroyed.
    if (AppContainer *container = AppContainer::current())
        QObject::connect(container->read(i18n::languageProvider).get(), &i18n::LanguageNotifier::stateChanged, owner,
                         [refresh = std::move(refresh)] { refresh(); });
}

bool english() { return i18n::currentTexts().language().value() == i18n::AppLanguage::en; }

} // namespace lirune::chat_texts
