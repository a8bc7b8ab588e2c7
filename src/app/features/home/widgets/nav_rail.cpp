/*
 * Paints the tab rail and turns pointer positions into tabs. tileRect() and avatarRingRect()
 * compute the geometry for painting, clicks, cursor and tooltips alike, so a change of layout
 * belongs there. The setters store state and, where it is visible, ask for a repaint. A click is
 * only reported through onTabClicked; the highlight moves when the owner answers with
 * setSelected(). The avatar is the one child widget, and it lets the mouse through to the rail.
 */
#include "features/home/widgets/nav_rail.h"

#include "core/i18n/app_localizations.h"
#include "core/services/api/models/user.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/home/widgets/home_palette.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace lirune {
namespace {

// An unknown tab gets the chats icon.
const char *railIconAsset(int tab, bool active) {
    switch (tab) {
    case kTabContacts: return active ? ":/assets/icons/tab_contacts_active.png" : ":/assets/icons/tab_contacts.png";
    case kTabSquare: return active ? ":/assets/icons/tab_moments_active.png" : ":/assets/icons/tab_moments.png";
    case kTabMe: return active ? ":/assets/icons/tab_settings_active.png" : ":/assets/icons/tab_settings.png";
    default: return active ? ":/assets/icons/tab_chat_active.png" : ":/assets/icons/tab_chat.png";
    }
}

// Text from the profile shown as a tooltip: never read as markup.
QString railToolTipText(const QString &text) { return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>"); }

} // namespace

NavRail::NavRail(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navRail"));
    setFixedWidth(kWidth);
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not appear on plain hovering.
    setMouseTracking(true);
    AvatarSpec spec;
    spec.size = kAvatar;
    _avatar = new AvatarWidget(spec, this);
    _avatar->setObjectName(QStringLiteral("railAvatar"));
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents); // the rail takes its clicks
    _avatar->hide();
    placeAvatar();
}

