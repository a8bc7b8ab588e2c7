/*
 * Turns the flat contact list into what the contacts page shows: a filtered list, lettered
 * sections and a text for the last visit. Grouping asks contactSectionLetter() for the letter of
 * each contact and sorts the sections afterwards. The functions keep no state between calls and
 * leave their input unchanged.
 */
#include "features/contacts/utils/contact_grouping.h"

#include "core/utils/pinyin.h"

#include <algorithm>

namespace lirune {

QList<ContactItem> filterContacts(const QList<ContactItem> &contacts, const QString &query) {
    if (query.isEmpty()) return contacts;
    const QString q = query.toLower();
    // An absent user name or bio is no match.
    const auto hit = [&q](const std::optional<QString> &text) { return text && text->toLower().contains(q); };
    QList<ContactItem> out;
    for (const ContactItem &c : contacts)
        if (c.name.toLower().contains(q) || hit(c.username) || hit(c.bio)) out.append(c);
    return out;
}

// "bob" gives "B" and "7up" gives "#". A Han character without a known reading also falls through
// to "#".
QString contactSectionLetter(const QString &name) {
    static const QString kOther = QStringLiteral("#");
    if (name.isEmpty()) return kOther;
    const QChar first = name.front();
    if ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')) return QString(first.toUpper());
    if (pinyin::isHan(first)) {
        const QString reading = pinyin::ofChar(first);
        if (!reading.isEmpty()) return reading.left(1).toUpper();
    }
    return kOther;
}

QList<ContactSection> groupContactsByFirstLetter(const QList<ContactItem> &contacts) {
    QList<ContactSection> sections;
    for (const ContactItem &c : contacts) {
        const QString letter = contactSectionLetter(c.name);
        // Contacts need not arrive sorted: one whose letter was met earlier joins that section,
        // wherever it stands.
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&letter](const ContactSection &s) { return s.letter == letter; });
        if (it == sections.end()) sections.append(ContactSection{letter, {c}});
        else it->contacts.append(c);
    }
    std::stable_sort(sections.begin(), sections.end(), [](const ContactSection &a, const ContactSection &b) {
        const bool aOther = a.letter == u'#', bOther = b.letter == u'#';
        // When exactly one side is "#", a goes first if b is the "#".
        if (aOther != bOther) return bOther;
        return a.letter < b.letter;
    });
    return sections;
}

QString formatLastSeen(Timestamp now, Timestamp lastSeen, const i18n::AppLocalizations &texts) {
    const QString gap = texts.language().value() == i18n::AppLanguage::en ? QStringLiteral(" ") : QString();
    const auto ago = [&](qint64 count, QStringView unit) { return QString::number(count) + gap + texts.get(unit); };
    // Each unit is cut down from the one before: 47 hours are 2820 minutes, then 47 hours, then 1
    // day. A last visit in the future gives a count below 1 and ends at the first case.
    const qint64 minutes = (now.millis() - lastSeen.millis()) / 60000;
    if (minutes < 1) return texts.get(u"just_now");
    if (minutes < 60) return ago(minutes, u"minutes_ago");
    const qint64 hours = minutes / 60;
    if (hours < 24) return ago(hours, u"hours_ago");
    const qint64 days = hours / 24;
    if (days < 7) return ago(days, u"days_ago");
    return texts.get(u"long_time_ago");
}

} // namespace lirune
