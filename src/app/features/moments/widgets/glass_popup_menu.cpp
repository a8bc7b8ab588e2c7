/*
 * Shows a short list of actions on a frosted panel and reports the chosen one through onSelected.
 * The rows are fixed at construction; sizes, painting, hover and clicks all follow from their
 * count and rowRect. The caller uses the static helpers around it: position for the place and
 * blurred for the picture handed to setBackdrop. The panel does not close itself after a choice.
 */
#include "features/moments/widgets/glass_popup_menu.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "features/moments/widgets/moment_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace lirune {

namespace {

// One horizontal and one vertical running-sum pass of a box blur.
void glassBoxBlurPass(QImage &img, int radius) {
    const int w = img.width(), h = img.height();
    if (w == 0 || h == 0 || radius <= 0) return;
    QImage out(img.size(), img.format());
    const int span = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        int sum[4] = {0, 0, 0, 0};
        // The window starts centred on pixel 0, with places left of the edge reading the edge
        // pixel. For radius 1 and the row 10, 20, 30 the sum is 10 + 10 + 20 = 40, giving 13.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = src[std::clamp(i, 0, w - 1)];
            sum[0] += qAlpha(c), sum[1] += qRed(c), sum[2] += qGreen(c), sum[3] += qBlue(c);
        }
        for (int x = 0; x < w; ++x) {
            dst[x] = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            // Slides the window one pixel: the entering pixel is added and the leaving one
            // removed, so the cost per pixel does not grow with the radius. In the same row the
            // sum becomes 40 + 30 - 10 = 60, giving 20.
            const QRgb add = src[std::min(x + radius + 1, w - 1)];
            const QRgb sub = src[std::max(x - radius, 0)];
            sum[0] += qAlpha(add) - qAlpha(sub), sum[1] += qRed(add) - qRed(sub);
            sum[2] += qGreen(add) - qGreen(sub), sum[3] += qBlue(add) - qBlue(sub);
        }
    }
    // The quarter turn makes columns into rows, so the next call blurs the other direction with
    // the same row loop. It also swaps width and height, so calls must come in pairs.
    img = out.transformed(QTransform().rotate(90));
}

} // namespace

// The action strings are what onSelected passes on, so they must match what the caller compares
// with; the texts are only shown.
QList<GlassPopupMenu::Row> GlassPopupMenu::rowsFor(bool ownMoment) {
    const i18n::AppLocalizations l = i18n::currentTexts();
    if (ownMoment)
        return {{l.get(u"moment_make_private"), LineIcon::lock, QStringLiteral("private"), false},
                {l.get(u"delete"), LineIcon::deleteOutline, QStringLiteral("delete"), true}};
    return {{l.get(u"moment_hide_this"), LineIcon::eyeOff, QStringLiteral("hide"), false},
            {l.get(u"moment_hide_author"), LineIcon::block, QStringLiteral("block"), false},
            {l.get(u"report"), LineIcon::flag, QStringLiteral("report"), true}};
}

GlassPopupMenu::GlassPopupMenu(bool dark, bool ownMoment, QWidget *parent)
    : QWidget(parent), _dark(dark), _rows(rowsFor(ownMoment)) {
    setObjectName(QStringLiteral("momentPopupMenu"));
    // Without tracking, move events come only while a button is held, and the hover mark would not
    // follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Two rows make 2 * 44 + 12 = 100 px, three make 144.
QSize GlassPopupMenu::sizeHint() const { return QSize(kWidth, int(_rows.size()) * kRowHeight + 2 * kPadding); }

QRect GlassPopupMenu::rowRect(int index) const { return QRect(0, kPadding + index * kRowHeight, kWidth, kRowHeight); }

int GlassPopupMenu::rowAt(QPoint pos) const {
    for (int i = 0; i < _rows.size(); ++i)
        if (rowRect(i).contains(pos)) return i;
    return -1;
}

QPoint GlassPopupMenu::position(QPointF press, QSize window) {
    double left = press.x() - 80;
    if (left < 16) left = 16;
    // 196 is the width plus the 16 px margin. In a 400 px window a press at 350 gives 270, whose
    // right edge of 450 passes 384, so the menu moves to 204.
    if (left + kWidth > window.width() - 16) left = window.width() - 196;
    double top = press.y();
    // In an 800 px high window a press at 550 opens at 390; a three-row menu then ends 16 px above
    // the press.
    if (press.y() + 200 > window.height() - 100) top = press.y() - 160;
    return QPoint(int(left), int(top));
}

QImage GlassPopupMenu::blurred(const QImage &image, int radius) {
    // The blur reads scan lines as QRgb, which needs this 32-bit layout.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int pass = 0; pass < 3; ++pass) {
        glassBoxBlurPass(img, radius); // blurs rows, turns by 90°
        glassBoxBlurPass(img, radius); // blurs the former columns, turns again
    }
    // Six quarter turns: back upright after a half turn more.
    return img.transformed(QTransform().rotate(180));
}

void GlassPopupMenu::paintEvent(QPaintEvent *) {
    const MomentPalette pal = MomentPalette::of(_dark);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    // The half pixel inset puts the 1 px outline on whole pixels inside the widget.
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.save();
    p.setClipPath(face);
    if (!_backdrop.isNull()) p.drawImage(rect(), _backdrop);
    // The tint is translucent, so it must come after the backdrop and lets it show through.
    p.fillRect(rect(), _dark ? QColor(30, 30, 32, 200) : QColor(255, 255, 255, 190));
    if (_hover >= 0) p.fillRect(rowRect(_hover), _dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 14));
    // Ends the clip before the outline is drawn; the clip runs along the outline's middle and
    // would cut off its outer half.
    p.restore();
    p.setPen(QPen(_dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(face);
    p.setFont(theme::appFont(15));
    for (int i = 0; i < _rows.size(); ++i) {
        const Row &row = _rows[i];
        const QRect r = rowRect(i);
        const QColor c = row.destructive ? pal.destructive : pal.text;
        LineIcons::paint(p, row.icon, QRectF(r.left() + 16, r.center().y() - 10, 20, 20), c);
        p.setPen(c);
        p.drawText(r.adjusted(48, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, row.text);
    }
}

void GlassPopupMenu::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    // Repaints only when the pointer enters another row, not on each move.
    if (row != _hover) {
        _hover = row;
        update();
    }
}

void GlassPopupMenu::leaveEvent(QEvent *) {
    _hover = -1;
    update();
}

void GlassPopupMenu::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && onSelected) onSelected(_rows[row].action);
}

} // namespace lirune