QString NavRail::badgeText(qint64 count) {
    if (count <= 0) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// Does not call onTabClicked, so an owner may call it from that callback without a loop.
void NavRail::setSelected(int tab) {
    if (tab == _selected) return;
    _selected = tab;
    update();
}

void NavRail::setUnreadCount(qint64 count) {
    if (count == _unread) return;
    _unread = count;
    update();
}

// Having a user or not also moves the upper tiles, since tileRect() leaves room for the avatar
// only when there is one. That is why the whole rail is repainted.
void NavRail::setUser(const std::optional<User> &user) {
    _hasUser = user.has_value();
    _avatar->setVisible(_hasUser);
    if (user) {
        AvatarSpec spec;
        spec.name = user->nickname;
        spec.imageUrl = user->avatar.value_or(QString());
        // The colour follows the uuid, with the id standing in when the uuid is empty.
        spec.colorId = user->uuid.isEmpty() ? user->id : user->uuid;
        spec.nicknameColor = user->nicknameColor.value_or(QString());
        spec.size = kAvatar;
        // An equal spec is not set again, so repeated updates of the same user leave the avatar
        // alone.
        if (!(spec == _avatar->spec())) _avatar->setSpec(spec);
        _nickname = user->nickname;
    } else {
        _nickname.clear();
    }
    placeAvatar();
    update();
}

// No repaint is needed: the language shows only in tooltips, which look up their label when they
// open.
void NavRail::setLanguage(i18n::AppLanguage language) { _language = language; }

QString NavRail::tileLabel(int tab) const {
    const i18n::AppLocalizations l10n(_language);
    switch (tab) {
    case kTabChats: return l10n.tabChat();
    case kTabContacts: return l10n.tabContacts();
    case kTabSquare: return l10n.tabSquare();
    case kTabMe: return l10n.tabMe();
    }
    return {};
}

// The side is 36 + 2 * 2 = 40, which puts the ring at x = (68 - 40) / 2 = 14. Without a user the
// rectangle is empty and contains no point, so callers can test it directly.
QRect NavRail::avatarRingRect() const {
    if (!_hasUser) return {};
    const int side = kAvatar + 2 * kRing;
    return QRect((kWidth - side) / 2, kTop, side, side);
}

// The upper tiles are 60 px apart: with a user they start at y = 84, 144 and 204, without one 40
// px higher. The me tile hangs from the bottom edge, so in a rail 600 px high it is at 600 - 16 -
// 4 - 52 = 528. An unknown tab gives an empty rectangle.
QRect NavRail::tileRect(int tab) const {
    const int x = (kWidth - kTile) / 2;
    if (tab == kTabMe) return QRect(x, height() - kBottom - kTileMargin - kTile, kTile, kTile);
    if (tab < kTabChats || tab > kTabSquare) return {};
    int y = kTop + (_hasUser ? kAvatar + 2 * kRing : 0);
    y += tab * (kTile + 2 * kTileMargin) + kTileMargin;
    return QRect(x, y, kTile, kTile);
}

void NavRail::placeAvatar() {
    const QRect ring = avatarRingRect();
    if (!ring.isEmpty()) _avatar->move(ring.left() + kRing, ring.top() + kRing);
}

// The avatar counts as the me tab. The gaps between tiles belong to no tab and give -1.
int NavRail::hitTab(const QPoint &pos) const {
    if (avatarRingRect().contains(pos)) return kTabMe;
    for (int tab : {kTabChats, kTabContacts, kTabSquare, kTabMe})
        if (tileRect(tab).contains(pos)) return tab;
    return -1;
}

QPixmap NavRail::icon(int tab, bool active, const QColor &color) {
    const QString asset = QLatin1String(railIconAsset(tab, active));
    // The colour is part of the key, alpha included, so a theme switch finds or adds its own entry
    // and never gets an icon tinted for the other theme.
    const QString key = asset + QLatin1Char('#') + QString::number(color.rgba(), 16);
    auto it = _icons.constFind(key);
    if (it != _icons.constEnd()) return *it;
    QImage image(asset);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // SourceIn keeps the alpha of the image and replaces its colour, so only the shape of the
        // asset matters. The inner block ends the painter before the image is converted.
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    _icons.insert(key, pixmap);
    return pixmap;
}

void NavRail::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    const HomePalette palette = HomePalette::of(dark);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), palette.page);
    p.setPen(QPen(palette.railBorder, 0.5));
    // A 0.5 px pen centred 0.25 px from the edge covers exactly the last half pixel of the rail.
    p.drawLine(QPointF(kWidth - 0.25, 0), QPointF(kWidth - 0.25, height()));

    if (_hasUser) {
        // The stroke is centred on its path, so the path is moved in by half the 2 px pen to keep
        // the ring inside its rectangle.
        const QRectF ring = QRectF(avatarRingRect()).adjusted(kRing / 2.0, kRing / 2.0, -kRing / 2.0, -kRing / 2.0);
        p.setPen(QPen(_selected == kTabMe ? accent : QColor(Qt::transparent), kRing));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
    }

    for (int tab : {kTabChats, kTabContacts, kTabSquare, kTabMe}) {
        const QRect tile = tileRect(tab);
        const bool selected = tab == _selected;
        if (selected) {
            QColor fill = accent;
            fill.setAlphaF(0.15);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(tile), 12, 12);
        }
        // QRect::center() rounds down for an even size. For a tile at x = 8 it is 33, and 33 - 12
        // + 1 = 22 leaves 14 px on either side of the icon.
        const QRect iconRect(tile.center().x() - kIcon / 2 + 1, tile.center().y() - kIcon / 2 + 1, kIcon, kIcon);
        p.drawPixmap(iconRect, icon(tab, selected, selected ? accent : palette.inactiveIcon));

        if (tab == kTabChats && _unread > 0) {
            const QString text = badgeText(_unread);
            QFont font = theme::appFont(10, QFont::DemiBold);
            const int textWidth = QFontMetrics(font).horizontalAdvance(text);
            // Text 7 px wide gets the minimum of 18, which makes a circle; text 22 px wide gets a
            // pill of 32.
            const int w = std::max(kBadgeMinWidth, textWidth + 10);
            // right() is the last pixel inside the tile, hence the + 1. The pill's right edge
            // stays fixed, and longer text grows to the left.
            const QRect pill(tile.right() + 1 - kBadgeInset - w, tile.top() + kBadgeInset, w, kBadgeMinWidth);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawRoundedRect(QRectF(pill), pill.height() / 2.0, pill.height() / 2.0);
            p.setPen(Qt::white);
            p.setFont(font);
            p.drawText(pill, Qt::AlignCenter, text);
        }
    }
}

void NavRail::resizeEvent(QResizeEvent *) { placeAvatar(); }

void NavRail::mouseMoveEvent(QMouseEvent *event) {
    const int tab = hitTab(event->position().toPoint());
    if (tab != _hovered) {
        _hovered = tab;
        setCursor(tab >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void NavRail::leaveEvent(QEvent *) {
    // Forgetting the tile makes the next move onto it set the cursor again.
    _hovered = -1;
    unsetCursor();
}

void NavRail::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const int tab = hitTab(event->position().toPoint());
    if (tab >= 0 && onTabClicked) onTabClicked(tab);
}

bool NavRail::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QPoint pos = help->pos();
    if (avatarRingRect().contains(pos)) {
        QToolTip::showText(help->globalPos(), railToolTipText(_nickname), this, avatarRingRect());
        return true;
    }
    for (int tab : {kTabChats, kTabContacts, kTabSquare, kTabMe}) {
        const QRect tile = tileRect(tab);
        if (!tile.contains(pos)) continue;
        // Above the tile, not under the pointer.
        const int tipHeight = QFontMetrics(QToolTip::font()).height() + 8;
        // With a font height of 16 the tip is asked for 16 + 8 + 20 = 44 px above the tile's top.
        // Passing the tile as the area lets Qt hide the tip once the pointer leaves it.
        const QPoint at = mapToGlobal(QPoint(tile.left(), tile.top() - tipHeight - 20));
        QToolTip::showText(at, railToolTipText(tileLabel(tab)), this, tile);
        return true;
    }
    // Over a gap, a tip left from a tile is taken down.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace lirune
