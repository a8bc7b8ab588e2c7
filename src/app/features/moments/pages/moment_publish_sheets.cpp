/*
 * Builds the two bottom sheets of the moment composer, one to choose who may see the post and one
 * to add a topic. Each is a coroutine that lays out a widget, shows it with ui::showBottomSheet
 * and stays suspended until the sheet closes. Rows, chips and buttons end it through
 * ui::ModalRoute::closeFrom, and the value they pass comes back from the await as a QVariant. An
 * invalid QVariant means nothing was chosen and becomes nullopt. Nothing is stored here, so
 * applying the answer is left to the caller.
 */
#include "features/moments/pages/moment_publish_sheets.h"

#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/ui/modal_route.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

namespace {

// The sheet's rows appear in this order. A visibility added to the enum needs an entry here as
// well as a case in the icon, label and description switches, or it can't be chosen.
const MomentVisibility kPublishVisibilities[] = {MomentVisibility::public_, MomentVisibility::contacts,
                                                 MomentVisibility::selected, MomentVisibility::private_};

// The sheets speak the language current when they open.
i18n::AppLocalizations publishSheetTexts() {
    // Without a running container the texts fall back to a default-constructed AppLanguage, so a
    // sheet can still be built.
    AppContainer *c = AppContainer::current();
    return i18n::AppLocalizations(c ? c->read(i18n::languageProvider)->state() : i18n::AppLanguage());
}

LineIcon publishVisibilityIcon(MomentVisibility v) {
    switch (v) {
    case MomentVisibility::public_: return LineIcon::globe;
    case MomentVisibility::contacts: return LineIcon::people;
    case MomentVisibility::selected: return LineIcon::person;
    case MomentVisibility::private_: return LineIcon::lock;
    }
    // Reached only by a value outside the four enumerators, such as one cast from an int. Leaving
    // out a default case lets the compiler warn when a new enumerator is not handled.
    return LineIcon::globe;
}

QLabel *publishSheetLabel(const QString &text, const QColor &color, int px, bool bold, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // Plain text shows characters such as "<" as they are; QLabel would otherwise guess whether
    // the string is rich text.
    l->setTextFormat(Qt::PlainText);
    // QColor::name() yields "#rrggbb", so an alpha in the colour is dropped here. For a label that
    // isn't bold the third placeholder becomes an empty string.
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                         .arg(color.name())
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight:600;") : QString()));
    return l;
}

} // namespace

QString MomentPublishSheets::visibilityLabel(MomentVisibility v, const i18n::AppLocalizations &texts) {
    switch (v) {
    case MomentVisibility::public_: return texts.get(u"public_visibility");
    case MomentVisibility::contacts: return texts.get(u"contacts");
    case MomentVisibility::selected: return texts.get(u"visibility_selected");
    case MomentVisibility::private_: return texts.get(u"visibility_private");
    }
    // A value outside the enumerators gets an empty label rather than a wrong one.
    return {};
}

QString MomentPublishSheets::visibilityDescription(MomentVisibility v, const i18n::AppLocalizations &texts) {
    switch (v) {
    case MomentVisibility::public_: return texts.get(u"visibility_public_hint");
    case MomentVisibility::contacts: return texts.get(u"visibility_contacts_hint");
    case MomentVisibility::selected: return texts.get(u"visibility_selected_hint");
    case MomentVisibility::private_: return texts.get(u"visibility_private_hint");
    }
    return {};
}

// Takes out inner hashes too: " #a#b " is trimmed to "#a#b" and becomes "ab". Input made up of
// hashes and nothing else, like "##", ends up empty, which the topic sheet's submit refuses.
QString MomentPublishSheets::cleanTopic(const QString &typed) {
    QString t = typed.trimmed();
    t.remove(QLatin1Char('#'));
    return t;
}

