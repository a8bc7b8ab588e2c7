/*
 * Draws the parts of a moment card with the caller's painter, at positions the caller has laid
 * out. Only the fonts are kept between calls, so layout code can measure with the same fonts that
 * painting uses. The painter is not saved here: font and pen changes stay behind, and the caller
 * sets antialiasing and the pen for text lines.
 */
#include "features/moments/widgets/moment_card_face.h"

#include "core/theme/app_fonts.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/avatar_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace lirune::MomentCardFace {

namespace {

// Each font made once, on first use.
template <int Px, QFont::Weight W = QFont::Normal>
const QFont &cardFaceFont() {
    static const QFont f = theme::appFont(Px, W);
    return f;
}

} // namespace

const QFont &nameFont() { return cardFaceFont<15, QFont::DemiBold>(); }
const QFont &textFont() { return cardFaceFont<15>(); }
const QFont &smallFont() { return cardFaceFont<12>(); }

void paintFace(QPainter &p, QSize size, const MomentPalette &pal) {
    QPainterPath face;
    face.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 12, 12);
    p.fillPath(face, pal.card);
}

void paintHeader(QPainter &p, const Header &h, const AvatarSpec &avatar, const QImage &avatarImage,
                 const MomentPalette &pal) {
    AvatarPainter::paint(p, QRectF(h.avatar), avatar, avatarImage);
    p.setFont(nameFont());
    p.setPen(pal.text);
    p.drawText(h.name, Qt::AlignVCenter | Qt::AlignLeft, h.nameText);
    p.setFont(smallFont());
    p.setPen(pal.secondary);
    p.drawText(h.time, Qt::AlignVCenter | Qt::AlignLeft, h.timeText);
}

void paintLines(QPainter &p, const QRect &box, const QStringList &lines, const QFont &font) {
    p.setFont(font);
    const QFontMetrics fm(font);
    int y = box.top();
    for (const QString &line : lines) {
        // drawText with a point takes it as the baseline, so the ascent is added to bring the
        // line's top to y.
        p.drawText(QPoint(box.left(), y + fm.ascent()), line);
        y += fm.height();
    }
}

void paintCover(QPainter &p, const QRectF &box, const QImage &image) {
    const QSizeF img = image.size();
    // The larger ratio fills both directions. A 400 × 200 image in a 100 × 100 box gives s = 0.5
    // and a 200 × 200 part starting at x = 100. The image must not be null, since its sides are
    // divisors.
    const double s = std::max(box.width() / img.width(), box.height() / img.height());
    const QSizeF part(box.width() / s, box.height() / s);
    p.drawImage(box, image,
                QRectF((img.width() - part.width()) / 2, (img.height() - part.height()) / 2, part.width(),
                       part.height()));
}

} // namespace lirune::MomentCardFace
