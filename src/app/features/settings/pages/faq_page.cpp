/*
 * Builds a searchable page of questions out of a fixed table of localisation keys. faqCategories
 * turns the table into translated texts, filterFaq narrows them by the search text, and rebuild
 * draws what is left as cards. A new search text repeats this path from the filter on, a new
 * language from the table on. A tap on a question opens an answer sheet, whose negative button
 * leads on to the support sheet, where a contact is copied to the clipboard. The sheets can
 * outlive the page, so their callbacks reach it through a QPointer and test that first.
 */
#include "features/settings/pages/faq_page.h"

#include "core/config/config_file.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

namespace {

// The categories by key: "faq_cat_<name>" holds the title, and each item
// "<stem>" the question "faq_q_<stem>" and the answer "faq_a_<stem>".
struct FaqCategoryKeys {
    const char *name;
    const char *icon;
    // Written as 0xAARRGGBB. rebuild reads it with QColor::fromRgba, which honours the top byte,
    // so a colour without 0xFF there would come out transparent.
    QRgb color;
    // Five is the longest list in the table, and "chat" fills it without leaving a null, so a
    // reader has to stop at the end of the array as well as at a null. A sixth stem needs a larger
    // bound here, or the table does not compile.
    const char *items[5]; // unused places are null
};

// The order of the rows and stems is the order on screen. Adding a stem such as "recall" makes the
// page look up both "faq_q_recall" and "faq_a_recall", so the two texts belong in the
// localisations together.
const FaqCategoryKeys kFaqCategoryKeys[] = {
    {"getting_started", "rocket", 0xFF1E9AFE, {"register", "add_contact", "create_group", "create_channel"}},
    {"contacts", "people", 0xFF5856D6, {"empty_contacts", "online_status_live", "contact_remark"}},
    {"chat", "chat", 0xFFFF9500, {"send_failed", "recall", "send_media", "edit_delete", "clear_history"}},
    {"moments", "compass", 0xFFFF2D55, {"publish_moment", "like_comment", "hide_moment", "report_content"}},
    {"privacy", "shield", 0xFF34C759, {"chat_security", "block_someone", "manage_devices", "delete_my_account"}},
    {"account", "gear", 0xFFAF52DE, {"change_profile", "change_password", "chat_background", "notifications"}},
};

} // namespace

// The result holds finished strings, not keys, so it stays in the language of `texts` and has to
// be built again when the language changes.
QList<FAQCategory> faqCategories(const i18n::AppLocalizations &texts) {
    QList<FAQCategory> categories;
    for (const FaqCategoryKeys &keys : kFaqCategoryKeys) {
        FAQCategory category{texts.get(QStringLiteral("faq_cat_") + QLatin1String(keys.name)),
                             QString::fromLatin1(keys.icon), keys.color, {}};
        for (const char *stem : keys.items) {
            // The initialisers fill each array from the front, so the first null ends the list:
            // "contacts" has three stems and stops at index 3, while "chat" ends with the loop
            // itself.
            if (!stem) break;
            category.items.append({texts.get(QStringLiteral("faq_q_") + QLatin1String(stem)),
                                   texts.get(QStringLiteral("faq_a_") + QLatin1String(stem))});
        }
        categories.append(category);
    }
    return categories;
}

// An empty search gives back the full list. Otherwise a question stays when the text occurs in its
// question or its answer; the category title is not searched, so a word found only in a title
// matches nothing.
QList<FAQCategory> filterFaq(const QList<FAQCategory> &categories, const QString &search) {
    if (search.isEmpty()) return categories;
    const QString needle = search.toLower();
    QList<FAQCategory> out;
    for (const FAQCategory &c : categories) {
        // The copy keeps the title, icon and colour and has its questions filled in anew. The
        // input stays whole, which lets the next search start from all questions again and not
        // from the last result.
        FAQCategory kept = c;
        kept.items.clear();
        for (const FAQItem &item : c.items)
            if (item.question.toLower().contains(needle) || item.answer.toLower().contains(needle)) kept.items.append(item);
        // Categories without a match are dropped, so an empty result means that nothing matched;
        // rebuild relies on this to show the empty state.
        if (!kept.items.isEmpty()) out.append(kept);
    }
    return out;
}

namespace {

// Reads the language at the moment of the call. Texts fetched this way do not change afterwards,
// unlike those bound through LiveTexts.
i18n::AppLocalizations faqTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

QLabel *faqLabel(const QString &text, double size, QWidget *parent, int weight = QFont::Normal) {
    auto *l = new QLabel(text, parent);
    // Without this Qt guesses the format, and a text that looks like markup would be rendered as
    // rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::appFont(size, weight));
    return l;
}

} // namespace

