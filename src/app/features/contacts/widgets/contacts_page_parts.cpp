#include "features/contacts/widgets/contacts_page_parts.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/widgets/chat_list/chat_list_icons.h"

#include <QPainter>

namespace lirune {

ContactsEmptyView::ContactsEmptyView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("contactsEmpty"));
    QImage source(QStringLiteral(":/assets/icons/tab_contacts_active.png"));
    if (!source.isNull()) {
        _picture = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&_picture);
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
    return _filtered ? QStringLiteral("未找到联系人") : QStringLiteral("还没有联系人");
}

QString ContactsEmptyView::hint() const { return _filtered ? QString() : QStringLiteral("点击右上角添加新朋友"); }

void ContactsEmptyView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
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
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    if (underMouse()) p.fillRect(rect(), t.isDark() ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 8));
    ChatListIcons::paint(p, _icon, QRectF(16, height() / 2.0 - 12, 24, 24), t.colors.primary);
    p.setFont(theme::appFont(17));
    p.setPen(t.colors.primary);
    p.drawText(QRect(56, 0, width() - 64, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace lirune