// The whole sheet is built before the first suspension, so context and current are not touched
// again once the user is choosing. The row matching current is tinted and carries a check mark;
// tapping it closes the sheet with the same value.
QCoro::Task<std::optional<MomentVisibility>> MomentPublishSheets::pickVisibility(QWidget *context,
                                                                                MomentVisibility current,
                                                                                bool isDark) {
    const MomentPalette pal = MomentPalette::of(isDark);
    const i18n::AppLocalizations l = publishSheetTexts();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("visibilitySheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 12, 16, 20);
    col->setSpacing(8);
    col->addWidget(publishSheetLabel(l.get(u"who_can_see"), pal.text, 17, true, sheet), 0, Qt::AlignHCenter);
    for (MomentVisibility v : kPublishVisibilities) {
        const bool selected = v == current;
        auto *row = new QPushButton(sheet);
        row->setObjectName(QStringLiteral("visibility_%1").arg(int(v)));
        // A push button takes its size hint from its own text and icon, and this one has neither.
        // Without the minimum height the layout inside would be squeezed.
        row->setMinimumHeight(60);
        // Alpha 28 of 255 is about 11 percent. HexArgb writes it in front, as "#1c" plus the six
        // colour digits, the order Qt style sheets read. The QPushButton selector keeps the
        // background off the labels inside the row.
        row->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:12px;background:%1;}")
                               .arg(selected ? QColor(pal.accent.red(), pal.accent.green(), pal.accent.blue(), 28)
                                                   .name(QColor::HexArgb)
                                             : QStringLiteral("transparent")));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 12, 6);
        auto *glyph = new QLabel(row);
        glyph->setPixmap(LineIcons::pixmap(publishVisibilityIcon(v), 22, selected ? pal.accent : pal.secondary));
        h->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        // Labels with plain text pass mouse presses on to their parent, so a click on either line
        // still reaches the row's button.
        texts->addWidget(publishSheetLabel(visibilityLabel(v, l), pal.text, 15, true, row));
        texts->addWidget(publishSheetLabel(visibilityDescription(v, l), pal.secondary, 13, false, row));
        h->addLayout(texts, 1);
        if (selected) {
            auto *check = new QLabel(row);
            check->setPixmap(LineIcons::pixmap(LineIcon::checkCircle, 22, pal.accent));
            h->addWidget(check);
        }
        // The enum travels as an int because the sheet's result is a QVariant; the cast after the
        // await turns it back. With sheet as the context object, the connection ends when the
        // sheet is destroyed.
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, v] { ui::ModalRoute::closeFrom(sheet, int(v)); });
        col->addWidget(row);
    }
    auto closed = ui::showBottomSheet(context, sheet);
    const QVariant chosen = co_await closed;
    // Validity is tested rather than the number: a QVariant holding 0 is valid and counts as a
    // choice, while a dismissed sheet gives an invalid one.
    if (!chosen.isValid()) co_return std::nullopt;
    co_return MomentVisibility(chosen.toInt());
}

