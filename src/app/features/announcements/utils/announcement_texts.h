#pragma once

#include "core/i18n/app_localizations.h"
#include "core/json/timestamp.h"

#include <QString>

namespace lirune {

// The texts of the official announcement feed.
class AnnouncementTexts {
public:
    static constexpr int kScrollToTopOffset = 300;

    // The figure beside a card's eye icon: derived from the message id, so a
    // message shows the same figure on every visit (2000 to 9999).
    static int viewFigure(const QString &messageId);
    // A count below 1000 in full, then thousands with one decimal and "k",
    // from 10000 ten thousands with one decimal and "万" (the decimal of the
    // double quotient, correctly rounded: 9950 → "9.9k"); English counts
    // on in thousands.
    static QString countText(qint64 count, const i18n::AppLocalizations &texts = i18n::AppLocalizations(i18n::AppLanguage::zhCN));
    // The label of a day divider: "今天", "昨天", "3月5日" this year, else "2024年12月31日".
    // English says "Today", "Yesterday", "Mar 5", "Dec 31, 2024".
    static QString dividerLabel(Timestamp t, Timestamp now, const i18n::AppLocalizations &texts = i18n::AppLocalizations(i18n::AppLanguage::zhCN));
    // Whether two times fall on different local calendar days.
    static bool differentDay(Timestamp a, Timestamp b);
    // The age of a card: "刚刚", "N分钟前", "N小时前", "N天前", else "MM/dd HH:mm".
    static QString cardTime(Timestamp t, Timestamp now, const i18n::AppLocalizations &texts = i18n::AppLocalizations(i18n::AppLanguage::zhCN));
    // Whether the scroll-to-top button shows at this offset (strictly past 300).
    static bool showsScrollToTop(qint64 offset) { return offset > kScrollToTopOffset; }
};

} // namespace lirune
