/*
 * Draws three equal items, each an icon with a count or a label, and reports a tap on the first.
 * The owner pushes numbers in with setValues() and hears taps through onLike; a tap changes no
 * count here, so new values must come back from the owner. Painting and hit testing share
 * itemRect().
 */
#include "features/moments/widgets/moment_stats_row.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

MomentStatsRow::MomentStatsRow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("momentStatsRow"));
    setFixedHeight(44);
}

void MomentStatsRow::setValues(const Values &values) {
    if (values == _values) return;
    _values = values;
    update();
}

QString MomentStatsRow::itemText(Item item) const {
    const qint64 n = item == like ? _values.likes : item == comment ? _values.comments : _values.shares;
    if (n > 0) return QString::number(n);
    return i18n::currentTexts().get(item == like ? u"like" : item == comment ? u"comment" : u"share");
}

QRect MomentStatsRow::itemRect(Item item) const {
    // Integer division may leave up to 2 px at the right edge that belong to no item: 362 gives
    // three items of 120.
    const int w = width() / 3;
    return QRect(int(item) * w, 0, w, height());
}

void MomentStatsRow::paintEvent(QPaintEvent *) {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    QPainter p(this);
    p.setFont(theme::appFont(14));
    const QFontMetrics fm = p.fontMetrics();
    for (Item item : {like, comment, share}) {
        const QRect r = itemRect(item);
        const bool red = item == like && _values.liked;
        const QColor c = red ? pal.like : pal.secondary;
        const LineIcon icon = item == like ? (_values.liked ? LineIcon::heartFilled : LineIcon::heart)
                              : item == comment ? LineIcon::chatBubble
                                                : LineIcon::share;
        const QString text = itemText(item);
        // Icon (20), gap (6) and text are centred as one block: a 30 px text makes 56, so the
        // block starts 28 px left of the centre.
        const int total = 20 + 6 + fm.horizontalAdvance(text);
        const int left = r.center().x() - total / 2;
        LineIcons::paint(p, icon, QRectF(left, r.center().y() - 10, 20, 20), c);
        p.setPen(c);
        p.drawText(QRect(left + 26, r.top(), total, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

void MomentStatsRow::mouseReleaseEvent(QMouseEvent *event) {
    // The whole left third counts, not just the heart. An unset onLike is tested first, because
    // calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && _likeEnabled && itemRect(like).contains(event->position().toPoint()) &&
        onLike)
        onLike();
}

} // namespace lirune
