#include "features/profile/widgets/profile_action_sheet.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {
const QColor kSheetRed(0xFF, 0x3B, 0x30);
QColor sheetCardColor() { return theme::AppTheme::isDark() ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white); }
QColor sheetDividerColor() { return theme::AppTheme::isDark() ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30); }
QColor sheetGrey() { return QColor(0x8E, 0x8E, 0x93); }
} // namespace

ProfileActionSheet::ProfileActionSheet(std::optional<i18n::LiveText> title, std::optional<i18n::LiveText> message,
                                       QList<ProfileActionSheetItem> items, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _message(std::move(message)), _items(std::move(items)) {
    setObjectName(QStringLiteral("profileActionSheet"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(sizeHint().height());
}

ProfileActionSheet *ProfileActionSheet::show(QWidget *context, std::optional<i18n::LiveText> title,
                                             std::optional<i18n::LiveText> message, QList<ProfileActionSheetItem> items) {
    auto *sheet = new ProfileActionSheet(std::move(title), std::move(message), std::move(items));
    ui::ModalOptions options;
    options.transparentSheet = true;
    (void)ui::showBottomSheet(context, sheet, options);
    return sheet;
}

void ProfileActionSheet::closeFrom(QWidget *content) { ui::ModalRoute::closeFrom(content); }

int ProfileActionSheet::headerHeight() const {
    if (!hasHeader()) return 0;
    int h = 14;
    if (_title) h += 20;
    if (_message) h += 20;
    return h + 14;
}

QRect ProfileActionSheet::firstCard() const {
    const int h = headerHeight() + int(_items.size()) * kRowHeight;
    return QRect(kMargin, kMargin, width() - 2 * kMargin, h);
}

QRect ProfileActionSheet::itemRect(int index) const {
    const QRect card = firstCard();
    return QRect(card.left(), card.top() + headerHeight() + index * kRowHeight, card.width(), kRowHeight);
}

QRect ProfileActionSheet::cancelRect() const {
    const QRect card = firstCard();
    return QRect(card.left(), card.bottom() + 1 + kGap, card.width(), kRowHeight);
}

QList<int> ProfileActionSheet::dividerPositions() const {
    QList<int> ys;
    if (hasHeader() && !_items.isEmpty()) ys.append(itemRect(0).top());
    for (int i = 1; i < _items.size(); ++i) ys.append(itemRect(i).top());
    return ys;
}

QSize ProfileActionSheet::sizeHint() const {
    const int h = kMargin + headerHeight() + int(_items.size()) * kRowHeight + kGap + kRowHeight + kMargin;
    return {400, h};
}

void ProfileActionSheet::tapItem(int index) {
    if (index < 0) {
        closeFrom(this);
        return;
    }
    if (index >= _items.size()) return;
    const std::function<void()> action = _items[index].onTap;
    if (action) action();
}

void ProfileActionSheet::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (cancelRect().contains(at)) {
        tapItem(-1);
        return;
    }
    for (int i = 0; i < _items.size(); ++i)
        if (itemRect(i).contains(at)) {
            tapItem(i);
            return;
        }
}

void ProfileActionSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QRect card = firstCard();
    QPainterPath first;
    first.addRoundedRect(QRectF(card), kRadius, kRadius);
    p.fillPath(first, sheetCardColor());
    int y = card.top() + 14;
    if (_title) {
        p.setFont(theme::appFont(13, QFont::DemiBold));
        p.setPen(sheetGrey());
        p.drawText(QRect(card.left() + 16, y, card.width() - 32, 20), Qt::AlignCenter, *_title);
        y += 20;
    }
    if (_message) {
        p.setFont(theme::appFont(13));
        p.setPen(sheetGrey());
        p.drawText(QRect(card.left() + 16, y, card.width() - 32, 20), Qt::AlignCenter, *_message);
    }
    for (int dy : dividerPositions()) p.fillRect(QRectF(card.left(), dy - 0.5, card.width(), 0.5), sheetDividerColor());
    p.setFont(theme::appFont(18));
    for (int i = 0; i < _items.size(); ++i) {
        p.setPen(_items[i].isDestructive ? kSheetRed : accent);
        p.drawText(itemRect(i), Qt::AlignCenter, _items[i].label);
    }
    const QRect cancel = cancelRect();
    QPainterPath second;
    second.addRoundedRect(QRectF(cancel), kRadius, kRadius);
    p.fillPath(second, sheetCardColor());
    p.setFont(theme::appFont(18, QFont::DemiBold));
    p.setPen(accent);
    p.drawText(cancel, Qt::AlignCenter, cancelLabel());
}

QString ProfileActionSheet::cancelLabel() { return i18n::currentTexts().get(u"cancel"); }

} // namespace lirune
