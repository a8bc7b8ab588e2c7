/*
 * Lays a row of pictures over the window, one per page, with swiping, zooming and a picture that
 * flies from and back to its place in the opener. Page positions follow from one fractional
 * offset: a drag writes it directly, while the settle animation carries it to a whole page and
 * only then makes that page current. Picture rectangles, the blurred strip behind the close button
 * and the flight's end point are computed from that offset plus the current page's zoom and pan.
 * Loads run as coroutines that fill in pictures or record failures by index, each ending in a
 * repaint.
 */
#include "features/moments/pages/moment_image_pager.h"

#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "core/ui/animation.h"
#include "core/ui/overlay_host.h"
#include "shared/widgets/glass_pieces.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"
#include "shared/widgets/progress_ring.h"

#include <QGestureEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace lirune {

namespace {

// Travel in logical pixels below which a press still counts as a tap.
constexpr double kPagerSlop = 6;
constexpr double kPagerTurnShare = 0.2; // of the width, to turn the page
constexpr double kPagerBarHeight = 64;
constexpr double kPagerButton = 44;
// Upper bound, in device pixels, on the width asked of the decoder.
constexpr int kPagerDecodeLimit = 2560;

// The parameters are taken by value because the coroutine outlives the call that started it.
// `done` captures the pager, so it runs only if `alive` can still be locked, which fails once the
// pager and its shared flag are gone.
QCoro::Task<void> momentPagerLoad(QString url, QSize px, std::weak_ptr<bool> alive,
                                  std::function<void(QImage)> done) {
    auto loading = NetworkImages::load(url, px);
    QImage image = co_await loading;
    if (alive.lock()) done(std::move(image));
}

} // namespace

// Returns null without an overlay host or without paths; the constructor's clamp relies on there
// being at least one. The flight is set up before show(), so the first painted frame already has
// the picture at the opener's spot.
MomentImagePager *MomentImagePager::open(QWidget *context, const QStringList &paths, int index,
                                         const QString &momentId, Form form, HeroSource hero) {
    ui::OverlayHost *host = context ? ui::OverlayHost::of(context) : nullptr;
    if (!host || paths.isEmpty()) return nullptr;
    QStringList urls;
    for (const QString &path : paths) urls << ApiConfig::getMediaUrl(path);
    auto *pager = new MomentImagePager(urls, index, momentId, form, host->widget());
    host->insert(pager);
    if (form == Form::viewer && hero) {
        pager->_hero = std::move(hero);
        pager->_flyWith(pager->_current);
    }
    pager->show();
    pager->setFocus();
    return pager;
}