// The search field, the list host and the empty state are created once and stay; only the cards in
// the list host are replaced. The signals that lead to rebuild are connected after these widgets
// exist, because rebuild uses _list and _empty.
FAQPage::FAQPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop), _categories(faqCategories(faqTexts(container))) {
    setObjectName(QStringLiteral("faqPage"));
    auto *texts = i18n::LiveTexts::of(this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    // The frame can leave `bar` null, and then there is no title to bind.
    if (bar) texts->bindTo(bar, QStringLiteral("faq_title"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();
    _search = new QLineEdit(inner);
    _search->setObjectName(QStringLiteral("faqSearch"));
    texts->bindTo(_search, QStringLiteral("search_question"), &QLineEdit::setPlaceholderText);
    _search->setClearButtonEnabled(true);
    _search->addAction(LineIcons::icon(LineIcon::search, 18, QColor(0x8A8A8A)), QLineEdit::LeadingPosition);
    _search->setMinimumHeight(40);
    col->addWidget(_search);
    // A host of its own lets rebuild empty the list layout completely without touching the search
    // field above or the empty state below.
    auto *listHost = new QWidget(inner);
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 8, 0, 0);
    _list->setSpacing(12);
    col->addWidget(listHost);
    _empty = new QWidget(inner);
    _empty->setObjectName(QStringLiteral("faqEmpty"));
    auto *emptyCol = new QVBoxLayout(_empty);
    auto *emptyText = faqLabel(QString(), 15, _empty);
    emptyText->setObjectName(QStringLiteral("faqEmptyText"));
    texts->bindTo(emptyText, QStringLiteral("no_questions_found"), &QLabel::setText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    auto *help = new QPushButton(_empty);
    texts->bindTo(help, QStringLiteral("contact_support_for_help"), &QPushButton::setText);
    help->setObjectName(QStringLiteral("faqEmptySupport"));
    help->setFlat(true);
    connect(help, &QPushButton::clicked, this, [this] { _contactSupport(); });
    emptyCol->addWidget(help, 0, Qt::AlignHCenter);
    col->addWidget(_empty);
    // Takes up the spare height, so that a short list stays at the top instead of being spread
    // over the page.
    col->addStretch(1);
    if (!isDesktop) {
        // A child of the page itself and in no layout, so it floats above the scrolling column.
        // rebuild finds it by its object name, which must therefore stay the same in both places.
        // The radius of 28 is half of 56 and makes it a circle.
        auto *fab = new QPushButton(this);
        fab->setObjectName(QStringLiteral("faqSupportButton"));
        texts->bindTo(fab, QStringLiteral("contact_support"), &QWidget::setToolTip);
        fab->setIcon(LineIcons::icon(LineIcon::people, 24, Qt::white));
        fab->setFixedSize(56, 56);
        fab->setStyleSheet(QStringLiteral("QPushButton { background: #1E9AFE; border-radius: 28px; }"));
        connect(fab, &QPushButton::clicked, this, [this] { _contactSupport(); });
        fab->raise();
    }
    // Typing only filters the stored categories again; their texts are not looked up anew.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        _searchText = t;
        rebuild();
    });
    // The questions are looked up again in the new language; the search stays.
    texts->onChange([this] {
        _categories = faqCategories(faqTexts(_container));
        rebuild();
    });
    rebuild();
}

FAQPage::~FAQPage() = default;

QStringList FAQPage::shownHeaders() const { return _headers; }

// Throws away all cards and makes new ones from the current categories and search text. _headers
// is refilled in the same pass, so it matches the cards in number and order.
void FAQPage::rebuild() {
    // Taking index 0 each time moves the rest up until takeAt returns null. The layout hands over
    // the item but does not delete its widget, so the two are disposed of separately.
    while (QLayoutItem *item = _list->takeAt(0)) {
        // Gone from the screen at once, deleted once the event in hand is done.
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    _headers.clear();
    const QList<FAQCategory> shown = filterFaq(_categories, _searchText);
    const QString questions = faqTexts(_container).get(u"questions_count");
    for (const FAQCategory &c : shown) {
        auto *card = new SettingsCard(_list->parentWidget());
        card->setObjectName(QStringLiteral("faqCategory"));
        auto *header = new SettingsListRow(card);
        header->setTitle(c.title);
        header->setTitleColor(QColor::fromRgba(c.color));
        // Counts the questions that passed the filter, not those the category has in total: with
        // two matches in "chat" the row reads 2, although the table lists five.
        const QString count = QString::number(c.items.size()) + QLatin1Char(' ') + questions;
        header->setValue(count);
        header->setCursor(Qt::ArrowCursor);
        card->addRow(header);
        _headers << c.title + QLatin1Char('|') + count;
        for (const FAQItem &item : c.items) {
            auto *row = new SettingsListRow(card);
            row->setObjectName(QStringLiteral("faqQuestion"));
            row->setTitle(item.question);
            row->setChevron(true);
            // The item is captured by value, because `shown` ends with this call and the tap comes
            // later.
            row->onTap = [this, item] { _showAnswer(item); };
            card->addRow(row);
        }
        _list->addWidget(card);
    }
    _empty->setVisible(shown.isEmpty());
    // Only the layout that is not for the desktop creates this button; on the desktop findChild
    // returns null.
    if (QWidget *fab = findChild<QWidget *>(QStringLiteral("faqSupportButton"))) {
        fab->move(width() - 72, height() - 72);
        fab->raise();
    }
}

// Fetches its texts once on opening. The sheet is made without a parent and handed to
// showBottomSheet; its buttons end it through ModalRoute::closeFrom.
void FAQPage::_showAnswer(const FAQItem &item) {
    HapticFeedback::selection();
    const i18n::AppLocalizations l = faqTexts(_container);
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("faqAnswerSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    col->addWidget(faqLabel(item.question, 18, sheet, QFont::DemiBold));
    auto *answer = faqLabel(item.answer, 15, sheet);
    answer->setObjectName(QStringLiteral("faqAnswer"));
    col->addWidget(answer);
    col->addWidget(faqLabel(l.get(u"was_this_helpful"), 14, sheet));
    auto *buttons = new QHBoxLayout;
    auto *yes = new QPushButton(LineIcons::icon(LineIcon::heart, 18, QColor(0x34C759)), l.get(u"helpful"), sheet);
    yes->setObjectName(QStringLiteral("faqHelpful"));
    auto *no = new QPushButton(LineIcons::icon(LineIcon::close, 18, QColor(0xFF3B30)), l.get(u"not_helpful"), sheet);
    no->setObjectName(QStringLiteral("faqNotHelpful"));
    buttons->addWidget(yes, 1);
    buttons->addWidget(no, 1);
    col->addLayout(buttons);
    // Becomes null when the page is destroyed while the sheet is open. The connections below use
    // the sheet as their context, so they end with the sheet and not with the page.
    QPointer<FAQPage> self(this);
    connect(yes, &QPushButton::clicked, sheet, [self, sheet] {
        ui::ModalRoute::closeFrom(sheet);
        if (self) ui::MessageBar::show(self, faqTexts(self->_container).get(u"thank_you_feedback"));
    });
    connect(no, &QPushButton::clicked, sheet, [self, sheet] {
        // The answer sheet is closed first; the support sheet is then opened from the page, not
        // from the sheet that is going away.
        ui::ModalRoute::closeFrom(sheet);
        if (self) self->_contactSupport();
    });
    (void)ui::showBottomSheet(this, sheet);
}

// Reached from the floating button, from the button in the empty state and from the negative
// answer in the answer sheet.
void FAQPage::_contactSupport() {
    HapticFeedback::selection();
    const i18n::AppLocalizations l = faqTexts(_container);
    const ConfigFile config = ConfigFile::load();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("faqSupportSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto *title = faqLabel(l.get(u"contact_support"), 18, sheet, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = faqLabel(l.get(u"support_description"), 14, sheet);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto *card = new SettingsCard(sheet);
    auto *online = new SettingsListRow(card);
    online->setObjectName(QStringLiteral("faqOnlineSupport"));
    online->setTitle(l.get(u"online_support"));
    online->setSubtitle(l.get(u"online_support_hint"));
    online->setChevron(true);
    card->addRow(online);
    auto *qq = new SettingsListRow(card);
    qq->setObjectName(QStringLiteral("faqQqSupport"));
    qq->setTitle(l.get(u"qq_support"));
    qq->setSubtitle(QStringLiteral("QQ：") + config.qqSupportNumber);
    qq->setChevron(true);
    card->addRow(qq);
    col->addWidget(card);
    QPointer<FAQPage> self(this);
    // Both contacts are copied into strings of their own, since `config` is gone by the time a row
    // is tapped.
    const QString link = config.onlineSupportLink;
    const QString number = config.qqSupportNumber;
    // The link is copied whether or not the page still exists; only the message needs the page.
    // The other row works the same way.
    online->onTap = [self, sheet, link] {
        ui::ModalRoute::closeFrom(sheet);
        QGuiApplication::clipboard()->setText(link);
        if (self) ui::MessageBar::show(self, faqTexts(self->_container).get(u"online_support_link_copied"));
    };
    qq->onTap = [self, sheet, number] {
        ui::ModalRoute::closeFrom(sheet);
        QGuiApplication::clipboard()->setText(number);
        if (self)
            ui::MessageBar::show(self, QStringLiteral("QQ ") + number + QLatin1Char(' ') +
                                           faqTexts(self->_container).get(u"qq_number_copied"));
    };
    (void)ui::showBottomSheet(this, sheet);
}

} // namespace lirune
