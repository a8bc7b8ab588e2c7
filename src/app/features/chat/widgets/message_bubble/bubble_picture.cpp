/*
 * Loads the picture of a media bubble, optionally prepares it as the exact pixels of its box, and
 * paints it or a placeholder. Both kinds of request meet in start(), which answers from the memory
 * cache at once or runs the load() coroutine; load() finds a file, awaits the decoding, then
 * stores the image, phase and ready time that paint() and animates() read. Every new request
 * raises a generation counter, and a load that finds the counter changed after a wait leaves the
 * state alone. Framing works on copies of its arguments, so the worker thread touches no member.
 */
#include "features/chat/widgets/message_bubble/bubble_picture.h"

#include "core/async/scheduler.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/memory_image_cache.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/picture_decoding.h"

#include <QCoroFuture>
#include <QLinearGradient>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace lirune {

namespace {

// The width and the whole frame are part of the key, so one file shown in two boxes gets two
// entries. start() and decodeFramed() must both build the key here, or a picture stored by one
// would not be found by the other.
QString framedBubblePictureKey(const QString &file, int width, const PictureFrame &frame) {
    return QStringLiteral("framed:%1@%2/%3").arg(file).arg(width).arg(frame.key());
}

QImage decodeFramedBubblePicture(const QString &file, int width, const PictureFrame &frame) {
    return framePicture(readPictureFile(file, width), frame);
}

} // namespace

// Rounded to the nearest pixel: 200.5 logical pixels at a ratio of 1.5 are 300.75, so 301. At
// least 1 each way, because an image with an empty side is null and cannot be painted on.
QSize PictureFrame::devicePixels() const {
    return QSize(std::max(1, int(std::lround(box.width() * dpr))), std::max(1, int(std::lround(box.height() * dpr))));
}

// Every field that changes the pixels has to appear here; a field left out would let two different
// frames share one cached picture. A box of 240 by 180 at ratio 2, one corner of 4, cover and a
// shade of 24 gives "240x180@2/18,18,4,18/c/24".
QString PictureFrame::key() const {
    return QStringLiteral("%1x%2@%3/%4,%5,%6,%7/%8/%9")
        .arg(box.width())
        .arg(box.height())
        .arg(dpr)
        .arg(corners.topLeft)
        .arg(corners.topRight)
        .arg(corners.bottomRight)
        .arg(corners.bottomLeft)
        .arg(cover ? 'c' : 'f')
        .arg(shade);
}

