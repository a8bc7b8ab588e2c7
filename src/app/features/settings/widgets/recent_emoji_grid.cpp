#include "features/settings/widgets/recent_emoji_grid.h"

#include "shared/widgets/emoji_images.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

namespace {
constexpr int kRecentEmojiCell = 44;
constexpr int kRecentEmojiPadding = 12;
} // namespace

RecentEmojiGrid::RecentEmojiGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recentEmojiGrid"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RecentEmojiGrid::setEmojis(const QStringList &emojis) {
    _emojis = emojis;
    updateGeometry();
    update();
}

int RecentEmojiGrid::perRow(int width) const { return std::max(1, (width - 2 * kRecentEmojiPadding) / kRecentEmojiCell); }

int RecentEmojiGrid::heightForWidth(int width) const {
    const int rows = std::max(1, int((_emojis.size() + perRow(width) - 1) / perRow(width)));
    return 2 * kRecentEmojiPadding + rows * kRecentEmojiCell;
}

QSize RecentEmojiGrid::sizeHint() const { return {360, heightForWidth(360)}; }

QRect RecentEmojiGrid::cellRect(int index) const {
    const int n = perRow(width());
    return {kRecentEmojiPadding + (index % n) * kRecentEmojiCell, kRecentEmojiPadding + (index / n) * kRecentEmojiCell,
            kRecentEmojiCell, kRecentEmojiCell};
}

void RecentEmojiGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < _emojis.size(); ++i) {
        const QRectF cell = cellRect(i);
        const QImage img = EmojiImages::image(_emojis[i], 30, devicePixelRatioF());
        const QRectF target(cell.center().x() - 15, cell.center().y() - 15, 30, 30);
        if (!img.isNull()) p.drawImage(target, img);
        else p.drawText(cell, Qt::AlignCenter, _emojis[i]);
    }
}

void RecentEmojiGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < _emojis.size(); ++i)
        if (cellRect(i).contains(event->position().toPoint())) {
            if (onTapped) onTapped(_emojis[i]);
            return;
        }
}

} // namespace lirune
