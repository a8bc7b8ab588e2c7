#pragma once

#include "core/i18n/app_localizations.h"
#include "core/json/timestamp.h"
#include "shared/providers/contact_item.h"

#include <QList>
#include <QString>

namespace lirune {

// One letter of the contacts page and its contacts in the list's order.
struct ContactSection {
    QString letter;
    QList<ContactItem> contacts;
    bool operator==(const ContactSection &) const = default;
};

// The contacts whose name, user name or bio contains the query (letter case
// ignored, no pinyin); every contact for an empty query.
QList<ContactItem> filterContacts(const QList<ContactItem> &contacts, const QString &query);

// The section letter of a name: its first letter A–Z in upper case, the first
// letter of a leading Han character's pinyin, else "#".
QString contactSectionLetter(const QString &name);

// Contacts grouped by letter, keeping the list's order inside each section;
// letters in code-unit order with "#" last.
QList<ContactSection> groupContactsByFirstLetter(const QList<ContactItem> &contacts);

// How long ago a contact was last seen: "刚刚", "N分钟前", "N小时前", "N天前"
// or "很久以前" (whole units, truncated; a time ahead of now is "刚刚"), in
// the language of `texts` (English puts a space after the number).
QString formatLastSeen(Timestamp now, Timestamp lastSeen,
                       const i18n::AppLocalizations &texts = i18n::AppLocalizations(i18n::AppLanguage::zhCN));

} // namespace lirune