// The base class is initialised before `_urls`, so the size is read while `urls` still holds its
// entries. The list must not be empty, or the clamp's upper bound would fall below its lower one.
MomentImagePager::MomentImagePager(QStringList urls, int index, QString momentId, Form form, QWidget *host)
    : PagedViewer(host, {kFadeMs, kMinZoom, kMaxZoom}, std::clamp(index, 0, int(urls.size()) - 1)), _form(form),
      _urls(std::move(urls)), _momentId(std::move(momentId)), _settle(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("momentImagePager"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    _offset = _current;
    _settle->setDuration(kSettleMs);
    _settle->setCurves(ui::curves::easeOutCubic);
    _settle->onTick([this] {
        _offset = _settleFrom + (_settleTarget - _settleFrom) * _settle->curved();
        update();
    });
    // The exact target replaces the last interpolated value, so no fraction of a page remains.
    // Neighbours are loaded again only when makeCurrent() returns true.
    _settle->onFinished([this](bool) {
        _offset = _settleTarget;
        if (makeCurrent(_settleTarget)) _loadAround(_current);
        update();
    });
    _loadAround(_current);
}

MomentImagePager::~MomentImagePager() {
    *_alive = false;
    if (_hero.hide) _hero.hide(QString()); // the opener's pictures all show again
}

// Prepares the flight for one page, dropping an earlier one. It needs a spot from the opener and a
// picture from either side; otherwise it returns false and the opener's pictures all show, so the
// pager just fades.
bool MomentImagePager::_flyWith(int index) {
    _flight.reset();
    _flightIndex = -1;
    std::optional<HeroSpot> spot = _hero ? _hero.spotOf(heroTag(index)) : std::nullopt;
    if (!spot || (spot->image.isNull() && !_images.contains(index))) {
        if (_hero.hide) _hero.hide(QString());
        update();
        return false;
    }
    // Moves the spot from window coordinates into the pager's own: with the pager 30 px below the
    // window's top, a spot at y 200 becomes y 170.
    spot->rect.translate(-QPointF(mapTo(window(), QPoint(0, 0))));
    _flight = std::move(spot);
    _flightIndex = index;
    if (_hero.hide) _hero.hide(heroTag(index));
    update();
    return true;
}

// Where the flight ends inside the viewer. Until the page's own picture has loaded, the
// proportions of the opener's image stand in. Call it only while `_flight` is set.
QRectF MomentImagePager::_heroInViewer() const {
    if (_images.contains(_flightIndex)) return pictureRect(_flightIndex);
    return _fitted(_flightIndex, QSizeF(_flight->image.size()) / _flight->image.devicePixelRatioF());
}

std::optional<QRectF> MomentImagePager::heroFlightRect() const {
    if (!_flight) return std::nullopt;
    return HeroFlight::rectAt(_flight->rect, _heroInViewer(), heroProgress());
}

double MomentImagePager::heroProgress() const { return HeroFlight::progress(transitionValue(), !isClosing()); }

void MomentImagePager::openingDone() {
    // Landed: the page shows the picture; the opener's spot stays empty
    // while the viewer is open.
    _flight.reset();
    _flightIndex = -1;
    update();
}

// The flight back is for the page now current, which after swiping may differ from the one that
// was opened.
void MomentImagePager::aboutToClose() {
    *_alive = false;
    if (_hero) _flyWith(_current);
}

// The key shared with the opener's spotOf and hide callbacks, with a zero-based index: the third
// picture of moment 57 is "media_57_2".
QString MomentImagePager::heroTag(int index) const {
    return QStringLiteral("media_") + _momentId + QLatin1Char('_') + QString::number(index);
}

// Counts from 1, and is empty for a single picture, which makes _paintChrome leave out the
// counter.
QString MomentImagePager::positionText() const {
    if (count() < 2) return {};
    return QString::number(_current + 1) + QStringLiteral(" / ") + QString::number(count());
}

void MomentImagePager::_loadAround(int index) {
    for (int i = index - 1; i <= index + 1; ++i)
        if (i >= 0 && i < count()) _load(i);
}

// Starts a load unless the index is already loaded, failed or loading, so a failed picture is not
// requested again when the user swipes back to it.
void MomentImagePager::_load(int index) {
    if (_images.contains(index) || _failed.contains(index) || _loading.contains(index)) return;
    const QWidget *w = window();
    // The window's longer side in device pixels, capped here and raised to at least 720 below:
    // 1280x800 at ratio 1.5 asks for 1920, a 3840 px side for 2560, a 400 px side for 720.
    const int side = std::min(kPagerDecodeLimit, int(std::ceil(std::max(w->width(), w->height()) * devicePixelRatioF())));
    const QString url = _urls.at(index);
    if (url.isEmpty()) {
        _failed.insert(index);
        return;
    }
    // Must come before the call: the coroutine starts at once and may finish without suspending,
    // in which case the callback has already removed the index by the time the call returns.
    _loading.insert(index);
    momentPagerLoad(url, QSize(std::max(side, 720), 0), _alive, [this, index](QImage image) {
        _loading.remove(index);
        if (image.isNull()) _failed.insert(index);
        else _images.insert(index, std::move(image));
        update();
    });
}

void MomentImagePager::goTo(int index) {
    const int target = std::clamp(index, 0, count() - 1);
    if (target == _current && _offset == target && !_settle->isRunning()) return;
    _settleTo(target);
}

// Starts from wherever the offset is now, so a released drag or a redirected slide continues
// without a jump. The target's neighbourhood begins loading before the page arrives.
void MomentImagePager::_settleTo(int index) {
    _settleFrom = _offset;
    _settleTarget = index;
    _loadAround(index);
    _settle->forward(0);
}

void MomentImagePager::zoomBy(double factor) { zoomAt(factor, QRectF(rect()).center()); }

// Zooms around a point. With the page's middle at 500, focus at 800, no pan and zoom going from 1
// to 2, the pan becomes 300 - 300 * 2 = -300, and the point under the focus stays at 800. If a
// zoom limit left the value unchanged, the pan is not touched.
void MomentImagePager::zoomAt(double factor, QPointF focus) {
    const double before = _zoom;
    applyZoom(_zoom * factor);
    if (_zoom == before || _zoom == 1.0) return;
    // The page's middle moves so that the point under `focus` stays there.
    const QPointF middle((_current - _offset) * width() + width() / 2.0, height() / 2.0);
    _pan = _boundedPan(focus - middle - (focus - middle - _pan) * (_zoom / before));
    update();
}

// At zoom 1.5 a 1000 px wide page may move 250 px either way. The floor of zero also keeps the
// clamp's bounds in order when the zoom is below 1.
QPointF MomentImagePager::_boundedPan(QPointF pan) const {
    // The zoomed page never uncovers the window; a page at or below its
    // own size does not move.
    const double x = std::max(0.0, (_zoom - 1) * width() / 2), y = std::max(0.0, (_zoom - 1) * height() / 2);
    return {std::clamp(pan.x(), -x, x), std::clamp(pan.y(), -y, y)};
}

bool MomentImagePager::event(QEvent *e) {
    if (e->type() == QEvent::NativeGesture) {
        // A touchpad's pinch.
        const auto *g = static_cast<QNativeGestureEvent *>(e);
        // The gesture's value is a relative change, so 0.05 zooms by 1.05.
        if (g->gestureType() == Qt::ZoomNativeGesture && !isClosing()) zoomAt(1.0 + g->value(), g->position());
        e->accept();
        return true;
    }
    if (e->type() == QEvent::Gesture) {
        // A touchscreen's pinch: the fingers' middle carries the picture along.
        auto *ge = static_cast<QGestureEvent *>(e);
        if (auto *pinch = static_cast<QPinchGesture *>(ge->gesture(Qt::PinchGesture))) {
            if (!isClosing()) {
                // Marks the running press so that its later moves do not drag and its release
                // neither turns the page nor closes the viewer.
                if (_press) _press->pinched = true;
                const QPointF middle = mapFromGlobal(pinch->centerPoint());
                // The pan follows the fingers first, then the zoom is anchored at their new
                // middle. The starting event is skipped, as it has no previous middle to measure
                // from.
                if (_zoom > 1.0 && pinch->state() != Qt::GestureStarted &&
                    (pinch->changeFlags() & QPinchGesture::CenterPointChanged))
                    _pan = _boundedPan(_pan + middle - mapFromGlobal(pinch->lastCenterPoint()));
                if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) zoomAt(pinch->scaleFactor(), middle);
                update();
            }
            ge->accept(pinch);
            return true;
        }
    }
    return PagedViewer::event(e);
}

