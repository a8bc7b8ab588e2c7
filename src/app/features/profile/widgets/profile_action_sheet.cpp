#include "features/profile/widgets/profile_action_sheet.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace lirune {
namespace {
const QColor kSheetRed(0xFF, 0x3B, 0x30);
QColor sheetCardColor() { return theme::AppTheme::isDark() ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white); }
QColor sheetDividerColor() { return theme::AppTheme::isDark() ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30); }
QColor sheetGrey() { return QColor(0x8E, 0x8E, 0x93); }
constexpr int kSheetHeaderPad = 14;  // above and below the header's texts
constexpr int kSheetTextInset = 16;  // left and right of them
constexpr int kSheetLineHeight = 20; // the least height of each text
constexpr int kSheetTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
QFont sheetTitleFont() { return theme::appFont(13, QFont::DemiBold); }
QFont sheetMessageFont() { return theme::appFont(13); }
// The height of a header text wrapped to `width`.
int sheetTextHeight(const QFont &font, const QString &text, int width) {
    const QRect r = QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000), kSheetTextFlags, text);
    return std::max(kSheetLineHeight, r.height());
}
} // namespace

ProfileActionSheet::ProfileActionSheet(std::optional<i18n::LiveText> title, std::optional<i18n::LiveText> message,
                                       QList<ProfileActionSheetItem> items, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _message(std::move(message)), _items(std::move(items)) {
    setObjectName(QStringLiteral("profileActionSheet"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ProfileActionSheet *ProfileActionSheet::show(QWidget *context, std::optional<i18n::LiveText> title,
                                             std::optional<i18n::LiveText> message, QList<ProfileActionSheetItem> items) {
    auto *sheet = new ProfileActionSheet(std::move(title), std::move(message), std::move(items));
    ui::ModalOptions options;
    options.transparentSheet = true;
    (void)ui::showBottomSheet(context, sheet, options);
    return sheet;
}

int ProfileActionSheet::headerHeight() const { return headerHeightFor(width()); }

int ProfileActionSheet::headerHeightFor(int width) const {
    if (!hasHeader()) return 0;
    const int textWidth = width - 2 * kMargin - 2 * kSheetTextInset;
    int h = kSheetHeaderPad;
    if (_title) h += sheetTextHeight(sheetTitleFont(), *_title, textWidth);
    if (_message) h += sheetTextHeight(sheetMessageFont(), *_message, textWidth);
    return h + kSheetHeaderPad;
}

QRect ProfileActionSheet::titleRect() const {
    if (!_title) return {};
    const QRect card = firstCard();
    const int w = card.width() - 2 * kSheetTextInset;
    return QRect(card.left() + kSheetTextInset, card.top() + kSheetHeaderPad, w, sheetTextHeight(sheetTitleFont(), *_title, w));
}

QRect ProfileActionSheet::messageRect() const {
    if (!_message) return {};
    const QRect card = firstCard();
    const int w = card.width() - 2 * kSheetTextInset;
    const int top = _title ? titleRect().bottom() + 1 : card.top() + kSheetHeaderPad;
    return QRect(card.left() + kSheetTextInset, top, w, sheetTextHeight(sheetMessageFont(), *_message, w));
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

QSize ProfileActionSheet::sizeHint() const { return {400, heightForWidth(400)}; }

int ProfileActionSheet::heightForWidth(int width) const {
    return kMargin + headerHeightFor(width) + int(_items.size()) * kRowHeight + kGap + kRowHeight + kMargin;
}

void ProfileActionSheet::tapItem(int index) {
    if (index >= _items.size()) return;
    // This sheet closes first, whichever other sheet is still on its way out.
    const std::function<void()> action = index < 0 ? std::function<void()>() : _items[index].onTap;
    ui::ModalRoute::closeFrom(this);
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
    if (_title) {
        p.setFont(sheetTitleFont());
        p.setPen(sheetGrey());
        p.drawText(titleRect(), kSheetTextFlags, *_title);
    }
    if (_message) {
        p.setFont(sheetMessageFont());
        p.setPen(sheetGrey());
        p.drawText(messageRect(), kSheetTextFlags, *_message);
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
