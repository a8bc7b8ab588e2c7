/*
 * Fills the content pane with a picture and two texts, kept in the vertical centre by equal
 * stretches above and below. setContent() takes its strings from the static texts(), which needs
 * no widget. Nothing here listens for a change of tab or language, so the owner has to call
 * setContent() again for either. Colours take two paths: the labels get theirs through
 * applyColors(), the background is read from the theme at each paint.
 */
#include "features/home/widgets/empty_state_view.h"

#include "core/i18n/app_localizations.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/home/widgets/home_palette.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

EmptyStateView::Texts EmptyStateView::texts(int tab, i18n::AppLanguage language) {
    // By tab: chats, contacts, moments, settings.
    static const char16_t *const lines[4] = {u"select_chat_to_start", u"select_contact_to_start",
                                             u"select_post_for_details", u"select_setting_for_details"};
    static const char16_t *const hints[4] = {u"press_to_start_chat", u"press_to_add_contact", u"click_post_card_hint",
                                             u"click_menu_item_hint"};
    // An index outside 1 to 3 becomes row 0, so tab -1 or 7 shows the chats texts and never reads
    // past the four entries.
    const int row = tab >= 1 && tab <= 3 ? tab : 0;
    const i18n::AppLocalizations l(language);
    return {l.get(lines[row]), l.get(hints[row])};
}

EmptyStateView::EmptyStateView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("emptyStatePicture"));
    picture->setFixedSize(100, 100);
    // The label is the movie's parent because setMovie() does not take ownership.
    _movie = new QMovie(QStringLiteral(":/assets/icons/chat/wink_3bcb645d.gif"), QByteArray(), picture);
    _movie->setScaledSize(QSize(100, 100));
    picture->setMovie(_movie);
    col->addWidget(picture, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    _line = new QLabel(this);
    _line->setObjectName(QStringLiteral("emptyStateLine"));
    _line->setTextFormat(Qt::PlainText);
    _line->setAlignment(Qt::AlignCenter);
    _line->setFont(theme::appFont(16, QFont::Medium));
    col->addWidget(_line);
    col->addSpacing(8);
    _hint = new QLabel(this);
    _hint->setObjectName(QStringLiteral("emptyStateHint"));
    _hint->setTextFormat(Qt::PlainText);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setFont(theme::appFont(13));
    col->addWidget(_hint);
    col->addStretch(1);
    // Needs both labels to exist, so it comes after they are built.
    applyColors();
    setContent(0, i18n::AppLanguage::zhCN);
}

void EmptyStateView::setContent(int tab, i18n::AppLanguage language) {
    const Texts t = texts(tab, language);
    _line->setText(t.line);
    _hint->setText(t.hint);
}

QString EmptyStateView::line() const { return _line->text(); }
QString EmptyStateView::hint() const { return _hint->text(); }

// Changes only the palettes of the two labels, not the widget's own, so the call from
// changeEvent() does not set off another PaletteChange here.
void EmptyStateView::applyColors() {
    const HomePalette palette = HomePalette::of(theme::AppTheme::isDark());
    QPalette lp = _line->palette();
    lp.setColor(QPalette::WindowText, palette.text);
    _line->setPalette(lp);
    QPalette hp = _hint->palette();
    hp.setColor(QPalette::WindowText, palette.hint);
    _hint->setPalette(hp);
}

void EmptyStateView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), HomePalette::of(theme::AppTheme::isDark()).content);
}

// The picture plays only while it is on screen.
void EmptyStateView::showEvent(QShowEvent *) { _movie->start(); }
// After stop(), the next start() plays from the first frame.
void EmptyStateView::hideEvent(QHideEvent *) { _movie->stop(); }

void EmptyStateView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

} // namespace lirune
