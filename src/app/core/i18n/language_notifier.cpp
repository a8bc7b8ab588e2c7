/*
 * Holds the chosen language and spreads a change through the program. Loading and setting both
 * pass through setState, which updates the state and the default locale before it tells listeners,
 * so a slot that reads either one sees the new language. The provider loads the stored choice
 * before it hands the notifier out.
 */
#include "core/i18n/language_notifier.h"

#include "core/services/storage/preferences.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace lirune::i18n {

void LanguageNotifier::loadLanguage() {
    const auto stored = Preferences::instance().getString(QString::fromLatin1(kPreferenceKey));
    // With nothing stored this gives zh_CN, which equals the initial state, so setState returns
    // without a signal.
    setState(AppLanguage::fromCode(stored.value_or(QStringLiteral("zh_CN"))));
}

QCoro::Task<void> LanguageNotifier::setLanguage(AppLanguage language) {
    setState(language);
    auto &prefs = Preferences::instance();
    prefs.setString(QString::fromLatin1(kPreferenceKey), language.code());
    prefs.flush();
    co_return;
}

void LanguageNotifier::setState(AppLanguage language) {
    // Choosing the same language again rebuilds nothing, though setLanguage still writes the code.
    if (_state == language) return;
    _state = language;
    QLocale::setDefault(language.locale());
    Q_EMIT stateChanged(language.value());
    // Widgets rebuild their texts on the standard language-change event.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // sendEvent delivers at once and does not take ownership, so an event on the stack is
            // enough.
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(w, &change);
        }
    }
}

const Provider<LanguageNotifier> languageProvider{"languageProvider", [](AppContainer &) {
                                                      auto n = makeQObject<LanguageNotifier>();
                                                      n->loadLanguage();
                                                      return n;
                                                  }};

} // namespace lirune::i18n