QRectF MomentImagePager::closeRect() const {
    if (_form == Form::viewer) return QRectF(8, 10, kPagerButton, kPagerButton);
    return QRectF(width() - 16 - kPagerButton, 16, kPagerButton, kPagerButton);
}

QRectF MomentImagePager::moreRect() const {
    if (_form != Form::viewer) return {};
    return QRectF(width() - 8 - kPagerButton, 10, kPagerButton, kPagerButton);
}

// The current dot is 20 px wide, the others 8, with gaps of 6. Three pictures take 48 px; in a 400
// px wide window with the second one current, the dots start at 176, 190 and 216.
QRectF MomentImagePager::dotRect(int index) const {
    if (!showsDots() || index < 0 || index >= count()) return {};
    const double gap = 6;
    const double total = 20 + (count() - 1) * 8 + (count() - 1) * gap;
    double x = (width() - total) / 2;
    const double y = height() - 32 - 8;
    for (int i = 0; i < index; ++i) x += (i == _current ? 20 : 8) + gap;
    return QRectF(x, y, index == _current ? 20 : 8, 8);
}

QRectF MomentImagePager::pictureRect(int index) const {
    const QImage image = _images.value(index);
    if (image.isNull()) return {};
    return _fitted(index, QSizeF(image.size()) / image.devicePixelRatioF());
}

