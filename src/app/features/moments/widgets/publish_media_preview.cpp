#include "features/moments/widgets/publish_media_preview.h"

#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {
constexpr int kPublishTileGap = 4;
constexpr int kPublishVideoHeight = 200;
} // namespace

PublishMediaPreview::PublishMediaPreview(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("publishMediaPreview"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PublishMediaPreview::tileSize(int count, int w) {
    if (count == 1) {
        const int width = int((w - 32) * 0.7);
        return {width, int(width * 0.75)};
    }
    const int side = (count == 2 || count == 4) ? (w - 36) / 2 : (w - 40) / 3;
    const int clamped = std::clamp(side, 80, 150);
    return {clamped, clamped};
}

void PublishMediaPreview::setImages(const QStringList &paths) {
    _images = paths;
    for (const QString &p : paths) {
        if (_decoded.contains(p)) continue;
        QImageReader reader(p);
        reader.setAutoTransform(true);
        const QSize s = reader.size();
        if (s.isValid() && (s.width() > 600 || s.height() > 600)) reader.setScaledSize(s.scaled(600, 600, Qt::KeepAspectRatioByExpanding));
        _decoded.insert(p, reader.read());
    }
    updateGeometry();
    update();
}

void PublishMediaPreview::setVideo(bool hasVideo, const std::optional<QByteArray> &thumbnail) {
    _hasVideo = hasVideo;
    _still = thumbnail ? QImage::fromData(*thumbnail) : QImage();
    updateGeometry();
    update();
}

void PublishMediaPreview::setLayoutWidth(int width) {
    _layoutWidth = width;
    updateGeometry();
    update();
}

QRect PublishMediaPreview::tileRect(int index) const {
    const QSize s = tileSize(int(_images.size()), _layoutWidth);
    const int perRow = std::max(1, (width() + kPublishTileGap) / (s.width() + kPublishTileGap));
    return QRect((index % perRow) * (s.width() + kPublishTileGap), (index / perRow) * (s.height() + kPublishTileGap),
                 s.width(), s.height());
}

QRect PublishMediaPreview::closeRect(int index) const {
    const QRect r = index < 0 ? QRect(0, 0, width(), kPublishVideoHeight) : tileRect(index);
    return QRect(r.right() - 26, r.top() + 4, 22, 22);
}

int PublishMediaPreview::heightForWidth(int w) const {
    if (_hasVideo) return kPublishVideoHeight;
    if (_images.isEmpty()) return 0;
    const QSize s = tileSize(int(_images.size()), _layoutWidth);
    const int perRow = std::max(1, (w + kPublishTileGap) / (s.width() + kPublishTileGap));
    const int rows = int((_images.size() + perRow - 1) / perRow);
    return rows * s.height() + (rows - 1) * kPublishTileGap;
}

QSize PublishMediaPreview::sizeHint() const { return {_layoutWidth, heightForWidth(width() > 0 ? width() : _layoutWidth)}; }

void PublishMediaPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const MomentPalette pal = MomentPalette::of(false);
    auto drawClose = [&p](const QRect &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawEllipse(r);
        LineIcons::paint(p, LineIcon::close, QRectF(r).adjusted(4, 4, -4, -4), Qt::white);
    };
    auto drawCover = [&p](const QRect &r, const QImage &img) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(r, 8, 8);
        p.setClipPath(clip);
        const QSize s = img.size().scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect(r.center().x() - s.width() / 2 + 1, r.center().y() - s.height() / 2 + 1, s.width(), s.height()),
                    img);
        p.restore();
    };
    if (_hasVideo) {
        const QRect box(0, 0, width(), kPublishVideoHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(box, 8, 8);
        if (!_still.isNull()) drawCover(box, _still);
        else ProgressRing::paint(p, QRectF(box.center() - QPointF(14, 50), QSizeF(28, 28)), Qt::white, 3);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawEllipse(QRectF(box.center() - QPointF(28, 28), QSizeF(56, 56)));
        LineIcons::paint(p, LineIcon::play, QRectF(box.center() - QPointF(16, 16), QSizeF(32, 32)), Qt::black);
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        const QRectF badge(8, box.bottom() - 30, 64, 22);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawRoundedRect(badge, 11, 11);
        LineIcons::paint(p, LineIcon::videocam, QRectF(badge.left() + 6, badge.top() + 3, 16, 16), Qt::white);
        p.setPen(Qt::white);
        p.drawText(badge.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("视频"));
        drawClose(closeRect(-1));
        return;
    }
    for (int i = 0; i < _images.size(); ++i) {
        const QRect r = tileRect(i);
        const QImage img = _decoded.value(_images.at(i));
        if (img.isNull()) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.placeholder);
            p.drawRoundedRect(r, 8, 8);
            LineIcons::paint(p, LineIcon::brokenImage, QRectF(r.center() - QPointF(14, 14), QSizeF(28, 28)), pal.faint);
        } else {
            drawCover(r, img);
        }
        drawClose(closeRect(i));
        if (_images.size() >= 2) {
            const QRectF badge(r.left() + 4, r.bottom() - 22, 20, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawRoundedRect(badge, 4, 4);
            QFont f = font();
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
        }
    }
}

void PublishMediaPreview::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (_hasVideo) {
        if (closeRect(-1).adjusted(-6, -6, 6, 6).contains(pos) && onRemoveVideo) onRemoveVideo();
        return;
    }
    for (int i = 0; i < _images.size(); ++i) {
        if (closeRect(i).adjusted(-6, -6, 6, 6).contains(pos)) {
            if (onRemoveImage) onRemoveImage(i);
            return;
        }
    }
}

} // namespace lirune
