#include "features/call/widgets/call_title_button.h"

#include <QPainter>

namespace lirune {

CallTitleButton::CallTitleButton(CallIcon icon, bool isClose, QSize size, int iconSize, int restAlpha, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _isClose(isClose), _iconSize(iconSize), _restAlpha(restAlpha) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CallTitleButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hover = underMouse();
    if (hover) p.fillRect(rect(), _isClose ? QColor(0xFFE53935) : QColor(255, 255, 255, 26));
    paintCallIcon(p, _icon, QRectF((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize),
                  hover ? QColor(Qt::white) : QColor(255, 255, 255, _restAlpha));
}

} // namespace lirune
