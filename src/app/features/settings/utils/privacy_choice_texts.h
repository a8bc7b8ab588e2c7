#pragma once

#include "core/i18n/app_localizations.h"

#include <QList>
#include <QString>

namespace lirune::privacy_choices {

// One choice of a privacy picker: the value kept in the preferences and sent
// to the server (the same in every language) and the key of its shown text.
struct Choice {
    QString value;
    const char16_t *key;
};

// Who may see the online status or phone, or add the user to groups.
const QList<Choice> &visibility();
// How soon the app locks itself.
const QList<Choice> &autoLock();
// After how long away the account is deleted.
const QList<Choice> &autoDelete();

// The shown text of a stored value in the given language; a value that is
// none of the choices above is shown as it is.
QString shownText(const QString &value, const i18n::AppLocalizations &texts);

} // namespace lirune::privacy_choices