// Fits a size into the window, keeping its proportions and enlarging small pictures: 2000x1000 in
// 1000x800 becomes 1000x500. Zoom and pan apply to the current page alone. The empty check
// prevents a division by zero.
QRectF MomentImagePager::_fitted(int index, QSizeF src) const {
    if (src.isEmpty()) return {};
    const double s = std::min(width() / src.width(), height() / src.height());
    QSizeF fitted = src * s;
    QPointF centre((index - _offset) * width() + width() / 2.0, height() / 2.0);
    if (index == _current) {
        fitted *= _zoom;
        centre += _pan;
    }
    return QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void MomentImagePager::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setOpacity(fadeOpacity());
    p.fillRect(rect(), QColor(0, 0, 0, kBarrierAlpha));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // One page more than the offset touches on each side; the centre test below drops those too
    // far out. At offset 2.4 the range is 1 to 4, and page 4, centred at 2.1 widths, is skipped.
    const int first = std::max(0, int(std::floor(_offset)) - 1);
    const int last = std::min(count() - 1, int(std::ceil(_offset)) + 1);
    for (int i = first; i <= last; ++i) {
        const QPointF centre((i - _offset) * width() + width() / 2.0, height() / 2.0);
        if (centre.x() < -width() || centre.x() > 2 * width()) continue;
        if (_flight && i == _flightIndex) continue; // in flight
        if (_images.contains(i)) {
            p.drawImage(pictureRect(i), _images.value(i));
        } else if (_failed.contains(i)) {
            LineIcons::paint(p, LineIcon::brokenImage, QRectF(centre - QPointF(32, 32), QSizeF(64, 64)),
                             QColor(255, 255, 255, 150));
        } else {
            ProgressRing::paint(p, QRectF(centre - QPointF(18, 18), QSizeF(36, 36)), Qt::white, 3);
        }
    }
    _paintChrome(p);
    // Drawn last, so the flying picture passes over the bars and buttons. The pager's own decoded
    // picture is preferred over the opener's image once it is there.
    if (_flight)
        HeroFlight::paint(p, _images.value(_flightIndex, _flight->image), *_flight, _heroInViewer(), heroProgress());
}

const QImage &MomentImagePager::_closeGlassBehind() {
    // The pictures under the barrier as far down as the blur reaches from the button.
    const int h = int(std::ceil(closeRect().bottom() + 3 * GlassPieces::kBlurSigma));
    const int first = std::max(0, int(std::floor(_offset)) - 1);
    const int last = std::min(count() - 1, int(std::ceil(_offset)) + 1);
    // The key has to cover whatever the painter below draws: the offset, each picture's identity
    // and its rectangle, through which zoom and pan enter. A picture that finishes loading changes
    // it too.
    QString key = QStringLiteral("%1").arg(_offset);
    for (int i = first; i <= last; ++i) {
        const QRectF at = pictureRect(i);
        key += QStringLiteral(" %1:%2,%3,%4,%5")
                   .arg(_images.value(i).cacheKey())
                   .arg(at.x())
                   .arg(at.y())
                   .arg(at.width())
                   .arg(at.height());
    }
    return _glassBehind.blurred(key, QSize(width(), h), [&](QPainter &sp) {
        sp.fillRect(QRect(0, 0, width(), h), QColor(0, 0, 0, kBarrierAlpha));
        for (int i = first; i <= last; ++i) {
            if (_images.contains(i)) sp.drawImage(pictureRect(i), _images.value(i));
        }
    });
}

