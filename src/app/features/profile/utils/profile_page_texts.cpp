#include "features/profile/utils/profile_page_texts.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/localized_texts.h"

namespace lirune {

ProfilePageTexts::ProfilePageTexts(QObject *page) {
    if (AppContainer *container = AppContainer::current()) _live = new i18n::LocalizedTexts(*container, page);
}

i18n::AppLocalizations ProfilePageTexts::current() const { return _live ? _live->current() : i18n::currentTexts(); }

void ProfilePageTexts::bind(QObject *target, const QString &key, std::function<void(const QString &)> apply) {
    if (_live) _live->bind(target, key, std::move(apply));
    else apply(i18n::currentTexts().get(key));
}

void ProfilePageTexts::onChange(std::function<void()> refresh) {
    if (_live) _live->onChange(std::move(refresh));
}

} // namespace lirune
