#pragma once

#include "core/i18n/app_localizations.h"

#include <QObject>
#include <QString>
#include <functional>

namespace lirune {

namespace i18n {
class LocalizedTexts;
}

// The fixed texts of a profile sub-page, kept in the current language: each
// bound text is set now and again after every language change while the app
// runs (without a running app it is set once, in Simplified Chinese).
class ProfilePageTexts {
public:
    explicit ProfilePageTexts(QObject *page);

    i18n::AppLocalizations current() const;
    void bind(QObject *target, const QString &key, std::function<void(const QString &)> apply);
    template <typename T, typename Owner>
    void bindTo(T *target, const QString &key, void (Owner::*setter)(const QString &)) {
        bind(target, key, [target, setter](const QString &text) { (target->*setter)(text); });
    }
    // Runs refresh after every language change (texts a page composes itself).
    void onChange(std::function<void()> refresh);

private:
    i18n::LocalizedTexts *_live = nullptr;
};

} // namespace lirune