void MomentImagePager::_paintChrome(QPainter &p) {
    const QString position = positionText();
    if (_form == Form::preview) {
        GlassPieces::paintIconButton(p, closeRect(), LineIcon::close, 22, _closeGlassBehind());
        if (!position.isEmpty()) {
            p.setFont(theme::appFont(15, QFont::DemiBold));
            const QFontMetricsF fm(p.font());
            // The text gets 14 px on either side, and the corner radius is half the height, giving
            // round ends.
            const QRectF pill(width() / 2.0 - (fm.horizontalAdvance(position) + 28) / 2, height() - 48 - 32,
                              fm.horizontalAdvance(position) + 28, 32);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 140));
            p.drawRoundedRect(pill, 16, 16);
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, position);
        }
        return;
    }
    QLinearGradient shade(0, 0, 0, kPagerBarHeight);
    shade.setColorAt(0, QColor(0, 0, 0, 150));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, width(), kPagerBarHeight), shade);
    // The inset leaves a 24 px icon inside the 44 px button.
    LineIcons::paint(p, LineIcon::close, closeRect().adjusted(10, 10, -10, -10), Qt::white);
    LineIcons::paint(p, LineIcon::moreHoriz, moreRect().adjusted(10, 10, -10, -10), Qt::white);
    if (!position.isEmpty()) {
        p.setFont(theme::appFont(16, QFont::DemiBold));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, closeRect().top(), width(), kPagerButton), Qt::AlignCenter, position);
    }
    if (showsDots()) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < count(); ++i) {
            p.setBrush(i == _current ? QColor(255, 255, 255) : QColor(255, 255, 255, 100));
            p.drawRoundedRect(dotRect(i), 4, 4);
        }
    }
}

void MomentImagePager::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    // Catches a page that is still sliding; the drag then goes on from the offset it had reached.
    _settle->stop();
    _press = std::make_unique<Press>();
    _press->start = _press->last = e->position();
    _pressOffset = _offset;
}

void MomentImagePager::mouseMoveEvent(QMouseEvent *e) {
    if (!_press || _press->pinched) return;
    const QPointF pos = e->position();
    const QPointF delta = pos - _press->last;
    _press->last = pos;
    const QPointF total = pos - _press->start;
    if (!_press->moved) {
        if (std::hypot(total.x(), total.y()) < kPagerSlop) return;
        _press->moved = true;
        // Decided once, when the press leaves the slop: a zoomed page is panned, an unzoomed one
        // is swiped. A later zoom change does not switch the drag's kind.
        _press->panning = _zoom > 1.0;
    }
    if (_press->panning) {
        _pan = _boundedPan(_pan + delta);
    } else {
        // Computed from the whole travel, not step by step, so the damping is not applied
        // repeatedly. On a 1000 px wide pager, dragging 250 px left from page 1 gives 1.25;
        // dragging 200 px right from page 0 gives -0.2, damped to -0.06.
        double offset = _pressOffset - total.x() / std::max(1, width());
        // Past the first or the last page the pager gives way a little only.
        if (offset < 0) offset *= 0.3;
        const double end = count() - 1;
        if (offset > end) offset = end + (offset - end) * 0.3;
        _offset = offset;
    }
    update();
}

void MomentImagePager::mouseReleaseEvent(QMouseEvent *e) {
    if (!_press || e->button() != Qt::LeftButton) return;
    // Taking the press out first ends it on each of the return paths below.
    const std::unique_ptr<Press> press = std::move(_press);
    if (press->pinched) return;
    if (!press->moved) {
        if (_form == Form::viewer && moreRect().contains(e->position())) return; // inert
        close(); // the close button, or a tap on the page
        return;
    }
    if (press->panning) return;
    const double dx = e->position().x() - press->start.x();
    // Counted from the current page, so one drag turns at most one page. At 1000 px wide it takes
    // more than 200 px; a shorter drag, or one past either end, slides back.
    int target = _current;
    if (dx < -width() * kPagerTurnShare) target = _current + 1;
    else if (dx > width() * kPagerTurnShare) target = _current - 1;
    _settleTo(std::clamp(target, 0, count() - 1));
}

void MomentImagePager::wheelEvent(QWheelEvent *e) {
    // The plain wheel and Ctrl with the wheel alike.
    const double steps = e->angleDelta().y() / 120.0;
    // One wheel notch is 120 units and zooms by 1.2. The power lets finer wheels add up: two half
    // notches of about 1.095 multiply to the same 1.2.
    if (steps != 0) zoomAt(std::pow(1.2, steps), e->position());
}

} // namespace lirune
