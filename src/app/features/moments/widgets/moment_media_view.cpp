/*
 * Shows a moment's media as a widget whose height follows from its width. The constructor fixes
 * the mode and the URLs and starts the loads; finished pictures are not stored here but read from
 * NetworkImages at each layout and paint. A finished load therefore only has to ask for a new
 * geometry and a repaint. Painting, height and taps all take their cells from cellRectAt(), which
 * keeps them in step.
 */
#include "features/moments/widgets/moment_media_view.h"

#include "core/async/scheduler.h"
#include "core/services/api/api_config.h"
#include "features/moments/providers/moment.h"
#include "features/moments/widgets/moment_card_face.h"
#include "features/moments/widgets/moment_palette.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"
#include "shared/widgets/progress_ring.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {

// The parameters are taken by value because they must live in the coroutine across the wait. The
// view holds the only shared owner of the flag, so lock() fails once the view is gone and done(),
// which captures it, is not called.
QCoro::Task<void> mediaViewLoad(QString url, QSize px, std::weak_ptr<bool> alive, std::function<void()> done) {
    co_await NetworkImages::load(url, px);
    if (alive.lock()) done();
}

} // namespace

MomentMediaView::Mode MomentMediaView::modeOf(const Moment &m) {
    // Tested before the type, so a video moment with no media entries shows nothing.
    if (m.media().isEmpty()) return Mode::none;
    if (m.contentType == MomentContentType::video) return Mode::video;
    return m.media().size() == 1 ? Mode::single : Mode::grid;
}

MomentMediaView::MomentMediaView(const Moment &moment, QWidget *parent) : QWidget(parent), _mode(modeOf(moment)) {
    setObjectName(QStringLiteral("momentMediaView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (_mode == Mode::video) {
        if (moment.videoThumbnail && !moment.videoThumbnail->isEmpty())
            _urls << ApiConfig::getMediaUrl(*moment.videoThumbnail);
        else _urls << QString(); // no still picture: the plain box with its badge
    } else {
        for (const QString &u : moment.media()) _urls << ApiConfig::getMediaUrl(u);
    }
    for (int i = 0; i < _urls.size(); ++i) load(i);
}

MomentMediaView::~MomentMediaView() { *_alive = false; }

QString MomentMediaView::pictureUrl(int index) const { return _urls.value(index); }

// load(), cached() and failed() must be asked with the same size for a cell, so they all get it
// from here.
QSize MomentMediaView::decodeSize(int) const {
    switch (_mode) {
    case Mode::single: return QSize(720, 0);
    case Mode::grid: return QSize(400, 400);
    default: return QSize(720, 405);
    }
}

void MomentMediaView::load(int index) {
    const QString url = pictureUrl(index);
    if (url.isEmpty() || _loading.contains(index)) return;
    const QSize px = decodeSize(index);
    // Nothing needs to be started or signalled for a cached picture, as painting finds it there
    // itself.
    if (!NetworkImages::cached(url, px).isNull()) return;
    _loading.insert(index);
    mediaViewLoad(url, px, _alive, [this, index] {
        _loading.remove(index);
        // A single picture changes the widget's height once its proportions are known, so the
        // layout has to ask again before the repaint is right.
        updateGeometry();
        update();
    });
}

// The width is a parameter because heightForWidth() asks about widths the widget does not have
// yet.
QRect MomentMediaView::cellRectAt(int index, int width) const {
    switch (_mode) {
    case Mode::none: return {};
    case Mode::video: return QRect(0, 0, width, width * 9 / 16);
    case Mode::single: {
        const QImage img = NetworkImages::cached(pictureUrl(0), decodeSize(0));
        int h = kSingleLoadingHeight;
        // The height follows the picture up to 4:3 of the width. At width 360, a 1200 × 800
        // picture gets 240 px, while an 800 × 1200 one would need 540 and is held to 480, its
        // overflow cropped in painting.
        if (!img.isNull() && img.width() > 0) h = std::min(int(double(width) * img.height() / img.width()), width * 4 / 3);
        return QRect(0, 0, width, h);
    }
    case Mode::grid: {
        const int side = (width - 2 * kGridGap) / 3;
        return QRect((index % 3) * (side + kGridGap), (index / 3) * (side + kGridGap), side, side);
    }
    }
    return {};
}

QRect MomentMediaView::cellRect(int index) const { return cellRectAt(index, width()); }

int MomentMediaView::heightForWidth(int width) const {
    if (_mode == Mode::none || _urls.isEmpty()) return 0;
    // The last cell is in the lowest row, so its bottom edge is the height. Five cells at width
    // 360 have 117 px sides; the last starts at y = 121 and the height is 238.
    return cellRectAt(int(_urls.size()) - 1, width).bottom() + 1;
}

QSize MomentMediaView::sizeHint() const { return QSize(360, heightForWidth(360)); }

void MomentMediaView::paintEvent(QPaintEvent *) {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < _urls.size(); ++i) {
        const QRectF box = cellRect(i);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, pal.placeholder);
        const QString url = pictureUrl(i);
        const QImage img = NetworkImages::cached(url, decodeSize(i));
        if (!img.isNull()) MomentCardFace::paintCover(p, box, img);
        else if (!url.isEmpty() && !NetworkImages::failed(url, decodeSize(i)))
            ProgressRing::paint(p, QRectF(box.center().x() - 8, box.center().y() - 8, 16, 16), pal.secondary, 2);
        else if (_mode != Mode::video)
            LineIcons::paint(p, LineIcon::brokenImage, QRectF(box.center().x() - 14, box.center().y() - 14, 28, 28),
                             pal.secondary);
        if (_mode == Mode::video) {
            const QPointF c = box.center();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 0x80));
            p.drawEllipse(c, 26, 26);
            LineIcons::paint(p, LineIcon::play, QRectF(c.x() - 13, c.y() - 14, 28, 28), Qt::white);
        }
        p.restore();
    }
}

void MomentMediaView::mouseReleaseEvent(QMouseEvent *event) {
    if (_mode == Mode::video || event->button() != Qt::LeftButton) return;
    for (int i = 0; i < _urls.size(); ++i) {
        if (cellRect(i).contains(event->position().toPoint())) {
            if (onPictureTapped) onPictureTapped(i);
            // Leaves right after the callback, so no member is touched if the callback closes the
            // view.
            return;
        }
    }
}

} // namespace lirune
