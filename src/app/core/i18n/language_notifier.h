#pragma once

#include "core/di/app_container.h"
#include "core/i18n/app_language.h"

#include <QCoroTask>
#include <QObject>

namespace lirune::i18n {

// The current interface language, stored under "app_language". Every view
// that shows localised texts follows stateChanged (widgets also receive a
// QEvent::LanguageChange).
class LanguageNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPreferenceKey = "app_language";

    LanguageNotifier() = default;
    AppLanguage state() const { return _state; }
    // Sets the language at once, then stores its code; completes once written.
    QCoro::Task<void> setLanguage(AppLanguage language);
    // Reads the stored choice (the provider does this right after creating).
    void loadLanguage();

Q_SIGNALS:
    void stateChanged(lirune::i18n::AppLanguage::Value language);

private:
    void setState(AppLanguage language);
    AppLanguage _state = AppLanguage::zhCN;
};

extern const Provider<LanguageNotifier> languageProvider;

} // namespace lirune::i18n
