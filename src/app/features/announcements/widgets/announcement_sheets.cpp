/*
 * Builds the content of two sheets for announcements: one offers copy and forward, the other
 * explains the channel. Neither sheet acts on a choice itself; a click goes to
 * ui::ModalRoute::closeFrom, with a result code from the options and with none from the about
 * text. Both paint their own handle at the top instead of using a child widget, so the top margins
 * of their layouts have to leave room for it.
 */
#include "features/announcements/widgets/announcement_sheets.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "shared/widgets/chat_list_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {

QPushButton *announcementSheetEntry(const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setFixedHeight(52);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::appFont(17));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding-left: 20px; }"));
    return b;
}

void paintAnnouncementHandle(QWidget *w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(theme::kGrey).lighter(130));
    // The pill runs from 18 px left of the centre to 18 px right of it and from y 8 to y 12; the
    // 24 px top margin of the options sheet keeps its entries below that.
    p.drawRoundedRect(QRectF(w->width() / 2.0 - 18, 8, 36, 4), 2, 2);
}

} // namespace

AnnouncementOptionsSheet::AnnouncementOptionsSheet(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 16);
    layout->setSpacing(0);
    _copy = announcementSheetEntry(i18n::currentTexts().get(u"copy"), this);
    _forward = announcementSheetEntry(i18n::currentTexts().get(u"forward"), this);
    layout->addWidget(_copy);
    layout->addWidget(_forward);
    QObject::connect(_copy, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this, kCopy); });
    QObject::connect(_forward, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this, kForward); });
}

void AnnouncementOptionsSheet::paintEvent(QPaintEvent *) { paintAnnouncementHandle(this); }

QString AnnouncementAboutSheet::bodyText() {
    return i18n::currentTexts().get(u"announcement_about_body");
}

AnnouncementAboutSheet::AnnouncementAboutSheet(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    // Clears the badge that paintEvent draws: the margin is 32 + 64 + 16 = 112 px and the badge
    // ends at 28 + 64 = 92, which leaves 20 px above the title. Change the two together.
    layout->setContentsMargins(24, 32 + 64 + 16, 24, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(i18n::currentTexts().get(u"announcement_about_title"), this);
    title->setFont(theme::appFont(19, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    auto *body = new QLabel(bodyText(), this);
    body->setFont(theme::appFont(15));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    _ok = new QPushButton(i18n::currentTexts().get(u"got_it"), this);
    _ok->setFixedHeight(48);
    _ok->setCursor(Qt::PointingHandCursor);
    const auto &t = theme::AppTheme::active();
    _ok->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; background: %1; color: white; }")
                           .arg(t.colors.primary.name()));
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addSpacing(8);
    layout->addWidget(_ok);
    QObject::connect(_ok, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this); });
}

void AnnouncementAboutSheet::paintEvent(QPaintEvent *) {
    // Must come before p is created: the helper opens its own painter, and Qt allows one active
    // painter on a widget at a time.
    paintAnnouncementHandle(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(width() / 2.0 - 32, 28, 64, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::AppTheme::active().colors.primary);
    p.drawEllipse(badge);
    // The icon gets the 64 px badge less 18 px on each side, a centred square of 28 px.
    ChatListIcons::paint(p, ChatListIcon::megaphone, badge.adjusted(18, 18, -18, -18), Qt::white);
}

} // namespace lirune
