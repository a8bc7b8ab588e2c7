#include "features/chat/widgets/album_bubble/album_preview_page.h"

#include "core/async/scheduler.h"
#include "core/theme/app_fonts.h"
#include "core/ui/overlay_host.h"
#include "features/chat/widgets/album_bubble/album_media_paths.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/media_icons.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <cmath>

namespace lirune {

namespace {

constexpr double kAlbumCloseInset = 8, kAlbumCloseSide = 40, kAlbumCounterTop = 14;
constexpr double kAlbumDragSlop = 6;
constexpr int kAlbumViewerDecodeLimit = 4096;

} // namespace

AlbumPreviewPage *AlbumPreviewPage::open(QWidget *context, const QList<AlbumMediaItem> &items, int initialIndex,
                                         bool mine, PlayVideo playVideo) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host || items.isEmpty()) return nullptr;
    auto *page = new AlbumPreviewPage(items, initialIndex, mine, std::move(playVideo), host->widget());
    host->insert(page);
    page->show();
    page->setFocus();
    page->requestAround();
    return page;
}

AlbumPreviewPage::AlbumPreviewPage(const QList<AlbumMediaItem> &items, int initialIndex, bool mine,
                                   PlayVideo playVideo, QWidget *host)
    : PagedViewer(host, {kFadeMs, kMinZoom, kMaxZoom}, std::clamp(initialIndex, 0, int(items.size()) - 1)),
      _items(items), _mine(mine), _playVideo(std::move(playVideo)) {
    setObjectName(QStringLiteral("albumPreviewPage"));
    _pictures.resize(_items.size());
}

AlbumPreviewPage::~AlbumPreviewPage() = default;

QString AlbumPreviewPage::counterText() const {
    if (count() <= 1) return {};
    return QStringLiteral("%1/%2").arg(_current + 1).arg(count());
}

void AlbumPreviewPage::showPage(int index) {
    index = std::clamp(index, 0, count() - 1);
    _dragX = 0;
    makeCurrent(index);
    requestAround();
    update();
}

void AlbumPreviewPage::setZoom(double zoom) { applyZoom(zoom); }

QImage AlbumPreviewPage::pagePicture(int index) const {
    if (index < 0 || index >= count() || !_pictures[size_t(index)]) return {};
    return _pictures[size_t(index)]->image();
}

QRectF AlbumPreviewPage::closeButtonRect() const {
    return QRectF(kAlbumCloseInset, kAlbumCloseInset, kAlbumCloseSide, kAlbumCloseSide);
}

// Loads the shown page and its neighbours; the others keep what they have.
void AlbumPreviewPage::requestAround() {
    const QWidget *w = window();
    const double dpr = devicePixelRatioF();
    const int width =
        std::max(720, std::min(kAlbumViewerDecodeLimit, int(std::ceil(std::max(w->width(), w->height()) * dpr))));
    QPointer<AlbumPreviewPage> self(this);
    for (int i = std::max(0, _current - 1); i <= std::min(count() - 1, _current + 1); ++i) {
        const AlbumMediaItem &item = _items[i];
        const MediaPictureSource source = item.video ? AlbumMediaPaths::videoPageSource(item, _mine)
                                                     : AlbumMediaPaths::picturePageSource(item, _mine);
        std::unique_ptr<BubblePicture> &picture = _pictures[size_t(i)];
        if (!picture) picture = std::make_unique<BubblePicture>();
        picture->request(source, width, [self] {
            if (self) self->update();
        });
    }
}

