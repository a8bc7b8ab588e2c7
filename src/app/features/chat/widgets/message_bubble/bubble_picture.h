#pragma once

#include "core/async/lifetime.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/media_picture.h"

#include <QCoroTask>

namespace lirune {

// The picture of one media bubble while its row is near the view: decoded
// off the UI thread at the width it is shown at, kept in the memory image
// cache, network pictures through the chat image cache. A new source keeps
// the old picture on screen until the new one is ready; a load that ends
// after the row is gone is dropped.
class BubblePicture final : public BubbleState {
public:
    enum class Phase { none, loading, ready, failed };
    static constexpr qint64 kFadeInMs = 120;
    static constexpr int kDiskCacheMaxWidth = 1080; // network pictures are kept on disk at most this wide
    static constexpr qint64 kShimmerPeriodMs = 1200;

    // Loads `source` at `decodeWidth` unless that is what it holds or loads
    // already; `repaint` runs when the picture (or the failure) arrives.
    void request(const MediaPictureSource &source, int decodeWidth, std::function<void()> repaint);
    Phase phase() const { return _phase; }
    const QImage &image() const { return _image; }
    // A shimmer or a fade-in is running.
    bool animates() const;

    // The picture in `box` (cover or contain), else the placeholder (with
    // the shimmer while loading) or the error view. `state` may be null.
    static void paint(QPainter &painter, const QRectF &box, const BubblePicture *state, bool cover);

    // Decodes a picture file at most `width` pixels wide (never enlarged);
    // a null image when it cannot be read. Off the UI thread.
    static QCoro::Task<QImage> decode(QString file, int width);

private:
    QCoro::Task<void> load(MediaPictureSource source, int width, std::function<void()> repaint);

    Phase _phase = Phase::none;
    QString _key;
    QImage _image;
    qint64 _readyAtMs = 0;
    Lifetime _lifetime;
};

} // namespace lirune
