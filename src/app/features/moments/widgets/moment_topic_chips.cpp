/*
 * Lays out topic labels as rounded chips that wrap to the width at hand, and paints them.
 * Placement lives in one static function that the height calculation and the painting both call,
 * so the two agree at the same width. No rectangles are stored; they are worked out anew each
 * time.
 */
#include "features/moments/widgets/moment_topic_chips.h"

#include "core/theme/app_fonts.h"
#include "features/moments/widgets/moment_palette.h"

#include <QFontMetrics>
#include <QPainter>

namespace lirune {

namespace {
constexpr int kChipHeight = 26;
constexpr int kChipGap = 8;
constexpr int kChipPadding = 10;

const QFont &topicChipFont() {
    // Built on first use, since a QFont needs the application object to exist.
    static const QFont f = theme::appFont(13);
    return f;
}
} // namespace

MomentTopicChips::MomentTopicChips(const QStringList &topics, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("momentTopicChips"));
    for (const QString &t : topics) _texts << QLatin1Char('#') + t;
}

QStringList MomentTopicChips::chipTexts() const { return _texts; }

QList<QRect> MomentTopicChips::chipRects(const QStringList &texts, int width) {
    QList<QRect> out;
    const QFontMetrics fm(topicChipFont());
    int x = 0, y = 0;
    for (const QString &t : texts) {
        const int w = std::min(width, fm.horizontalAdvance(t) + 2 * kChipPadding + 2);
        // At width 200, chips of 92 and 122 px do not share a row: 100 + 122 is over 200, so the
        // second goes to y 34. The x > 0 test keeps a row-wide chip from leaving an empty row
        // above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kChipHeight + kChipGap;
        }
        out.append(QRect(x, y, w, kChipHeight));
        x += w + kChipGap;
    }
    return out;
}

int MomentTopicChips::heightForWidth(int width) const {
    const QList<QRect> rects = chipRects(_texts, width);
    // QRect::bottom() is the last row inside, hence the + 1: two rows give 34 + 26 = 60.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize MomentTopicChips::sizeHint() const { return QSize(360, heightForWidth(360)); }

void MomentTopicChips::paintEvent(QPaintEvent *) {
    // Only the accent is used, which is the same in both themes.
    const MomentPalette pal = MomentPalette::of(false);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(topicChipFont());
    const QList<QRect> rects = chipRects(_texts, width());
    QColor face = pal.accent;
    face.setAlpha(0x1F);
    for (int i = 0; i < rects.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        p.drawRoundedRect(QRectF(rects[i]), kChipHeight / 2.0, kChipHeight / 2.0);
        p.setPen(pal.accent);
        // Cut only a chip as wide as the whole row.
        p.drawText(rects[i], Qt::AlignCenter,
                   p.fontMetrics().elidedText(_texts[i], Qt::ElideRight, rects[i].width() - kChipPadding));
    }
}

} // namespace lirune
