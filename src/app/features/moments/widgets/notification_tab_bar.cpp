#include "features/moments/widgets/notification_tab_bar.h"

#include "core/theme/app_fonts.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/glass_pieces.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

void NotificationTabBar::setLabels(QStringList labels) {
    _labels = std::move(labels);
    update();
}

NotificationTabBar::NotificationTabBar(QStringList labels, bool dark, QWidget *parent)
    : QWidget(parent), _labels(std::move(labels)), _dark(dark) {
    setObjectName(QStringLiteral("notificationTabBar"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

void NotificationTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= _labels.size() || index == _current) return;
    _current = index;
    update();
    if (onCurrentChanged) onCurrentChanged(index);
}

QRect NotificationTabBar::tabRect(int index) const {
    if (_labels.isEmpty()) return {};
    const int w = width() / int(_labels.size());
    return QRect(index * w, 0, index == _labels.size() - 1 ? width() - index * w : w, height());
}

void NotificationTabBar::paintEvent(QPaintEvent *) {
    const MomentPalette pal = MomentPalette::of(_dark);
    QPainter p(this);
    if (_backdrop) {
        QImage behind(size(), QImage::Format_ARGB32_Premultiplied);
        behind.fill(pal.page);
        {
            QPainter bp(&behind);
            _backdrop(bp, rect());
        }
        p.drawImage(0, 0, GlassPieces::blurBehind(behind));
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The frosted face: the card colour, slightly see-through, over what is under it.
    QColor face = pal.card;
    face.setAlpha(_dark ? 215 : 225);
    p.fillRect(rect(), face);
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.divider);
    for (int i = 0; i < _labels.size(); ++i) {
        const QRect r = tabRect(i);
        const bool on = i == _current;
        p.setFont(theme::appFont(15, on ? QFont::DemiBold : QFont::Normal));
        p.setPen(on ? pal.accent : pal.secondary);
        p.drawText(r, Qt::AlignCenter, _labels.at(i));
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent);
            p.drawRoundedRect(QRectF(r.center().x() - 14, r.bottom() - 3, 28, 3), 1.5, 1.5);
        }
    }
}

void NotificationTabBar::mouseReleaseEvent(QMouseEvent *event) {
    for (int i = 0; i < _labels.size(); ++i)
        if (tabRect(i).contains(event->position().toPoint())) setCurrentIndex(i);
}

} // namespace lirune
