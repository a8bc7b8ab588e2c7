/*
 * Turns a left-button drag into a series of horizontal steps for its owner. It does not move
 * itself: the owner applies each step and calls placeLine() with the new position.
 */
#include "features/home/widgets/sidebar_divider.h"

#include "core/theme/app_theme.h"
#include "features/home/widgets/home_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

SidebarDivider::SidebarDivider(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebarDivider"));
    setCursor(Qt::SplitHCursor);
    setFixedWidth(2 * kGrab + 1);
}

// For x = 300 the widget covers 297 to 303, with the line at 300.
void SidebarDivider::placeLine(int x, int height) { setGeometry(x - kGrab, 0, 2 * kGrab + 1, height); }

void SidebarDivider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(QRect(kGrab, 0, 1, height()), HomePalette::of(theme::AppTheme::isDark()).divider);
}

void SidebarDivider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    _dragging = true;
    // Global coordinates, because the widget moves along with the drag and local ones would shift
    // under the pointer.
    _lastX = event->globalPosition().x();
}

void SidebarDivider::mouseMoveEvent(QMouseEvent *event) {
    if (!_dragging) return;
    const double x = event->globalPosition().x();
    const double dx = x - _lastX;
    _lastX = x;
    if (dx != 0 && onDragUpdate) onDragUpdate(dx);
}

void SidebarDivider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_dragging) return;
    _dragging = false;
    if (onDragEnd) onDragEnd();
}

} // namespace lirune
