/*
 * Pairs each stored privacy value with the key of its translated text and looks that text up for
 * display.
 */
#include "features/settings/utils/privacy_choice_texts.h"

namespace lirune::privacy_choices {

const QList<Choice> &visibility() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The values are stored data: editing one would leave choices saved earlier without a match.
    static const QList<Choice> c{{QStringLiteral("所有人"), u"privacy_everybody"},
                                 {QStringLiteral("联系人"), u"privacy_my_contacts"},
                                 {QStringLiteral("无"), u"privacy_nobody"}};
    return c;
}

const QList<Choice> &autoLock() {
    static const QList<Choice> c{{QStringLiteral("立即"), u"auto_lock_immediately"},
                                 {QStringLiteral("1 分钟"), u"auto_lock_one_minute"},
                                 {QStringLiteral("5 分钟"), u"auto_lock_five_minutes"},
                                 {QStringLiteral("1 小时"), u"auto_lock_one_hour"},
                                 {QStringLiteral("5 小时"), u"auto_lock_five_hours"}};
    return c;
}

const QList<Choice> &autoDelete() {
    static const QList<Choice> c{{QStringLiteral("1 个月"), u"auto_delete_one_month"},
                                 {QStringLiteral("3 个月"), u"auto_delete_three_months"},
                                 {QStringLiteral("6 个月"), u"auto_delete_six_months"},
                                 {QStringLiteral("12 个月"), u"auto_delete_twelve_months"}};
    return c;
}

QString shownText(const QString &value, const i18n::AppLocalizations &texts) {
    // Searches the three lists in turn and takes the first match. This works without knowing which
    // setting the value belongs to because no value occurs in two lists; a new choice must keep it
    // so.
    for (const QList<Choice> *list : {&visibility(), &autoLock(), &autoDelete()})
        for (const Choice &choice : *list)
            if (choice.value == value) return texts.get(choice.key);
    return value;
}

} // namespace lirune::privacy_choices
