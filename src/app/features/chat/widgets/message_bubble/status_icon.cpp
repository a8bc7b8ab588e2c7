/*
 * Paints the small delivery mark of a message, either live or from a cache of pictures. The status
 * first settles the colour; a still icon under a plain or shifted painter is then copied from a
 * picture, while the spinner and icons under a scaled or turned painter are drawn directly. Both
 * ways end in the same drawing routine, which tries the icon font first and falls back to
 * hand-made strokes.
 */
#include "features/chat/widgets/message_bubble/status_icon.h"

#include "shared/widgets/icon_font.h"
#include "shared/widgets/progress_ring.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

namespace lirune {

QSizeF StatusIcon::size(MessageStatus status) {
    return status == MessageStatus::sending ? QSizeF(14, 14) : QSizeF(16, 16);
}

QColor StatusIcon::colorFor(MessageStatus status, const QColor &color) {
    switch (status) {
    case MessageStatus::read: return QColor::fromRgba(0xFF4FAE4E);
    case MessageStatus::failed: return QColor::fromRgba(0xFFE53935);
    default: return color;
    }
}

namespace {

// `dx` shifts the check sideways: 1 for the single check, -1 for the pair, which makes room for
// the second one on the right.
QPainterPath statusCheckPath(double dx) {
    QPainterPath p;
    p.moveTo(2.6 + dx, 8.6);
    p.lineTo(5.6 + dx, 11.6);
    p.lineTo(11.6 + dx, 4.6);
    return p;
}

// The font's glyph for a still icon; the spinner has none.
const char *statusGlyph(MessageStatus status) {
    switch (status) {
    case MessageStatus::sent: return "check";
    case MessageStatus::delivered:
    case MessageStatus::read: return "done_all";
    case MessageStatus::failed: return "error_outline";
    default: return nullptr;
    }
}

void statusIconStrokes(QPainter &painter, MessageStatus status, const QColor &c) {
    // The strokes below run only when the status has no glyph or the icon font reports that it did
    // not paint it.
    if (const char *glyph = statusGlyph(status);
        glyph && IconFont::paint(painter, glyph, QRectF(QPointF(0, 0), StatusIcon::size(status)), c))
        return;
    switch (status) {
    case MessageStatus::sending:
        ProgressRing::paint(painter, QRectF(0, 0, 14, 14), c, 1.5);
        break;
    case MessageStatus::sent: {
        painter.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(statusCheckPath(1));
        break;
    }
    case MessageStatus::delivered:
    case MessageStatus::read: {
        painter.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(statusCheckPath(-1));
        // The second check: only its long stroke shows beside the first.
        QPainterPath second;
        // The long stroke runs parallel to the first check's, 3.5 to its right: that one starts at
        // x 4.6 after the shift, this one at 8.1.
        second.moveTo(7.4, 10.9);
        second.lineTo(8.1, 11.6);
        second.lineTo(14.1, 4.6);
        painter.drawPath(second);
        break;
    }
    case MessageStatus::failed: {
        painter.setPen(QPen(c, 1.5));
        painter.drawEllipse(QRectF(1.75, 1.75, 12.5, 12.5));
        painter.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 4.9), QPointF(8, 8.9));
        painter.drawPoint(QPointF(8, 11.2));
        break;
    }
    }
}

// The still icons as pictures, drawn once per status, colour and pixel
// ratio: stroking their round-capped lines costs more than copying them.
QImage statusIconPicture(MessageStatus status, const QColor &c, qreal dpr) {
    static QHash<std::pair<quint64, qreal>, QImage> pictures;
    // The status sits above bit 32 and the colour fills the lower 32 bits, so two different pairs
    // cannot share a key.
    const std::pair<quint64, qreal> key((quint64(status) << 32) | c.rgba(), dpr);
    auto it = pictures.constFind(key);
    if (it != pictures.constEnd()) return *it;
    // Colours and pixel ratios can vary without end, so the cache is emptied at 64 pictures.
    if (pictures.size() >= 64) pictures.clear();
    const QSizeF logical = StatusIcon::size(status);
    // Rounded up so that no edge is cut off: 16 at a ratio of 1.1 is 17.6 and takes 18 pixels.
    QImage image(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the cache and returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        statusIconStrokes(p, status, c);
    }
    pictures.insert(key, image);
    return image;
}

} // namespace

void StatusIcon::paint(QPainter &painter, const QPointF &topLeft, MessageStatus status, const QColor &color) {
    const QColor c = colorFor(status, color);
    // The spinner turns: it is drawn as it stands now.
    if (status == MessageStatus::sending || painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(topLeft);
        statusIconStrokes(painter, status, c);
        painter.restore();
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(topLeft, statusIconPicture(status, c, dpr));
}

} // namespace lirune
