#include "features/settings/widgets/blocked_users_list.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/avatar_painter.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

BlockedUsersList::BlockedUsersList(QString unblockText, QWidget *parent)
    : QWidget(parent), _unblockText(std::move(unblockText)), _pictures([this] { update(); }) {
    setObjectName(QStringLiteral("blockedUsersList"));
    setMouseTracking(true);
}

void BlockedUsersList::setUsers(QList<BlockedUser> users) {
    _users = std::move(users);
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize BlockedUsersList::sizeHint() const {
    return {360, 16 + rowCount() * (kRowHeight + kRowGap)};
}

QRect BlockedUsersList::rowRect(int row) const {
    return {16, 8 + row * (kRowHeight + kRowGap), width() - 32, kRowHeight};
}

QRect BlockedUsersList::unblockRect(int row) const {
    if (row < 0 || row >= rowCount() || _users[row].userId.isEmpty()) return {};
    const QRect r = rowRect(row);
    const int w = QFontMetrics(theme::appFont(15)).horizontalAdvance(_unblockText) + 24;
    return {r.right() - 8 - w, r.top() + (kRowHeight - 36) / 2, w, 36};
}

void BlockedUsersList::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const QColor card = dark ? QColor(0x1C, 0x1C, 0x1E) : Qt::white;
    const QColor title = dark ? Qt::white : Qt::black;
    const QColor grey(0x8E, 0x8E, 0x93);
    for (int i = 0; i < rowCount(); ++i) {
        const QRect r = rowRect(i);
        if (!r.intersects(event->rect())) continue;
        const BlockedUser &u = _users[i];
        p.setPen(Qt::NoPen);
        p.setBrush(card);
        p.drawRoundedRect(r, 12, 12);
        AvatarSpec spec;
        spec.name = u.nickname;
        spec.imageUrl = u.avatar.value_or(QString());
        spec.colorId = u.id;
        spec.size = 48;
        const QRectF avatar(r.left() + 12, r.top() + (kRowHeight - 48) / 2.0, 48, 48);
        AvatarPainter::paint(p, avatar, spec, _pictures.picture(spec));
        const QRect button = unblockRect(i);
        const int textRight = (button.isNull() ? r.right() - 12 : button.left() - 8);
        const int textLeft = int(avatar.right()) + 12;
        p.setFont(theme::appFont(16, QFont::DemiBold));
        p.setPen(title);
        p.drawText(QRect(textLeft, r.top() + 14, textRight - textLeft, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(u.nickname, Qt::ElideRight, textRight - textLeft));
        p.setFont(theme::appFont(14));
        p.setPen(grey);
        p.drawText(QRect(textLeft, r.top() + 38, textRight - textLeft, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(QStringLiteral("@") + u.username, Qt::ElideRight, textRight - textLeft));
        if (!button.isNull()) {
            p.setFont(theme::appFont(15));
            p.setPen(QColor::fromRgba(theme::kAccent));
            p.drawText(button, Qt::AlignCenter, _unblockText);
        }
    }
}

void BlockedUsersList::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < rowCount(); ++i)
        if (unblockRect(i).contains(event->position().toPoint())) {
            if (onUnblock) onUnblock(_users[i]);
            return;
        }
}

} // namespace lirune
