#pragma once

#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/message_bubble/paged_viewer.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

namespace lirune {

class BubblePicture;

// The paged viewer of an album, on the window's overlay layer: one page per
// item over a black backdrop, a horizontal swipe (or the arrow keys) turns
// the page, the counter "n/N" shows above with more than one item, and the
// close symbol at the top left (or Escape) closes it. A picture page shows
// the picture at its natural size, fitted when larger, zoomable 1 … 4 times
// with the wheel and pannable; a video page shows its still with a play
// symbol, and a tap on it starts the video.
class AlbumPreviewPage final : public PagedViewer {
public:
    using PlayVideo = std::function<void(QWidget *context, const AlbumMediaItem &item)>;
    static constexpr qint64 kFadeMs = 250;
    static constexpr double kTurnFraction = 0.25; // of the width, for a swipe to turn
    static constexpr double kTurnSpeed = 500;     // px/s, for a flick to turn
    static constexpr double kMinZoom = 1, kMaxZoom = 4;

    // `items` are the album's shown items; nullptr when the window of
    // `context` has no overlay layer.
    static AlbumPreviewPage *open(QWidget *context, const QList<AlbumMediaItem> &items, int initialIndex, bool mine,
                                  PlayVideo playVideo);
    ~AlbumPreviewPage() override;

    int current() const { return _current; }
    int count() const { return int(_items.size()); }
    // "2/5"; empty with a single item.
    QString counterText() const;
    // Shows page `index` (kept within the pages).
    void showPage(int index);
    void setZoom(double zoom);
    // The picture of a page once loaded (tests).
    QImage pagePicture(int index) const;
    QRectF closeButtonRect() const;

protected:
    void turnPage(int step) override { showPage(_current + step); }
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    AlbumPreviewPage(const QList<AlbumMediaItem> &items, int initialIndex, bool mine, PlayVideo playVideo,
                     QWidget *host);
    void requestAround();
    void paintPage(QPainter &p, int index, const QRectF &area);

    QList<AlbumMediaItem> _items;
    bool _mine = false;
    PlayVideo _playVideo;
    double _dragX = 0;
    QList<QPair<qint64, double>> _track; // time, x of the press: the release speed
    std::vector<std::unique_ptr<BubblePicture>> _pictures;
};

} // namespace lirune
