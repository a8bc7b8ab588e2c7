#include "features/settings/widgets/settings_tile.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {
namespace {

QColor settingsCardColor(bool dark) { return dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white); }
QColor settingsTextColor(bool dark) { return dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222); }
QColor settingsValueColor(bool dark) { return dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 110); }

} // namespace

SettingsTile::SettingsTile(SettingsIcon icon, QRgb badge, bool isDesktop, QWidget *parent)
    : QWidget(parent), _icon(icon), _badge(badge), _desktop(isDesktop) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(_desktop ? kDesktopHeight : kPhoneHeight);
}

void SettingsTile::setTitle(const QString &title) {
    if (_title == title) return;
    _title = title;
    update();
}

void SettingsTile::setValue(const QString &value) {
    if (_value == value) return;
    _value = value;
    update();
}

void SettingsTile::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

QSize SettingsTile::sizeHint() const { return {260, _desktop ? kDesktopHeight : kPhoneHeight}; }

void SettingsTile::enterEvent(QEnterEvent *) {
    _hovered = true;
    update();
}

void SettingsTile::leaveEvent(QEvent *) {
    _hovered = false;
    update();
}

void SettingsTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
}

void SettingsTile::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_desktop && (_selected || _hovered)) {
        QColor tint = _selected ? accent : (dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
        tint.setAlphaF(_selected ? 0.12 : 0.04);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
    }
    const double badgeTop = (height() - kBadgeSize) / 2.0;
    const QRectF badge(16, badgeTop, kBadgeSize, kBadgeSize);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(_badge));
    p.drawRoundedRect(badge, 7, 7);
    paintSettingsIcon(p, _icon, badge.adjusted(6, 6, -6, -6), Qt::white);

    double right = width() - 16;
    if (!_desktop) {
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(right - 18, (height() - 18) / 2.0, 18, 18),
                         settingsValueColor(dark));
        right -= 24;
    }
    const double textLeft = badge.right() + 14;
    QFont valueFont = theme::appFont(14, QFont::Normal);
    double valueWidth = 0;
    if (!_value.isEmpty()) {
        p.setFont(valueFont);
        p.setPen(settingsValueColor(dark));
        const QFontMetricsF fm(valueFont);
        valueWidth = std::min(fm.horizontalAdvance(_value), (right - textLeft) / 2);
        p.drawText(QRectF(right - valueWidth, 0, valueWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(_value, Qt::ElideRight, valueWidth));
        valueWidth += 8;
    }
    const QFont titleFont = theme::appFont(15, _selected && _desktop ? QFont::Medium : QFont::Normal);
    p.setFont(titleFont);
    p.setPen(_selected && _desktop ? accent : settingsTextColor(dark));
    const double titleWidth = std::max(0.0, right - valueWidth - textLeft);
    p.drawText(QRectF(textLeft, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, titleWidth));
}

SettingsGroup::SettingsGroup(bool isDesktop, QWidget *parent) : QWidget(parent), _desktop(isDesktop) {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
}

void SettingsGroup::addTile(SettingsTile *tile) {
    tile->setParent(this);
    layout()->addWidget(tile);
    _tiles.append(tile);
}

void SettingsGroup::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(settingsCardColor(dark));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    if (_desktop) return;
    p.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25), 0.5));
    const double left = 16 + SettingsTile::kBadgeSize + 14;
    for (int i = 1; i < _tiles.size(); ++i) {
        const double y = _tiles[i]->geometry().top();
        p.drawLine(QPointF(left, y), QPointF(width(), y));
    }
}

} // namespace lirune
