/*
 * Lays out and paints the day divider, the centred notice pill and the selection circle, keeping
 * no state between calls. A notice takes two steps: layoutNotice breaks the text for one row width
 * and stores the pill, text origin and link rectangle relative to the notice itself, and
 * paintNotice shifts these by the row's origin and draws them. A Notice therefore holds for one
 * width only and must be laid out again when the width changes. The dark flag enters only at
 * painting, so switching it needs no new layout.
 */
#include "features/chat/widgets/message_list/message_row_notices.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/rounded_rect_images.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace lirune {

namespace {
constexpr double kNoticePillPadX = 10;
constexpr double kNoticePillPadY = 4;
// Left free above and below the pill; Notice::height counts it twice.
constexpr double kNoticeMargin = 6;
constexpr double kNoticeFont = 13;

// The pills lie on any background (light or dark, picture or pattern): a
// translucent dark pill with white text reads on all of them.
QColor noticePillColor(bool dark) { return dark ? QColor(0, 0, 0, 96) : QColor(0, 0, 0, 64); }
QColor noticeTextColor(bool) { return QColor(Qt::white); }
QColor noticeLinkColor() { return QColor(0xCF, 0xEA, 0xFF); }
} // namespace

void MessageRowNotices::paintDivider(QPainter &p, const QRectF &area, const QString &text, bool dark) {
    const QFont f = theme::appFont(12, QFont::Medium);
    const QFontMetricsF fm(f);
    const double w = fm.horizontalAdvance(text) + 2 * 10;
    // Centred across the area but placed from its top: (40 - 24) / 2 leaves 8 px above the pill.
    // The radius of 12 below is half its height, so the ends are full half circles.
    const QRectF pill(area.center().x() - w / 2, area.top() + (kDividerHeight - 24) / 2, w, 24);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    RoundedRectImages::paint(p, pill, 12, noticePillColor(dark));
    p.setFont(f);
    p.setPen(noticeTextColor(dark));
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
}

namespace {
// Lays the text out at `lineWidth`; answers the widest line and the last one's width.
std::pair<double, double> noticeLines(QTextLayout &layout, double lineWidth, double &height) {
    double y = 0, widest = 0, last = 0;
    // Starting a layout drops the lines of an earlier one, which lets layoutNotice run this twice
    // on the same object.
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        // The natural width is what the text really takes up, not the `lineWidth` offered, so the
        // pill can shrink to fit a short text.
        last = line.naturalTextWidth();
        widest = std::max(widest, last);
        y += line.height();
    }
    layout.endLayout();
    height = y;
    return {widest, last};
}
} // namespace

