#include "features/chat/widgets/message_bubble/bubble_picture.h"

#include "core/async/scheduler.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/memory_image_cache.h"
#include "shared/widgets/line_icons.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace lirune {

namespace {

QString bubblePictureKey(const QString &file, int width) {
    return QStringLiteral("picture:%1@%2").arg(file).arg(width);
}

QImage decodeBubblePicture(const QString &file, int width) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (size.isValid() && width > 0) {
        if (turned) size.transpose();
        if (size.width() > width) {
            QSize scaled(width, std::max(1, int(std::lround(double(size.height()) * width / size.width()))));
            if (turned) scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QCoro::Task<QImage> BubblePicture::decode(QString file, int width) {
    const QString key = bubblePictureKey(file, width);
    const QImage hit = MemoryImageCache::instance().find(key);
    if (!hit.isNull()) co_return hit;
    QFuture<QImage> work = QtConcurrent::run([file, width] { return decodeBubblePicture(file, width); });
    QImage image = co_await work;
    if (!image.isNull()) MemoryImageCache::instance().insert(key, image);
    co_return image;
}

void BubblePicture::request(const MediaPictureSource &source, int decodeWidth, std::function<void()> repaint) {
    if (source.kind == MediaPictureSource::Kind::none) {
        _key.clear(); // a load still running sees the key change and is dropped
        _image = QImage();
        _phase = Phase::none;
        return;
    }
    const QString key = source.location + QLatin1Char('@') + QString::number(decodeWidth);
    if (key == _key) return;
    _key = key;
    // A cached picture shows in the first frame, without fading.
    if (source.kind == MediaPictureSource::Kind::file) {
        const QImage hit = MemoryImageCache::instance().find(bubblePictureKey(source.location, decodeWidth));
        if (!hit.isNull()) {
            _image = hit;
            _phase = Phase::ready;
            _readyAtMs = scheduler().nowMs() - kFadeInMs;
            return;
        }
    }
    _phase = Phase::loading;
    load(source, decodeWidth, std::move(repaint));
}

QCoro::Task<void> BubblePicture::load(MediaPictureSource source, int width, std::function<void()> repaint) {
    auto alive = _lifetime.guard();
    const QString key = _key;
    QString file = source.location;
    if (source.kind == MediaPictureSource::Kind::network) {
        // The copy kept on disk is at most 1080 px wide.
        auto fetching = ChatImageCacheManager::_instance().getImageFileWithin(source.location, kDiskCacheMaxWidth);
        const std::optional<QString> got = co_await std::move(fetching);
        if (!alive || key != _key) co_return;
        file = got.value_or(QString());
    }
    QImage image;
    if (!file.isEmpty()) {
        auto decoding = decode(file, width);
        image = co_await std::move(decoding);
        if (!alive || key != _key) co_return;
    }
    if (image.isNull()) {
        _phase = Phase::failed;
        _image = QImage();
    } else {
        _phase = Phase::ready;
        _image = image;
        _readyAtMs = scheduler().nowMs();
    }
    if (repaint) repaint();
}

bool BubblePicture::animates() const {
    if (_phase == Phase::loading) return _image.isNull();
    return _phase == Phase::ready && scheduler().nowMs() - _readyAtMs < kFadeInMs;
}

void BubblePicture::paint(QPainter &p, const QRectF &box, const BubblePicture *state, bool cover) {
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    const QImage *image = state && !state->_image.isNull() ? &state->_image : nullptr;
    const bool failed = state && state->_phase == Phase::failed;
    const bool loading = state && state->_phase == Phase::loading && !image;
    if (image) {
        const QSizeF src = image->size();
        QRectF target = box;
        QRectF from(QPointF(0, 0), src);
        if (cover) {
            const double scale = std::max(box.width() / src.width(), box.height() / src.height());
            const QSizeF shown(box.width() / scale, box.height() / scale);
            from = QRectF(QPointF((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2), shown);
        } else {
            const double scale = std::min(box.width() / src.width(), box.height() / src.height());
            const QSizeF drawn(src.width() * scale, src.height() * scale);
            target = QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        }
        const qint64 age = scheduler().nowMs() - state->_readyAtMs;
        if (age < kFadeInMs) p.setOpacity(p.opacity() * std::max(0.0, double(age) / kFadeInMs));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *image, from);
    } else if (loading) {
        // A light band sweeping across and back once every period.
        p.fillRect(box, QColor::fromRgba(0xFFE6E8EB));
        const double t = double(scheduler().nowMs() % kShimmerPeriodMs) / kShimmerPeriodMs;
        const double pos = t < 0.5 ? t * 2 : 2 - t * 2;
        const double x = box.left() - box.width() * 0.5 + pos * box.width() * 2;
        QLinearGradient g(QPointF(x - box.width() * 0.5, 0), QPointF(x + box.width() * 0.5, 0));
        g.setColorAt(0, QColor::fromRgba(0x00F6F7F8));
        g.setColorAt(0.5, QColor::fromRgba(0xFFF6F7F8));
        g.setColorAt(1, QColor::fromRgba(0x00F6F7F8));
        p.fillRect(box, g);
    } else {
        p.fillRect(box, QColor::fromRgba(0xFFEEF0F2));
        const QRectF icon(box.center() - QPointF(20, 20), QSizeF(40, 40));
        LineIcons::paint(p, failed ? LineIcon::brokenImage : LineIcon::image, icon, QColor::fromRgba(0xFFBDBDBD));
    }
    p.restore();
}

} // namespace lirune
