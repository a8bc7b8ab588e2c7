#include "features/settings/widgets/settings_icons.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/icon_pen.h"
#include "shared/widgets/line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace lirune {
namespace {

// The font's glyph for an icon; none for the outlined wallet.
const char *settingsGlyph(SettingsIcon icon) {
    switch (icon) {
    case SettingsIcon::cloud: return "cloud_queue";
    case SettingsIcon::chatBubble: return "chat_bubble_outline";
    case SettingsIcon::brightness: return "light_mode";
    case SettingsIcon::help: return "help_outline";
    case SettingsIcon::info: return "info_outline";
    case SettingsIcon::palette: return "palette";
    default: return nullptr;
    }
}

} // namespace

void paintSettingsIcon(QPainter &p, SettingsIcon icon, const QRectF &box, const QColor &c) {
    switch (icon) {
    case SettingsIcon::lock: LineIcons::paint(p, LineIcon::lock, box, c); return;
    case SettingsIcon::devices: LineIcons::paint(p, LineIcon::devices, box, c); return;
    case SettingsIcon::globe: LineIcons::paint(p, LineIcon::globe, box, c); return;
    case SettingsIcon::qrCode: LineIcons::paint(p, LineIcon::qrCode, box, c); return;
    case SettingsIcon::bell: LineIcons::paint(p, LineIcon::bell, box, c); return;
    case SettingsIcon::smiley: LineIcons::paint(p, LineIcon::face, box, c); return;
    case SettingsIcon::copy: LineIcons::paint(p, LineIcon::copy, box, c); return;
    default: break;
    }
    if (const char *glyph = settingsGlyph(icon); glyph && IconFont::paint(p, glyph, box, c)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    switch (icon) {
    case SettingsIcon::wallet:
        setIconStroke(p, c);
        p.drawRoundedRect(QRectF(3.5, 6.5, 17, 13), 2.5, 2.5);
        p.drawLine(QPointF(6, 6.5), QPointF(15.5, 3.8));
        p.drawRoundedRect(QRectF(14.5, 11, 6, 4), 1.5, 1.5);
        break;
    case SettingsIcon::cloud: {
        setIconStroke(p, c);
        QPainterPath cloud;
        cloud.moveTo(7, 18.5);
        cloud.cubicTo(4.2, 18.5, 3, 16.5, 3, 14.8);
        cloud.cubicTo(3, 12.8, 4.6, 11.2, 6.6, 11.2);
        cloud.cubicTo(7.2, 8, 9.6, 6, 12.4, 6);
        cloud.cubicTo(15.6, 6, 17.8, 8.4, 18, 11.2);
        cloud.cubicTo(19.9, 11.3, 21, 12.9, 21, 14.8);
        cloud.cubicTo(21, 16.8, 19.5, 18.5, 17.3, 18.5);
        cloud.closeSubpath();
        p.drawPath(cloud);
        break;
    }
    case SettingsIcon::chatBubble: {
        setIconStroke(p, c);
        QPainterPath b;
        b.addRoundedRect(QRectF(3.5, 4.5, 17, 12.5), 3, 3);
        p.drawPath(b);
        QPainterPath tail;
        tail.moveTo(7.5, 17);
        tail.lineTo(7, 20.5);
        tail.lineTo(11.5, 17);
        p.drawPath(tail);
        break;
    }
    case SettingsIcon::brightness: {
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 6.8 * std::cos(a), 12 + 6.8 * std::sin(a)),
                       QPointF(12 + 8.8 * std::cos(a), 12 + 8.8 * std::sin(a)));
        }
        break;
    }
    case SettingsIcon::help: {
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath q;
        q.moveTo(9.5, 9.8);
        q.cubicTo(9.5, 8.2, 10.7, 7.3, 12, 7.3);
        q.cubicTo(13.4, 7.3, 14.5, 8.3, 14.5, 9.6);
        q.cubicTo(14.5, 11.4, 12, 11.6, 12, 13.6);
        p.drawPath(q);
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 16.6), 1.2, 1.2);
        break;
    }
    case SettingsIcon::info:
        setIconStroke(p, c);
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        setIconFill(p, c);
        p.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
        break;
    case SettingsIcon::palette: {
        setIconStroke(p, c);
        QPainterPath board;
        board.moveTo(12, 3.5);
        board.cubicTo(7, 3.5, 3.5, 7.3, 3.5, 12);
        board.cubicTo(3.5, 16.7, 7.3, 20.5, 12, 20.5);
        board.cubicTo(13.4, 20.5, 14, 19.6, 13.4, 18.4);
        board.cubicTo(12.8, 17.2, 13.5, 15.8, 15, 15.8);
        board.lineTo(17, 15.8);
        board.cubicTo(19, 15.8, 20.5, 14.3, 20.5, 12.2);
        board.cubicTo(20.5, 7.3, 16.7, 3.5, 12, 3.5);
        p.drawPath(board);
        setIconFill(p, c);
        p.drawEllipse(QPointF(8, 11), 1.3, 1.3);
        p.drawEllipse(QPointF(10.5, 7.5), 1.3, 1.3);
        p.drawEllipse(QPointF(14.5, 7.5), 1.3, 1.3);
        p.drawEllipse(QPointF(17, 11), 1.3, 1.3);
        break;
    }
    default: break;
    }
    p.restore();
}

} // namespace lirune
