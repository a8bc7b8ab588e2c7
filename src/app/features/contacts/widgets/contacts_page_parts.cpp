/*
 * Draws the small pieces around the contacts list by hand: the empty state, the letter bubble and
 * the action rows. Setters store a value and request a repaint, and the paint handlers do the
 * layout. An action tile's paint event uses the same routine that paints it into a foreign
 * painter, and the container of the two tiles repeats its own layout there.
 */
#include "features/contacts/widgets/contacts_page_parts.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/chat_list_icons.h"

#include <QPainter>

namespace lirune {

ContactsEmptyView::ContactsEmptyView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("contactsEmpty"));
    QImage source(QStringLiteral(":/assets/icons/tab_contacts_active.png"));
    if (!source.isNull()) {
        _picture = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&_picture);
        // SourceIn keeps the picture's alpha and replaces its colour, so the fill recolours the
        // shape and leaves the transparent parts transparent.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(_picture.rect(), theme::AppTheme::active().colors.primary);
    }
}

void ContactsEmptyView::setFiltered(bool filtered) {
    if (filtered == _filtered) return;
    _filtered = filtered;
    update();
}

QString ContactsEmptyView::line() const {
    return i18n::currentTexts().get(_filtered ? u"no_contacts_found" : u"no_contacts_yet");
}

QString ContactsEmptyView::hint() const {
    return _filtered ? QString() : i18n::currentTexts().get(u"click_to_add_friends");
}

void ContactsEmptyView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture, gap and line take 94 px, and the hint adds 26 for 120. The block sits a tenth
    // of the height above the middle: at height 600 without a filter, top is 240 - 60 = 180. A
    // short widget stops at 0 so that the picture is not cut off.
    const int block = 56 + 16 + 22 + (_filtered ? 0 : 26);
    const int top = std::max(0, (height() - block) / 2 - height() / 10);
    if (!_picture.isNull()) p.drawImage(QRect(width() / 2 - 28, top, 56, 56), _picture);
    p.setFont(theme::appFont(16, QFont::Medium));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(0, top + 56 + 16, width(), 22), Qt::AlignHCenter | Qt::AlignVCenter, line());
    if (!_filtered) {
        p.setFont(theme::appFont(14));
        p.drawText(QRect(0, top + 56 + 16 + 26, width(), 20), Qt::AlignHCenter | Qt::AlignVCenter, hint());
    }
}

ContactsLetterBubble::ContactsLetterBubble(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(60, 60);
    // A child hidden explicitly stays hidden when its parent is shown, so the bubble needs its own
    // show().
    hide();
}

void ContactsLetterBubble::setLetter(const QString &letter) {
    _letter = letter;
    update();
}

void ContactsLetterBubble::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme::AppTheme::active().colors.primary;
    fill.setAlphaF(0.9);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.setPen(Qt::white);
    p.setFont(theme::appFont(32, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, _letter);
}

ContactActionTile::ContactActionTile(ChatListIcon icon, const QString &title, QWidget *parent)
    : QAbstractButton(parent), _icon(icon) {
    setText(title);
    setFixedHeight(52);
    setCursor(Qt::PointingHandCursor);
}

void ContactActionTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &t = theme::AppTheme::active();
    // The hover tint stays out of paintAt(), which must give the look at rest.
    if (underMouse()) p.fillRect(rect(), t.isDark() ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 8));
    paintAt(p, rect());
}

void ContactActionTile::paintAt(QPainter &p, const QRect &rect) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    // The icon spans 16 to 40 from the left and the title starts at 56; the title's width of 64
    // less than the row leaves 8 px free at the right.
    ChatListIcons::paint(p, _icon, QRectF(rect.left() + 16, rect.center().y() + 0.5 - 12, 24, 24), t.colors.primary);
    p.setFont(theme::appFont(17));
    p.setPen(t.colors.primary);
    p.drawText(QRect(rect.left() + 56, rect.top(), rect.width() - 64, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    p.restore();
}

ContactActionRows::ContactActionRows(QWidget *parent) : QWidget(parent) {
    _group = new ContactActionTile(ChatListIcon::group, QString(), this);
    _channel = new ContactActionTile(ChatListIcon::megaphone, QString(), this);
    _group->setObjectName(QStringLiteral("createGroupTile"));
    _channel->setObjectName(QStringLiteral("createChannelTile"));
    // The two tiles fill 0 to 104; the one extra pixel row holds the hairline, which would
    // otherwise fall outside the widget.
    setFixedHeight(kHeight);
}

void ContactActionRows::resizeEvent(QResizeEvent *) {
    _group->setGeometry(0, 0, width(), kTileHeight);
    _channel->setGeometry(0, kTileHeight, width(), kTileHeight);
}

void ContactActionRows::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(QRectF(0, 2 * kTileHeight, width(), 0.5), theme::AppTheme::active().divider.color);
}

// Positions come from the given rectangle and not from the tiles' geometry, so this works before
// the widget was ever laid out.
void ContactActionRows::paintAt(QPainter &p, const QRect &rect) const {
    _group->paintAt(p, QRect(rect.left(), rect.top(), rect.width(), kTileHeight));
    _channel->paintAt(p, QRect(rect.left(), rect.top() + kTileHeight, rect.width(), kTileHeight));
    p.fillRect(QRectF(rect.left(), rect.top() + 2 * kTileHeight, rect.width(), 0.5),
               theme::AppTheme::active().divider.color);
}

} // namespace lirune