void AlbumPreviewPage::paintPage(QPainter &p, int index, const QRectF &area) {
    const AlbumMediaItem &item = _items[index];
    const BubblePicture *picture = _pictures[size_t(index)].get();
    const QImage image = picture ? picture->image() : QImage();
    if (item.video) {
        if (!image.isNull()) {
            const double scale = std::min(area.width() / image.width(), area.height() / image.height());
            const QSizeF drawn(image.width() * scale, image.height() * scale);
            p.drawImage(QRectF(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
        }
        const QRectF circle(area.center() - QPointF(32, 32), QSizeF(64, 64));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 128));
        p.drawEllipse(circle);
        MediaIcons::paint(p, MediaIcon::play, QRectF(circle.center() - QPointF(20, 20), QSizeF(40, 40)), Qt::white);
        return;
    }
    if (image.isNull()) {
        if (picture && picture->phase() == BubblePicture::Phase::failed)
            LineIcons::paint(p, LineIcon::brokenImage, QRectF(area.center() - QPointF(24, 24), QSizeF(48, 48)),
                             QColor(255, 255, 255, 138));
        return;
    }
    // Natural size, scaled down to fit, then the wheel's zoom and the pan.
    const double fit = std::min({1.0, area.width() / image.width(), area.height() / image.height()});
    const double zoom = index == _current ? _zoom : 1.0;
    const QSizeF drawn(image.width() * fit * zoom, image.height() * fit * zoom);
    const QPointF pan = index == _current ? _pan : QPointF();
    p.drawImage(QRectF(area.center() + pan - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
}

void AlbumPreviewPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(fadeOpacity());
    p.fillRect(rect(), Qt::black);
    const QRectF area(rect());
    for (int i = std::max(0, _current - 1); i <= std::min(count() - 1, _current + 1); ++i) {
        const QRectF page = area.translated((i - _current) * area.width() + _dragX, 0);
        if (!page.intersects(area)) continue;
        p.save();
        p.setClipRect(page);
        paintPage(p, i, page);
        p.restore();
    }
    LineIcons::paint(p, LineIcon::close, closeButtonRect().adjusted(8, 8, -8, -8), Qt::white);
    const QString counter = counterText();
    if (!counter.isEmpty()) {
        p.setFont(theme::appFont(15));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, kAlbumCounterTop, width(), 24), Qt::AlignHCenter | Qt::AlignTop, counter);
    }
}

void AlbumPreviewPage::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    _press = std::make_unique<Press>();
    _press->start = _press->last = e->position();
    _press->panning = _zoom > 1;
    _track = {{scheduler().nowMs(), e->position().x()}};
}

void AlbumPreviewPage::mouseMoveEvent(QMouseEvent *e) {
    if (!_press) return;
    const QPointF pos = e->position();
    if (!_press->moved && (pos - _press->start).manhattanLength() < kAlbumDragSlop) return;
    _press->moved = true;
    if (_press->panning) {
        _pan += pos - _press->last;
    } else {
        // Past the first and last pages the drag meets resistance.
        double dx = pos.x() - _press->start.x();
        if ((_current == 0 && dx > 0) || (_current == count() - 1 && dx < 0)) dx /= 3;
        _dragX = dx;
    }
    _press->last = pos;
    _track.append({scheduler().nowMs(), pos.x()});
    while (_track.size() > 2 && _track.last().first - _track.first().first > 100) _track.removeFirst();
    update();
}

void AlbumPreviewPage::mouseReleaseEvent(QMouseEvent *e) {
    if (!_press || e->button() != Qt::LeftButton) return;
    const std::unique_ptr<Press> press = std::move(_press);
    if (!press->moved) {
        if (closeButtonRect().contains(e->position())) {
            close();
        } else if (_items[_current].video && _playVideo) {
            const AlbumMediaItem item = _items[_current];
            _playVideo(this, item);
        }
        return;
    }
    if (press->panning) return;
    double speed = 0;
    if (_track.size() >= 2) {
        const auto &a = _track.first(), &b = _track.last();
        if (b.first > a.first) speed = (b.second - a.second) * 1000.0 / double(b.first - a.first);
    }
    const double dx = _dragX;
    if (dx < -width() * kTurnFraction || speed < -kTurnSpeed) showPage(_current + 1);
    else if (dx > width() * kTurnFraction || speed > kTurnSpeed) showPage(_current - 1);
    else showPage(_current);
}

void AlbumPreviewPage::wheelEvent(QWheelEvent *e) {
    if (_items[_current].video) return;
    const double steps = e->angleDelta().y() / 120.0;
    setZoom(_zoom * std::pow(1.25, steps));
}

} // namespace lirune