// The first pass finds the natural widths and decides where the link goes. For a width of 400,
// maxText is 320 - 20 = 300: a single line of 180 with a linkWidth of 64 needs 244, so the link
// stays inline, the pill is 244 + 1 + 20 = 265 wide and starts at x = 67. With a text of 260 the
// sum is 324, and the link gets its own line below.
MessageRowNotices::Notice MessageRowNotices::layoutNotice(const QString &text, const QString &link, double width) {
    Notice n;
    n.link = link;
    const QFont f = theme::appFont(kNoticeFont);
    const QFontMetricsF fm(f);
    // The floor of 40 keeps the line width positive in very narrow rows, where 80 % less the
    // padding could fall below zero.
    const double maxText = std::max(40.0, width * 0.8 - 2 * kNoticePillPadX);
    const double linkWidth =
        link.isEmpty() ? 0 : QFontMetricsF(theme::appFont(kNoticeFont, QFont::DemiBold)).horizontalAdvance(link) + 4;
    n.text = std::make_shared<QTextLayout>(text, f);
    QTextOption option;
    // A long run without spaces is broken inside the word instead of running past maxText.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    n.text->setTextOption(option);
    double textHeight = 0;
    auto [widest, last] = noticeLines(*n.text, maxText, textHeight);
    textHeight = std::max(textHeight, fm.height());
    const bool linkInline = !link.isEmpty() && n.text->lineCount() == 1 && last + linkWidth <= maxText;
    double contentWidth = widest;
    if (linkInline) contentWidth = last + linkWidth;
    else if (!link.isEmpty()) contentWidth = std::max(widest, linkWidth);
    // An inline link is placed right where the text ends, so that text must stay left-aligned;
    // only the other cases are centred.
    if (!linkInline) {
        // Centre every line within the pill.
        option.setAlignment(Qt::AlignHCenter);
        n.text->setTextOption(option);
        double h = 0;
        // The spare pixel takes up rounding, so that the widest line does not wrap anew. This pass
        // only moves the lines: its height is dropped and textHeight stays that of the first pass.
        noticeLines(*n.text, std::ceil(contentWidth) + 1, h);
    }
    const double linkLine = (!link.isEmpty() && !linkInline) ? fm.height() : 0;
    const double pillWidth = std::ceil(contentWidth) + 1 + 2 * kNoticePillPadX;
    const double pillHeight = textHeight + linkLine + 2 * kNoticePillPadY;
    n.pill = QRectF(std::floor((width - pillWidth) / 2), kNoticeMargin, pillWidth, pillHeight);
    n.textOrigin = QPointF(n.pill.left() + kNoticePillPadX, n.pill.top() + kNoticePillPadY);
    if (linkInline) {
        n.linkRect = QRectF(n.textOrigin.x() + last, n.textOrigin.y(), linkWidth, fm.height());
    } else if (!link.isEmpty()) {
        n.linkRect = QRectF(n.pill.center().x() - linkWidth / 2, n.textOrigin.y() + textHeight, linkWidth, fm.height());
    }
    n.height = pillHeight + 2 * kNoticeMargin;
    return n;
}

void MessageRowNotices::paintNotice(QPainter &p, const QPointF &origin, const Notice &n, bool dark) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = n.pill.translated(origin);
    RoundedRectImages::paint(p, pill, std::min(12.0, pill.height() / 2), noticePillColor(dark));
    p.setPen(noticeTextColor(dark));
    // The layout carries no colour of its own and is drawn with the painter's pen, which must be
    // set before this.
    n.text->draw(&p, origin + n.textOrigin);
    if (!n.link.isEmpty()) {
        p.setFont(theme::appFont(kNoticeFont));
        p.setPen(noticeLinkColor());
        QFont linkFont = theme::appFont(kNoticeFont, QFont::DemiBold);
        p.setFont(linkFont);
        // Right alignment puts the 4 px added to linkWidth on the left, as the gap between text
        // and link.
        p.drawText(n.linkRect.translated(origin), Qt::AlignRight | Qt::AlignVCenter, n.link);
    }
    p.restore();
}

QColor MessageRowNotices::selectionTint(bool dark) {
    QColor c = QColor::fromRgba(theme::kAccent);
    c.setAlphaF(dark ? 0.15f : 0.10f);
    return c;
}

void MessageRowNotices::paintCheck(QPainter &p, const QPointF &center, double selected, bool dark) {
    const double r = kCheckSize / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QColor ring = dark ? QColor(255, 255, 255, 130) : QColor(0, 0, 0, 90);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px pen straddles the outline, so a radius of r - 1 puts the ring's outer edge exactly
    // at r.
    p.drawEllipse(center, r - 1, r - 1);
    if (selected > 0) {
        QColor fill = accent;
        fill.setAlphaF(float(std::clamp(selected, 0.0, 1.0)));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // Size and opacity grow together: at 0.5 the disc has radius 6 of 12 and half the opacity.
        // Clamping keeps a value beyond 1 from outgrowing the ring. The tick drawn next keeps its
        // full size and only fades in.
        p.drawEllipse(center, r * std::clamp(selected, 0.0, 1.0), r * std::clamp(selected, 0.0, 1.0));
        QPainterPath check;
        check.moveTo(center + QPointF(-5, 0.5));
        check.lineTo(center + QPointF(-1.5, 4));
        check.lineTo(center + QPointF(5.5, -3.5));
        QColor white(Qt::white);
        white.setAlphaF(float(std::clamp(selected, 0.0, 1.0)));
        p.setPen(QPen(white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    }
    p.restore();
}

} // namespace lirune
