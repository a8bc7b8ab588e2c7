#pragma once

// The fixed texts a view shows: the texts of its visible widgets and those the
// painted rows, switches, sheets and bars draw themselves (a painted control
// without an accessor names its text as its accessible name). The settings
// and profile views have no meta-object of their own, so they are told apart
// by their type.
#include "core/di/app_container.h"
#include "core/i18n/app_language.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/localization_table.h"
#include "features/moments/widgets/composer_tool_button.h"
#include "features/profile/widgets/member_cell.h"
#include "features/profile/widgets/profile_action_button.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "features/profile/widgets/profile_cell.h"
#include "features/settings/widgets/selection_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "shared/widgets/page_top_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>

namespace lirune::test {

inline QStringList shownTexts(QWidget *root) {
    QStringList out;
    if (!root) return out;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->isVisibleTo(root) && w != root) continue;
        out << w->toolTip() << w->accessibleName();
        if (auto *label = qobject_cast<QLabel *>(w)) out << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w)) out << button->text();
        // What was typed into a field is the user's, not the view's.
        if (auto *field = qobject_cast<QLineEdit *>(w)) out << field->placeholderText();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) out << edit->placeholderText();
        if (auto *row = dynamic_cast<SettingsListRow *>(w))
            out << row->title() << row->subtitle() << row->value().value_or(QString()) << row->onlineBadge();
        if (auto *row = dynamic_cast<SettingsSwitchRow *>(w)) out << row->title() << row->subtitle();
        if (auto *sheet = dynamic_cast<SelectionSheet *>(w)) {
            out << sheet->title();
            for (const SelectionOption &o : sheet->options()) out << o.label << o.subtitle;
        }
        if (auto *bar = dynamic_cast<PageTopBar *>(w)) out << bar->title();
        if (auto *tool = dynamic_cast<ComposerToolButton *>(w)) out << tool->label();
        if (auto *cell = dynamic_cast<ProfileCell *>(w)) out << cell->titleLine();
        if (auto *cell = dynamic_cast<ProfileInfoCell *>(w)) out << cell->label() << cell->value();
        if (auto *count = dynamic_cast<CountTrailing *>(w)) out << count->text();
        if (auto *member = dynamic_cast<MemberCell *>(w)) out << member->roleTag() << member->statusLine();
        if (auto *action = dynamic_cast<ProfileActionButton *>(w)) out << action->label();
        if (auto *sheet = qobject_cast<ProfileActionSheet *>(w)) {
            out << sheet->title().value_or(QString()) << sheet->message().value_or(QString())
                << ProfileActionSheet::cancelLabel();
            for (const ProfileActionSheetItem &item : sheet->items()) out << item.label;
        }
    }
    out.removeAll(QString());
    return out;
}

// The texts holding a CJK ideograph.
inline QStringList hanTexts(const QStringList &texts) {
    QStringList out;
    for (const QString &text : texts) {
        for (const QChar c : text) {
            if (c.script() == QChar::Script_Han) {
                out << text;
                break;
            }
        }
    }
    return out;
}

// The characters of the Simplified Chinese texts that no Traditional Chinese
// text of the table uses (设, 线, 联 ...): Simplified-only forms.
inline const QSet<QChar> &simplifiedOnlyCharacters() {
    static const QSet<QChar> chars = [] {
        const auto &table = i18n::LocalizationTable::builtIn();
        QSet<QChar> simplified, traditional;
        for (const QString &key : table.keys(u"zh_CN")) {
            for (const QChar c : *table.find(u"zh_CN", key)) simplified.insert(c);
            if (const QString *t = table.find(u"zh_TW", key))
                for (const QChar c : *t) traditional.insert(c);
        }
        return simplified - traditional;
    }();
    return chars;
}

// The texts that do not belong in `language`: any Chinese in English, any
// Simplified-only form in Traditional Chinese.
inline QStringList textsForeignTo(const QStringList &texts, i18n::AppLanguage language) {
    if (language.value() == i18n::AppLanguage::en) return hanTexts(texts);
    QStringList out;
    if (language.value() != i18n::AppLanguage::zhTW) return out;
    for (const QString &text : texts) {
        for (const QChar c : text) {
            if (simplifiedOnlyCharacters().contains(c)) {
                out << text;
                break;
            }
        }
    }
    return out;
}

// The rows of a test that reads a view outside Simplified Chinese: English
// and Traditional Chinese, each with the view built in the language
// ("opened") and switched to it from Simplified Chinese while on screen
// ("live"). The columns "language" (an AppLanguage::Value) and "live" come
// after the test's own columns, which `lead` streams into each row; `name`
// leads the row names ("<name> en opened").
template <typename Lead>
void addLanguageRows(const QByteArray &name, Lead lead) {
    for (const auto language : {i18n::AppLanguage::en, i18n::AppLanguage::zhTW})
        for (const bool live : {false, true}) {
            QByteArray tag = name.isEmpty() ? QByteArray() : name + ' ';
            tag += i18n::AppLanguage(language).code().toLatin1() + (live ? " live" : " opened");
            QTestData &row = QTest::newRow(tag.constData());
            lead(row);
            row << int(language) << live;
        }
}
inline void addLanguageRows() {
    addLanguageRows({}, [](QTestData &) {});
}
inline void addLanguageColumns() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("live");
}

// One row of addLanguageRows walked on a running app. Made before the view
// opens, it sets the language the view opens in (Simplified Chinese for a
// "live" row); switchLive() once the view is up switches a live row to the
// row's language. On leaving, the app speaks Simplified Chinese again, also
// when a check failed on the way.
class LanguageWalk {
public:
    LanguageWalk(AppContainer &container, int language, bool live, std::function<void()> settle)
        : _container(container), _shownIn(static_cast<i18n::AppLanguage::Value>(language)), _live(live),
          _settle(std::move(settle)) {
        set(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : _shownIn);
    }
    ~LanguageWalk() { set(i18n::AppLanguage(i18n::AppLanguage::zhCN)); }
    LanguageWalk(const LanguageWalk &) = delete;
    LanguageWalk &operator=(const LanguageWalk &) = delete;

    i18n::AppLanguage shownIn() const { return _shownIn; }
    bool live() const { return _live; }
    void switchLive() {
        if (_live) set(_shownIn);
    }

private:
    void set(i18n::AppLanguage language) {
        QCoro::waitFor(_container.read(i18n::languageProvider)->setLanguage(language));
        if (_settle) _settle();
    }

    AppContainer &_container;
    const i18n::AppLanguage _shownIn;
    const bool _live;
    std::function<void()> _settle;
};

} // namespace lirune::test