QImage framePicture(const QImage &decoded, const PictureFrame &frame) {
    // Also keeps the divisions by the picture's size below away from zero.
    if (decoded.isNull()) return {};
    QImage out(frame.devicePixels(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and nothing is drawn outside the rounded corners or
    // beside a contained picture, so those must be cleared first.
    out.fill(Qt::transparent);
    {
        // Painted in device pixels; the ratio is set afterwards.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // From here on coordinates are logical pixels. The image still has a ratio of 1, so this
        // is the only scaling; with the ratio already set, the painter would scale a second time.
        p.scale(frame.dpr, frame.dpr);
        const QRectF box(QPointF(0, 0), frame.box);
        p.setClipPath(roundedBubblePath(box, frame.corners));
        const QSizeF src = decoded.size();
        if (frame.cover) {
            // The larger scale fills the box and the excess is cut evenly: a 400 by 300 picture in
            // a 200 by 200 box scales by 2/3, so 300 by 300 of it is shown, starting 50 from its
            // left.
            const double scale = std::max(box.width() / src.width(), box.height() / src.height());
            const QSizeF shown(box.width() / scale, box.height() / scale);
            const QRectF from(QPointF((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2), shown);
            p.drawImage(box, decoded, from);
        } else {
            // The smaller scale keeps the picture whole: 400 by 300 in 200 by 200 scales by 0.5 to
            // 200 by 150, leaving transparent bands of 25 above and below.
            const double scale = std::min(box.width() / src.width(), box.height() / src.height());
            const QSizeF drawn(src.width() * scale, src.height() * scale);
            p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), decoded);
        }
        // Drawn under the same clip as the picture, so the shading follows the rounded bottom
        // corners.
        if (frame.shade > 0) {
            const QRectF strip(0, box.height() - frame.shade, box.width(), frame.shade);
            QLinearGradient g(strip.topLeft(), strip.bottomLeft());
            g.setColorAt(0, QColor(0, 0, 0, 0));
            g.setColorAt(1, QColor(0, 0, 0, 128));
            p.fillRect(strip, g);
        }
    }
    out.setDevicePixelRatio(frame.dpr);
    return out;
}

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<QImage> BubblePicture::decodeFramed(QString file, int width, PictureFrame frame) {
    const QString key = framedBubblePictureKey(file, width, frame);
    const QImage hit = MemoryImageCache::chatPictures().find(key);
    if (!hit.isNull()) co_return hit;
    QFuture<QImage> work =
        QtConcurrent::run([file, width, frame] { return inOwnPages(decodeFramedBubblePicture(file, width, frame)); });
    QImage image = co_await work;
    // A failed read is not stored, so a later call tries the file again. The insert happens before
    // load() checks whether the result is still wanted, so a dropped load still fills the cache.
    if (!image.isNull()) MemoryImageCache::chatPictures().insert(key, image);
    co_return image;
}

void BubblePicture::request(const MediaPictureSource &source, int decodeWidth, std::function<void()> repaint) {
    // A want without a frame never equals one with a frame, so switching between the two kinds of
    // request loads again even at the same width.
    start(source, Want{decodeWidth, std::nullopt}, std::move(repaint));
}

void BubblePicture::requestFramed(const MediaPictureSource &source, int decodeWidth, const PictureFrame &frame,
                                  std::function<void()> repaint) {
    start(source, Want{decodeWidth, frame}, std::move(repaint));
}

void BubblePicture::start(const MediaPictureSource &source, const Want &want, std::function<void()> repaint) {
    if (source.kind == MediaPictureSource::Kind::none) {
        ++_generation; // a load still running sees the change and is dropped
        _asked = false;
        _location.clear();
        _image = QImage();
        _framed = false;
        _phase = Phase::none;
        return;
    }
    // Asked on every paint: the same request again costs no more than this.
    if (_asked && want == _want && source.location == _location) return;
    // Stays set after a failure too: repeating the same request on later paints does not retry,
    // while another location, width or frame does.
    _asked = true;
    _location = source.location;
    _want = want;
    // Raised before load() is called, since load() copies the value on entry.
    ++_generation;
    // A cached picture shows in the first frame, without fading.
    if (source.kind == MediaPictureSource::Kind::file) {
        // Only for files: the key of a network picture needs its path on disk, which load() has
        // yet to find.
        const QImage hit = MemoryImageCache::chatPictures().find(
            want.frame ? framedBubblePictureKey(source.location, want.width, *want.frame)
                       : pictureCacheKey(source.location, want.width));
        if (!hit.isNull()) {
            _image = hit;
            _framed = want.frame.has_value();
            _phase = Phase::ready;
            // Dated back by the whole fade, so its age is 120 ms at once and neither paint() nor
            // animates() sees a fade.
            _readyAtMs = scheduler().nowMs() - kFadeInMs;
            return;
        }
    }
    // _image is left as it is, which is what keeps the old picture on screen meanwhile.
    _phase = Phase::loading;
    load(source, want, std::move(repaint));
}

QCoro::Task<void> BubblePicture::load(MediaPictureSource source, Want want, std::function<void()> repaint) {
    auto alive = _lifetime.guard();
    const quint64 generation = _generation;
    QString file = source.location;
    if (source.kind == MediaPictureSource::Kind::network) {
        // The copy kept on disk is at most 1080 px wide.
        auto fetching = ChatImageCacheManager::_instance().getImageFileWithin(source.location, kDiskCacheMaxWidth);
        const std::optional<QString> got = co_await std::move(fetching);
        // `alive` is tested first: once the bubble is gone, reading _generation would touch freed
        // memory.
        if (!alive || generation != _generation) co_return;
        // No file becomes an empty path, which skips the decoding and ends as a failure below.
        file = got.value_or(QString());
    }
    QImage image;
    if (!file.isEmpty()) {
        auto decoding = want.frame ? decodeFramed(file, want.width, *want.frame) : decodePicture(file, want.width);
        image = co_await std::move(decoding);
        if (!alive || generation != _generation) co_return;
    }
    if (image.isNull()) {
        _phase = Phase::failed;
        _image = QImage();
        _framed = false;
    } else {
        _phase = Phase::ready;
        _image = image;
        _framed = want.frame.has_value();
        _readyAtMs = scheduler().nowMs();
    }
    if (repaint) repaint();
}

bool BubblePicture::animates() const {
    // With an old picture still showing there is no shimmer to drive.
    if (_phase == Phase::loading) return _image.isNull();
    return _phase == Phase::ready && scheduler().nowMs() - _readyAtMs < kFadeInMs;
}

void BubblePicture::paint(QPainter &p, const QRectF &box, const BubblePicture *state, bool cover) {
    if (state && state->framed()) {
        const qint64 age = scheduler().nowMs() - state->_readyAtMs;
        const double opacity = p.opacity();
        // Halfway through, at 60 ms, the opacity is half the painter's own. The lower bound keeps
        // a ready time ahead of the clock from giving a negative opacity.
        if (age < kFadeInMs) p.setOpacity(opacity * std::max(0.0, double(age) / kFadeInMs));
        p.drawImage(box.topLeft(), state->_image);
        p.setOpacity(opacity);
        return;
    }
    p.save();
    // Narrows the clip the caller has set instead of replacing it.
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
        // Runs from 0 to 1 and back within a period: at 300 of 1200 ms it is 0.5 and the band is
        // centred in the box; at 0 and 600 ms the band lies just outside the left and right edges.
        const double pos = t < 0.5 ? t * 2 : 2 - t * 2;
        const double x = box.left() - box.width() * 0.5 + pos * box.width() * 2;
        QLinearGradient g(QPointF(x - box.width() * 0.5, 0), QPointF(x + box.width() * 0.5, 0));
        g.setColorAt(0, QColor::fromRgba(0x00F6F7F8));
        g.setColorAt(0.5, QColor::fromRgba(0xFFF6F7F8));
        g.setColorAt(1, QColor::fromRgba(0x00F6F7F8));
        p.fillRect(box, g);
    } else {
        // Reached after a failure, and also with no state or before anything was asked for; only
        // the icon differs.
        p.fillRect(box, QColor::fromRgba(0xFFEEF0F2));
        const QRectF icon(box.center() - QPointF(20, 20), QSizeF(40, 40));
        LineIcons::paint(p, failed ? LineIcon::brokenImage : LineIcon::image, icon, QColor::fromRgba(0xFFBDBDBD));
    }
    p.restore();
}

} // namespace lirune
