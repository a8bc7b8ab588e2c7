#pragma once

#include "core/async/lifetime.h"
#include "core/services/chat_image_cache_manager.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/bubble_colors.h"
#include "features/chat/widgets/message_bubble/media_picture.h"

#include <QCoroTask>
#include <QImage>
#include <QSizeF>
#include <optional>

namespace lirune {

// How a picture sits in its bubble: the box it fills (logical pixels), the
// radii of its corners, the screen's pixel ratio, cover (cropped, centred)
// or contain (whole, centred), and the height of the strip at the bottom
// that shades to half-transparent black under the time (0: none).
struct PictureFrame {
    QSizeF box;
    BubbleCorners corners;
    double dpr = 1.0;
    bool cover = true;
    double shade = 0;

    bool operator==(const PictureFrame &) const = default;
    // The box in device pixels.
    QSize devicePixels() const;
    // A text naming the frame, for cache keys.
    QString key() const;
};

// The picture made ready to be copied into its bubble as it is: the frame's
// box in device pixels (its device pixel ratio is the frame's), the picture
// fitted in, corners rounded and outside them transparent, the strip shaded.
// Safe off the UI thread.
QImage framePicture(const QImage &decoded, const PictureFrame &frame);

// The picture of one media bubble while its row is near the view: decoded
// off the UI thread at the width it is shown at, kept in the memory image
// cache, network pictures through the chat image cache. A framed request
// also makes the picture ready for its bubble off the UI thread (fitted,
// corners rounded, at device pixels), so painting it is one copy. A new
// source keeps the old picture on screen until the new one is ready; a load
// that ends after the row is gone is dropped.
class BubblePicture final : public BubbleState {
public:
    enum class Phase { none, loading, ready, failed };
    static constexpr qint64 kFadeInMs = 120;
    static constexpr int kDiskCacheMaxWidth = ChatImageCacheManager::kMaxPictureWidth; // on disk at most this wide
    static constexpr qint64 kShimmerPeriodMs = 1200;

    // Loads `source` at `decodeWidth` unless that is what it holds or loads
    // already; `repaint` runs when the picture (or the failure) arrives.
    void request(const MediaPictureSource &source, int decodeWidth, std::function<void()> repaint);
    // Loads `source` at `decodeWidth` made ready for `frame` (see framePicture).
    void requestFramed(const MediaPictureSource &source, int decodeWidth, const PictureFrame &frame,
                       std::function<void()> repaint);
    Phase phase() const { return _phase; }
    const QImage &image() const { return _image; }
    // The picture shown is one made for a frame: paint() copies it as it is.
    bool framed() const { return _framed && !_image.isNull(); }
    // A shimmer or a fade-in is running.
    bool animates() const;

    // The picture in `box` (cover or contain), else the placeholder (with
    // the shimmer while loading) or the error view. `state` may be null.
    // A framed picture is copied to the box's top left as it is (no clip).
    static void paint(QPainter &painter, const QRectF &box, const BubblePicture *state, bool cover);

    // Decodes as decodePicture() does and frames the picture; a null image
    // when it cannot be read. Off the UI thread.
    static QCoro::Task<QImage> decodeFramed(QString file, int width, PictureFrame frame);

private:
    // What a request asks for: a width, and the frame when it is framed.
    struct Want {
        int width = 0;
        std::optional<PictureFrame> frame;
        bool operator==(const Want &) const = default;
    };
    void start(const MediaPictureSource &source, const Want &want, std::function<void()> repaint);
    QCoro::Task<void> load(MediaPictureSource source, Want want, std::function<void()> repaint);

    Phase _phase = Phase::none;
    bool _asked = false; // a source is asked for (or shown)
    QString _location;   // of the source asked for
    Want _want;
    quint64 _generation = 0; // a load whose generation is not this one is dropped
    QImage _image;
    bool _framed = false; // _image was made for a frame
    qint64 _readyAtMs = 0;
    Lifetime _lifetime;
};

} // namespace lirune
