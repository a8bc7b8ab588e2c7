/*
 * Shows queued media as a row of square tiles and reports clicks on their close marks; it does not
 * remove anything itself, so the owner answers onRemove with a new setMedia(). Pictures are
 * decoded asynchronously into a cache keyed by path, and painting reads whatever that cache holds
 * at the time. Tile positions all derive from tileRect(), which includes the scroll offset, so
 * painting and clicks agree after scrolling.
 */
#include "features/chat/widgets/composer/pending_media_strip.h"

#include "shared/widgets/avatar_images.h"
#include "shared/widgets/line_icons.h"

#include <QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

namespace lirune {

PendingMediaStrip::PendingMediaStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pendingMediaStrip"));
    setFixedHeight(kHeight);
}

// Pictures still in the list keep their thumbnails, dropped ones are forgotten, and a path that
// occurs twice is decoded once.
void PendingMediaStrip::setMedia(QList<AlbumMediaRecord> media) {
    _media = std::move(media);
    QHash<QString, QImage> kept;
    QStringList toLoad;
    for (const AlbumMediaRecord &m : _media) {
        if (m.isVideo) continue;
        if (_thumbs.contains(m.path)) kept.insert(m.path, _thumbs.value(m.path));
        else if (!toLoad.contains(m.path)) toLoad << m.path;
    }
    // Must come before the loads: _load() puts its placeholder into this map, and a later
    // assignment would wipe it out.
    _thumbs = std::move(kept);
    for (const QString &path : toLoad) _load(path);
    // A shorter list can leave the offset past the end. Ten tiles are 792 px wide, so a 400 px
    // strip scrolls up to 392; with three tiles left the limit is 0.
    _scroll = std::clamp(_scroll, 0, std::max(0, _contentWidth() - width()));
    update();
}

void PendingMediaStrip::_load(const QString &path) {
    // The null image marks the path as known, so another setMedia() does not start a second decode
    // while this one runs or after it failed.
    _thumbs.insert(path, QImage());
    const int px = int(std::ceil(kTile * devicePixelRatioF()));
    QPointer<PendingMediaStrip> self(this);
    // The lambda captures nothing because its object is gone once this statement ends. Parameters
    // are copied into the coroutine and survive the wait.
    [](QPointer<PendingMediaStrip> self, QString path, int px) -> QCoro::Task<void> {
        auto decoding = AvatarImages::decode(path, px);
        QImage image = co_await std::move(decoding);
        // While decoding ran, the strip may have been destroyed or the picture removed; the result
        // is then dropped.
        if (!self || !self->_thumbs.contains(path)) co_return;
        self->_thumbs.insert(path, std::move(image));
        self->update();
    }(self, path, px);
}

int PendingMediaStrip::_contentWidth() const {
    return _media.isEmpty() ? 0 : int(_media.size()) * kTile + int(_media.size() - 1) * kGap;
}

QRect PendingMediaStrip::tileRect(int index) const {
    return QRect(index * (kTile + kGap) - _scroll, kHeight - kBottom - kTile, kTile, kTile);
}

// QRect::right() is the last pixel inside, so a tile at x = 0 has its mark at 48 to 67, 4 px short
// of the edge.
QRect PendingMediaStrip::closeRect(int index) const {
    const QRect t = tileRect(index);
    return QRect(t.right() - 23, t.top() + 3, 20, 20);
}

void PendingMediaStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < _media.size(); ++i) {
        const QRect t = tileRect(i);
        if (t.right() < 0 || t.left() > width()) continue;
        QPainterPath clip;
        clip.addRoundedRect(QRectF(t), 10, 10);
        p.save();
        p.setClipPath(clip);
        const AlbumMediaRecord &m = _media[i];
        const QImage image = m.isVideo ? QImage() : _thumbs.value(m.path);
        if (!image.isNull()) {
            // Cropped to fill the square.
            const QSizeF s = image.size();
            // The centred square of the shorter side: a 300 × 200 picture is read from x = 50 with
            // a side of 200.
            const qreal side = std::min(s.width(), s.height());
            const QRectF source((s.width() - side) / 2, (s.height() - side) / 2, side, side);
            p.drawImage(QRectF(t), image, source);
        } else {
            p.fillRect(t, QColor(0x9E, 0x9E, 0x9E, m.isVideo ? 255 : 90));
            if (m.isVideo)
                LineIcons::paint(p, LineIcon::videocam, QRectF(QPointF(t.center()) - QPointF(14, 14), QSizeF(28, 28)),
                                 Qt::white);
        }
        p.restore();
        const QRectF c = closeRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(c);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF o = c.center();
        p.drawLine(o + QPointF(-3.5, -3.5), o + QPointF(3.5, 3.5));
        p.drawLine(o + QPointF(3.5, -3.5), o + QPointF(-3.5, 3.5));
    }
}

void PendingMediaStrip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    for (int i = 0; i < _media.size(); ++i) {
        // A little more than the mark itself takes the click.
        if (closeRect(i).adjusted(-4, -4, 4, 4).contains(pos)) {
            if (onRemove) onRemove(i);
            // The handler may have replaced the list, so the loop must not go on.
            return;
        }
    }
}

void PendingMediaStrip::wheelEvent(QWheelEvent *event) {
    // Sideways movement wins over vertical. A usual wheel notch of 120 moves the row 60 px, and a
    // positive delta goes towards the start.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    const int max = std::max(0, _contentWidth() - width());
    const int next = std::clamp(_scroll - delta / 2, 0, max);
    if (next == _scroll) return;
    _scroll = next;
    update();
    event->accept();
}

} // namespace lirune
