/*
 * Paints the chat list page's top bar, its buttons, the search field and the empty view by hand,
 * with colours taken from the current theme. ChatPageBar keeps its buttons and ring as child
 * widgets but paints the title itself. setTitle() and setTrailingText() change the state, then
 * call place() to position the children and update() to repaint. place() and paintEvent() each
 * compute the title's width, so their font and spacing must stay equal or the ring and the text
 * drift apart.
 */
#include "features/chat/widgets/chat_list/chat_page_bar.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "shared/widgets/glass_pieces.h"
#include "shared/widgets/progress_ring.h"

#include <QPainter>

namespace lirune {
namespace {

QColor chatBarTextColor() { return theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E); }
// Nearly transparent (22 of 255 white, 12 of 255 black), so the blurred list still shows through
// the pills.
QColor chatBarPillColor() {
    return theme::AppTheme::isDark() ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 12);
}

} // namespace

ChatBarButton::ChatBarButton(ChatListIcon icon, QWidget *parent)
    : QAbstractButton(parent), _hasIcon(true), _icon(icon) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

ChatBarButton::ChatBarButton(const QString &text, QWidget *parent) : QAbstractButton(parent), _hasIcon(false) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize ChatBarButton::sizeHint() const {
    if (_hasIcon) return {36, 32};
    // 12 px of padding on each side of the text. The font has to match the one in paintEvent(), or
    // the label no longer fits its pill.
    return {QFontMetrics(theme::appFont(15, QFont::Medium)).horizontalAdvance(text()) + 24, 32};
}

void ChatBarButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color.isValid() ? _color : chatBarTextColor();
    if (_hasIcon) {
        // The hover mark is a 28 px circle: the 36 x 32 button less 4 px at the sides and 2 px
        // above and below.
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(chatBarPillColor());
            p.drawEllipse(QRectF(rect()).adjusted(4, 2, -4, -2));
        }
        ChatListIcons::paint(p, _icon, QRectF(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22),
                             isEnabled() ? color : QColor::fromRgba(theme::kGrey));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(chatBarPillColor());
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setFont(theme::appFont(15, QFont::Medium));
    // A text pill takes the accent colour; _color applies to icon buttons.
    p.setPen(isEnabled() ? QColor::fromRgba(theme::kAccent) : QColor::fromRgba(theme::kGrey));
    p.drawText(rect(), Qt::AlignCenter, text());
}

ChatPageBar::ChatPageBar(bool isDesktop, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatPageBar"));
    setFixedHeight(kHeight);
    // On the desktop _edit stays null, which place() checks and users of editButton() must too.
    if (!isDesktop) _edit = new ChatBarButton(chat_texts::text(u"edit"), this);
    _create = new ChatBarButton(ChatListIcon::plusCircle, this);
    _create->setObjectName(QStringLiteral("chatCreateButton"));
    _compose = new ChatBarButton(ChatListIcon::pencil, this);
    _compose->setObjectName(QStringLiteral("chatComposeButton"));
    _trailingText = new ChatBarButton(QString(), this);
    _trailingText->hide();
    _ring = new ProgressRing(14, QColor::fromRgba(theme::kGrey), 2, this);
    _ring->hide();
}

void ChatPageBar::setTitle(const QString &text, bool refreshing) {
    if (text == _title && refreshing == _refreshing) return;
    _title = text;
    _refreshing = refreshing;
    _ring->setVisible(refreshing);
    // The ring's place depends on the title's width, so a new title needs a new layout as well as
    // a repaint.
    place();
    update();
}

void ChatPageBar::setTrailingText(const QString &text) {
    const bool show = !text.isEmpty();
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false while
    // the bar's window is not shown yet, and the comparison would go wrong.
    if (text == _trailingText->text() && show == !_trailingText->isHidden()) return;
    _trailingText->setText(text);
    _trailingText->setVisible(show);
    _create->setVisible(!show);
    _compose->setVisible(!show);
    place();
    update();
}

void ChatPageBar::resizeEvent(QResizeEvent *) { place(); }

void ChatPageBar::place() {
    const int midY = kHeight / 2;
    if (_edit) {
        _edit->resize(_edit->sizeHint());
        _edit->move(12, midY - _edit->height() / 2);
    }
    // Placed from the right edge inwards: in a bar 400 px wide compose starts at 352 and create at
    // 316, side by side, so that one pill can enclose both.
    _compose->setGeometry(width() - 12 - 36, midY - 16, 36, 32);
    _create->setGeometry(_compose->x() - 36, midY - 16, 36, 32);
    _trailingText->resize(_trailingText->sizeHint());
    _trailingText->move(width() - 12 - _trailingText->width(), midY - _trailingText->height() / 2);
    const QFont font = theme::appFont(_refreshing ? 15 : 17, _refreshing ? QFont::Normal : QFont::DemiBold);
    const int textW = QFontMetrics(font).horizontalAdvance(_title);
    // Ring (14) and gap (6) are centred together with the text. With a width of 400 and 80 px of
    // text the total is 100: the ring stands at 150 and paintEvent() starts the text at 170.
    const int total = textW + (_refreshing ? 14 + 6 : 0);
    _ring->move((width() - total) / 2, midY - 7);
}

void ChatPageBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (_backdrop) {
        QImage behind(size(), QImage::Format_ARGB32_Premultiplied);
        behind.fill(Qt::transparent);
        {
            // Lives in its own block so that painting on the image has ended before the image is
            // read for the blur.
            QPainter bp(&behind);
            _backdrop(bp, rect());
        }
        p.drawImage(0, 0, GlassPieces::blurBehind(behind));
        QColor veil = ChatListItem::background(theme::AppTheme::isDark());
        veil.setAlpha(kVeilAlpha);
        p.fillRect(rect(), veil);
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The create button's visibility stands for both trailing buttons, since setTrailingText()
    // switches them together. The pill lies below them because a parent paints before its
    // children.
    if (_create->isVisible()) {
        // The pill behind the two trailing buttons.
        p.setPen(Qt::NoPen);
        p.setBrush(chatBarPillColor());
        const QRect pill = _create->geometry().united(_compose->geometry());
        p.drawRoundedRect(QRectF(pill), pill.height() / 2.0, pill.height() / 2.0);
    }
    const QFont font = theme::appFont(_refreshing ? 15 : 17, _refreshing ? QFont::Normal : QFont::DemiBold);
    const int textW = QFontMetrics(font).horizontalAdvance(_title);
    const int total = textW + (_refreshing ? 14 + 6 : 0);
    const int x = (width() - total) / 2 + (_refreshing ? 20 : 0);
    p.setFont(font);
    p.setPen(_refreshing ? QColor::fromRgba(theme::kGrey) : chatBarTextColor());
    // 2 px wider than measured, so that rounding does not cut the last glyph.
    p.drawText(QRect(x, 0, textW + 2, kHeight), Qt::AlignLeft | Qt::AlignVCenter, _title);
}

ChatSearchField::ChatSearchField(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("chatSearchField"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(36);
}

void ChatSearchField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintAt(p, rect());
}

// Works from `area` alone, so that the widget and another painter get the same picture. The origin
// is moved to the area's corner, and save() and restore() give the caller its painter back
// unchanged.
void ChatSearchField::paintAt(QPainter &p, const QRect &area) const {
    p.save();
    p.translate(area.topLeft());
    const QSize size = area.size();
    // These two hide QWidget's width() and height(), which would give the widget's own size
    // instead of the area's.
    const auto width = [&] { return size.width(); };
    const auto height = [&] { return size.height(); };
    const QRect rect(QPoint(0, 0), size);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xEC, 0xEC, 0xEE));
    p.drawRoundedRect(QRectF(rect), 10, 10);
    const QColor grey = QColor::fromRgba(theme::kGrey);
    const QFont font = theme::appFont(15);
    const QString label = chat_texts::text(u"search");
    const int textW = QFontMetrics(font).horizontalAdvance(label);
    // Icon (18), gap (6) and label are centred as one: an area of 240 with a label of 36 gives x =
    // 90, and the label starts at 114.
    const int x = (width() - (18 + 6 + textW)) / 2;
    ChatListIcons::paint(p, ChatListIcon::search, QRectF(x, height() / 2.0 - 9, 18, 18), grey);
    p.setFont(font);
    p.setPen(grey);
    p.drawText(QRect(x + 24, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.restore();
}

ChatListEmptyView::ChatListEmptyView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatListEmpty"));
    QImage source(QStringLiteral(":/assets/icons/tab_chat_active.png"));
    if (!source.isNull()) {
        _picture = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&_picture);
        // SourceIn keeps the picture's alpha and replaces its colour, which turns the icon into an
        // accent-coloured silhouette.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(_picture.rect(), QColor::fromRgba(theme::kAccent));
    }
}

void ChatListEmptyView::setText(const QString &text) {
    _text = text;
    update();
}

void ChatListEmptyView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The space left below what the page lays over this view's top.
    const QRect area = contentsRect();
    const int block = 56 + 12 + 22;
    // Centred, then raised by a tenth of the height: 500 px gives 205 - 50 = 155. At 100 px the
    // result would be -5, so it is held at 0.
    const int top = area.top() + std::max(0, (area.height() - block) / 2 - area.height() / 10);
    if (!_picture.isNull()) p.drawImage(QRect(area.left() + area.width() / 2 - 28, top, 56, 56), _picture);
    p.setFont(theme::appFont(15));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(area.left(), top + 56 + 12, area.width(), 22), Qt::AlignHCenter | Qt::AlignVCenter, _text);
}

} // namespace lirune
