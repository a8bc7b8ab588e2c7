#pragma once

#include "features/chat/widgets/album_bubble/album_content.h"

#include <QList>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace lirune {

class BubblePicture;
namespace ui {
class Animator;
}

// The paged viewer of an album, on the window's overlay layer: one page per
// item over a black backdrop, a horizontal swipe (or the arrow keys) turns
// the page, the counter "n/N" shows above with more than one item, and the
// close symbol at the top left (or Escape) closes it. A picture page shows
// the picture at its natural size, fitted when larger, zoomable 1 … 4 times
// with the wheel and pannable; a video page shows its still with a play
// symbol, and a tap on it starts the video.
class AlbumPreviewPage final : public QWidget {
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
    double zoom() const { return _zoom; }
    void setZoom(double zoom);
    // The picture of a page once loaded (tests).
    QImage pagePicture(int index) const;
    QRectF closeButtonRect() const;

    void close();
    bool isClosing() const { return _closing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AlbumPreviewPage(const QList<AlbumMediaItem> &items, int initialIndex, bool mine, PlayVideo playVideo,
                     QWidget *host);
    void requestAround();
    void paintPage(QPainter &p, int index, const QRectF &area);

    QList<AlbumMediaItem> _items;
    bool _mine = false;
    PlayVideo _playVideo;
    int _current = 0;
    double _zoom = 1;
    QPointF _pan;
    double _dragX = 0;
    bool _closing = false;
    std::vector<std::unique_ptr<BubblePicture>> _pictures;
    std::unique_ptr<ui::Animator> _fade;
    struct Press;
    std::unique_ptr<Press> _press;
};

} // namespace lirune