// The lists are taken by value, so the sheet works on a snapshot of the topics. Typed text goes
// through cleanTopic, whereas a hot topic returns its name just as it was given.
QCoro::Task<std::optional<QString>> MomentPublishSheets::pickTopic(QWidget *context, QList<Topic> hotTopics,
                                                                   QStringList selected, bool isDark) {
    const MomentPalette pal = MomentPalette::of(isDark);
    const i18n::AppLocalizations l = publishSheetTexts();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("topicSheet"));
    // Sixty percent of the window's height, rounded down: a window 801 high gives 480. With no
    // context the sheet keeps its natural height.
    if (QWidget *w = context ? context->window() : nullptr) sheet->setFixedHeight(int(w->height() * 0.6));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(publishSheetLabel(l.get(u"add_topic"), pal.text, 17, true, sheet), 1);
    auto *close = new IconButton(LineIcon::close, sheet);
    close->setObjectName(QStringLiteral("topicSheetClose"));
    close->setIconColor(pal.secondary);
    head->addWidget(close);
    col->addLayout(head);
    auto *entry = new QHBoxLayout;
    auto *hash = publishSheetLabel(QStringLiteral("#"), pal.accent, 17, true, sheet);
    auto *field = new QLineEdit(sheet);
    field->setObjectName(QStringLiteral("customTopicField"));
    field->setPlaceholderText(l.get(u"enter_custom_topic"));
    auto *add = new QPushButton(l.get(u"add"), sheet);
    add->setObjectName(QStringLiteral("addTopicButton"));
    add->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;"
                                      "padding:6px 16px;}")
                           .arg(pal.accent.name()));
    entry->addWidget(hash);
    entry->addWidget(field, 1);
    entry->addWidget(add);
    col->addLayout(entry);
    auto *divider = new QWidget(sheet);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(pal.divider.name()));
    col->addWidget(divider);
    col->addWidget(publishSheetLabel(l.get(u"hot_topics"), pal.text, 15, true, sheet));
    if (hotTopics.isEmpty()) {
        col->addWidget(publishSheetLabel(l.get(u"no_hot_topics"), pal.faint, 14, false, sheet));
    } else {
        auto *flow = new QVBoxLayout;
        QHBoxLayout *line = nullptr;
        for (int i = 0; i < hotTopics.size(); ++i) {
            // Starts a new line at every third chip, so seven topics make lines of 3, 3 and 1.
            // Index 0 also passes the test, which is why line is set before the first chip is
            // added.
            if (i % 3 == 0) {
                line = new QHBoxLayout;
                line->setSpacing(8);
                flow->addLayout(line);
            }
            const Topic &t = hotTopics.at(i);
            // The parts are optional after the name: a hot topic "food" with 12 posts reads "#food
            // 🔥 12", and a count of zero is left out. This text is for display and is not what the
            // chip returns.
            QString text = QStringLiteral("#") + t.name;
            if (t.isHot) text += QStringLiteral(" 🔥");
            if (t.postCount > 0) text += QStringLiteral(" ") + QString::number(t.postCount);
            auto *chip = new QPushButton(text, sheet);
            chip->setObjectName(QStringLiteral("hotTopic_%1").arg(i));
            // Compared by bare name, without "#". A topic already selected is only coloured
            // differently; its chip still closes the sheet with that name.
            const bool on = selected.contains(t.name);
            chip->setStyleSheet(QStringLiteral("QPushButton{border-radius:14px;padding:5px 12px;color:%1;background:%2;"
                                               "border:1px solid %3;}")
                                    .arg(on ? pal.accent.name() : pal.text.name(),
                                         on ? QColor(pal.accent.red(), pal.accent.green(), pal.accent.blue(), 28)
                                                  .name(QColor::HexArgb)
                                            : pal.placeholder.name(),
                                         on ? pal.accent.name() : QStringLiteral("transparent")));
            // Copied for the lambda, since t is merely a reference into the list.
            const QString name = t.name;
            QObject::connect(chip, &QPushButton::clicked, sheet, [sheet, name] { ui::ModalRoute::closeFrom(sheet, name); });
            line->addWidget(chip);
        }
        // The trailing stretch takes up the spare width, so chips keep their size at the left
        // instead of spreading over the line. It is added once the lines are full, as it has to
        // come after the last chip.
        for (int i = 0; i < flow->count(); ++i)
            if (auto *lineLayout = qobject_cast<QHBoxLayout *>(flow->itemAt(i)->layout())) lineLayout->addStretch(1);
        col->addLayout(flow);
    }
    col->addStretch(1);
    // Shared by the add button and the Enter key. When nothing remains after cleaning, the sheet
    // stays open for another try.
    auto submit = [sheet, field] {
        const QString topic = cleanTopic(field->text());
        if (!topic.isEmpty()) ui::ModalRoute::closeFrom(sheet, topic);
    };
    QObject::connect(add, &QPushButton::clicked, sheet, submit);
    QObject::connect(field, &QLineEdit::returnPressed, sheet, submit);
    // Closes without a value, the case the check after the await turns into nullopt.
    QObject::connect(close, &QAbstractButton::clicked, sheet, [sheet] { ui::ModalRoute::closeFrom(sheet); });
    auto closed = ui::showBottomSheet(context, sheet);
    const QVariant chosen = co_await closed;
    if (!chosen.isValid()) co_return std::nullopt;
    co_return chosen.toString();
}

} // namespace lirune
