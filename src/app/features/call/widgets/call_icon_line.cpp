#include "features/call/widgets/call_icon_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace lirune {

QWidget *callIconLine(CallIcon icon, const QString &text, int iconSize, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *glyph = new QLabel(box);
    QPixmap pm(iconSize * 2, iconSize * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paintCallIcon(p, icon, QRectF(0, 0, iconSize, iconSize), QColor(255, 255, 255, 180));
    }
    glyph->setPixmap(pm);
    row->addWidget(glyph);
    if (!text.isEmpty()) {
        auto *label = new QLabel(box);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.7); font-size:13px;"));
        row->addWidget(label);
    }
    return box;
}

} // namespace lirune
