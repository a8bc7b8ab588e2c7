/*
 * Shows one picture over the whole window and carries it through loading, gestures, zooming,
 * saving and a faded exit. load() starts in the constructor and fills a small preview, then the
 * full image; painting uses what is there. Gestures feed an offset, a scale, a pan and a zoom,
 * from which pictureRect() derives one place for painting, hit tests and the bar's glass. The
 * coroutines can outlive the widget, so they check a QPointer before touching members again after
 * a wait. close() starts the reversed fade, and the end of that fade deletes the widget.
 */
#include "shared/widgets/image_preview_page.h"

#include "core/async/scheduler.h"
#include "core/i18n/current_texts.h"
#include "core/platform/photo_saver.h"
#include "core/platform/platform_registry.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/file_cache/file_download.h"
#include "core/services/network_image_cache_manager.h"
#include "core/theme/app_fonts.h"
#include "core/ui/animation.h"
#include "core/ui/app_toast.h"
#include "core/ui/escape_to_close.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "core/utils/app_temp_dir.h"
#include "shared/widgets/glass_backdrop.h"
#include "shared/widgets/glass_pieces.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/save_to_gallery.h"
#include "shared/widgets/picture_decoding.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace lirune {

namespace {

// The bar's height is the top inset, a button and the bottom inset: 6 + 44 + 12 = 62.
constexpr double kBarInsetLeft = 12, kBarInsetTop = 6, kBarInsetRight = 12, kBarInsetBottom = 12;
constexpr double kBarButton = 44;
// A press that travels less than this is still a tap when released.
constexpr double kDragSlop = 6;
// Upper limit in device pixels for the first decode, however large the window and its scale factor
// are.
constexpr int kViewerDecodeLimit = 4096;
// Zoomed in, the picture is decoded at the width it is shown at, up to this.
constexpr int kZoomDecodeLimit = 8192;

} // namespace

// One left-button gesture, alive from press to release. Once moved is set the press can no longer
// become a tap. At most one of vertical and panning is set; a sideways drag at zoom 1 sets neither
// and has no effect.
struct ImagePreviewPage::Press {
    QPointF start;
    QPointF last;
    bool onPicture = false;
    bool moved = false;
    bool vertical = false; // the drag-to-close gesture
    bool panning = false;
    QList<QPair<qint64, double>> track; // time, y: the release speed
};

// The page is a child of the overlay host and deletes itself after closing, so a caller that keeps
// the pointer has to expect it to go away.
ImagePreviewPage *ImagePreviewPage::open(QWidget *context, const Spec &spec) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host) return nullptr;
    auto *page = new ImagePreviewPage(spec, host->widget());
    host->insert(page);
    page->show();
    page->setFocus();
    return page;
}

ImagePreviewPage *ImagePreviewPage::openFile(QWidget *context, const QString &filePath, const QString &title) {
    Spec spec;
    spec.imageUrl = filePath;
    spec.isLocal = true;
    spec.title = title.isEmpty() ? QStringLiteral("image") : title;
    spec.downloadedFile = true;
    return open(context, spec);
}

ImagePreviewPage *ImagePreviewPage::openProfileImage(QWidget *context, const QString &imageUrl) {
    Spec spec;
    spec.imageUrl = imageUrl;
    spec.profileViewer = true;
    return open(context, spec);
}

ImagePreviewPage::ImagePreviewPage(const Spec &spec, QWidget *host)
    : QWidget(host), _spec(spec), _fade(std::make_unique<ui::Animator>()),
      _snapBack(std::make_unique<ui::Animator>()), _bar(std::make_unique<ui::Animator>()),
      _pictureFade(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("imagePreviewPage"));
    setFocusPolicy(Qt::StrongFocus);
    ui::closeOnEscape(this, [this] { close(); });
    setMouseTracking(false);
    _fade->setDuration(kFadeMs);
    _fade->onTick([this] { update(); });
    // Only the reversed fade ends the page. The deletion is deferred because this callback belongs
    // to an animator the page owns, which must not be destroyed while it is calling.
    _fade->onFinished([this](bool forward) {
        if (!forward) deleteLater();
    });
    _fade->forward(0);
    _snapBack->setDuration(kSnapBackMs);
    _snapBack->setCurves(ui::curves::easeOutCubic);
    // The remaining offset shrinks from where the drag ended: from 80 px, a curve value of 0.5
    // gives 40. Going through applyDrag() brings scale and backdrop back in step with it.
    _snapBack->onTick([this] { applyDrag(_snapFrom * (1 - _snapBack->curved())); });
    _bar->setDuration(kBarFadeMs);
    // The bar starts fully shown, without an animation.
    _bar->setValue(1);
    _bar->onTick([this] { update(); });
    _pictureFade->setDuration(kPictureFadeMs);
    _pictureFade->onTick([this] { update(); });
    load();
}

ImagePreviewPage::~ImagePreviewPage() = default;

// Fetches the file if it is remote, then decodes it. A failed fetch is turned into an empty file
// name, which skips the decoding and ends in the same null image as an unreadable file, so one
// flag covers both.
QCoro::Task<void> ImagePreviewPage::load() {
    QPointer<ImagePreviewPage> self(this);
    QString file = _spec.imageUrl;
    if (!_spec.isLocal) {
        auto fetching = NetworkImageCacheManager::instance().getSingleFile(_spec.imageUrl);
        const std::optional<QString> got = co_await std::move(fetching);
        if (!self) co_return;
        file = got.value_or(QString());
    }
    QImage image;
    if (!file.isEmpty()) {
        if (!_spec.isLocal) {
            // A small copy first, shown at once; the full picture fades in over it.
            auto previewing = decodePicture(file, kPreviewWidth);
            const QImage preview = co_await std::move(previewing);
            if (!self) co_return;
            _preview = preview;
            update();
        }
        // The window is measured, not this widget: for a local file this line runs inside the
        // constructor, before the page has been laid out.
        const QWidget *w = window();
        const double dpr = devicePixelRatioF();
        // The longer window side in device pixels is the requested width: a 1920 × 1080 window at
        // factor 2 asks for 3840, while a 3000 px side at factor 2 would be 6000 and is cut to
        // 4096. The next line keeps the request from falling below the preview's width.
        const int width = std::min(kViewerDecodeLimit, int(std::ceil(std::max(w->width(), w->height()) * dpr)));
        _decodedWidth = std::max(width, kPreviewWidth);
        auto decoding = decodePicture(file, _decodedWidth);
        image = co_await std::move(decoding);
        if (!self) co_return;
    }
    _file = file;
    _image = image;
    _failed = image.isNull();
    // The fade needs a preview underneath. Without one the value is set to 1 directly, otherwise
    // the picture would be drawn with the opacity of a fade that never ran.
    if (!_image.isNull() && !_preview.isNull()) _pictureFade->forward(0);
    else _pictureFade->setValue(1);
    update();
}

void ImagePreviewPage::decodeForZoom() {
    // Only a picture cut down at its first decode has more pixels to give.
    if (_file.isEmpty() || _image.isNull() || _image.width() < _decodedWidth) return;
    // The width on screen in device pixels: fitted to 1000, at zoom 3 and factor 1, it is 3000. If
    // the picture was decoded at 1920, a decode at 3000 follows.
    const double shown = fittedSize().width() * _zoom * devicePixelRatioF();
    const int wanted = std::min(kZoomDecodeLimit, int(std::ceil(shown)));
    // Nothing to do when the present picture, or a decode already under way, is at least this
    // wide.
    if (wanted <= _decodedWidth || wanted <= _zoomDecodingWidth) return;
    _zoomDecodingWidth = wanted;
    // The lambda captures nothing on purpose: a coroutine keeps copies of its parameters, but
    // captures would vanish with the temporary lambda object at the first suspension.
    [](QPointer<ImagePreviewPage> self, QString file, int width) -> QCoro::Task<void> {
        auto decoding = decodePicture(file, width);
        const QImage image = co_await std::move(decoding);
        // A wider request made in the meantime has replaced _zoomDecodingWidth, so this older
        // result is dropped and the newer one is left to finish.
        if (!self || self->_closing || width != self->_zoomDecodingWidth) co_return;
        self->_zoomDecodingWidth = 0;
        if (image.isNull() || image.width() <= self->_image.width()) co_return;
        // The requested width is kept, not the one received: a 2500 px file asked for 3000 leaves
        // the image narrower than _decodedWidth, and the first check of decodeForZoom() then stops
        // further decodes.
        self->_decodedWidth = width;
        self->_image = image;
        self->update();
    }(QPointer<ImagePreviewPage>(this), _file, wanted);
}

double ImagePreviewPage::pictureOpacity() const {
    return _image.isNull() ? 0.0 : _pictureFade->curved();
}

const QImage &ImagePreviewPage::glassBehind(double barHeight) {
    // The blur reaches about three sigmas: the scene is taken that far below the bar.
    const int h = int(std::ceil(barHeight + 3 * GlassPieces::kBlurSigma));
    const QImage &shown = _image.isNull() ? _preview : _image;
    const QRectF at = shown.isNull() ? QRectF() : pictureRect();
    // The key holds what the scene below is drawn from: the image, its rectangle and the backdrop
    // opacity. Anything new that the drawing depends on belongs in the key as well.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(shown.cacheKey())
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height())
                            .arg(_backgroundOpacity);
    const double background = _backgroundOpacity;
    return _glassBehind.blurred(key, QSize(width(), h), [&](QPainter &sp) {
        sp.fillRect(QRect(0, 0, width(), h), QColor(0, 0, 0, int(std::round(255 * background * 0.9))));
        if (!shown.isNull()) sp.drawImage(at, shown);
    });
}

// Size of the picture at zoom 1 with its proportions kept: 4000 × 3000 in a 1000 × 600 window has
// the ratios 0.25 and 0.2, and the smaller gives 800 × 600. Small pictures are enlarged by the
// same rule. Empty while there is neither a preview nor a picture.
QSizeF ImagePreviewPage::fittedSize() const {
    const QImage &shown = _image.isNull() ? _preview : _image;
    if (shown.isNull()) return {};
    const QSizeF src = QSizeF(shown.size()) / shown.devicePixelRatioF();
    const double s = std::min(width() / src.width(), height() / src.height());
    return src * s;
}

// Drag scale and zoom both act about the centre, while drag offset and pan are added unscaled, so
// the picture follows the pointer pixel for pixel. Without a picture the rectangle is null and
// contains no point, so a press counts as beside the picture.
QRectF ImagePreviewPage::pictureRect() const {
    const QSizeF fitted = fittedSize();
    if (fitted.isEmpty()) return {};
    const double k = _scale * _zoom;
    const QPointF c = QPointF(width() / 2.0, height() / 2.0 + _dragOffset) + _pan;
    return QRectF(c - QPointF(fitted.width() * k / 2, fitted.height() * k / 2), fitted * k);
}

QRectF ImagePreviewPage::backButtonRect() const { return QRectF(kBarInsetLeft, kBarInsetTop, kBarButton, kBarButton); }
QRectF ImagePreviewPage::moreButtonRect() const {
    return QRectF(width() - kBarInsetRight - kBarButton, kBarInsetTop, kBarButton, kBarButton);
}
QRectF ImagePreviewPage::titleRect() const {
    if (_spec.title.isEmpty()) return {};
    // The gap between the two buttons less 16 px: in a 400 px wide window it runs from 56 to 344,
    // which leaves 272.
    const double room = moreButtonRect().left() - backButtonRect().right() - 16;
    const QSizeF s = GlassPieces::titleSize(_spec.title, _spec.subtitle, std::max(0.0, room));
    return QRectF(width() / 2.0 - s.width() / 2, kBarInsetTop + (kBarButton - s.height()) / 2, s.width(), s.height());
}

// Stopping the snap-back lets a new drag take over the offset where it is, instead of both writing
// it. The downloaded-file viewer returns first, so its bar stays visible.
void ImagePreviewPage::onVerticalDragStart() {
    if (_spec.downloadedFile) return;
    _isDragging = true;
    _snapBack->stop();
    _bar->reverse();
}

// Takes the whole offset, not a step, and derives scale and backdrop from it alone, so an offset
// of 0 restores the resting state exactly.
void ImagePreviewPage::applyDrag(double offset) {
    _dragOffset = offset;
    if (_spec.profileViewer) {
        _scale = std::clamp(1 - std::abs(_dragOffset) / 500, 0.5, 1.0);
        _backgroundOpacity = std::clamp(1 - std::abs(_dragOffset) / 300, 0.0, 1.0);
        update();
        return;
    }
    if (_spec.downloadedFile) {
        _scale = std::clamp(1 - std::abs(_dragOffset) / 500, 0.5, 1.0);
        update();
        return;
    }
    // At 150 px t is 0.5, giving scale 0.85 and backdrop 0.75; from 300 px on they stay at 0.7 and
    // 0.5.
    const double t = std::clamp(std::abs(_dragOffset) / kShrinkDistance, 0.0, 1.0);
    _scale = 1 - 0.3 * t;
    _backgroundOpacity = 1 - 0.5 * t;
    update();
}

void ImagePreviewPage::onVerticalDragUpdate(double dy) { applyDrag(_dragOffset + dy); }

void ImagePreviewPage::onVerticalDragEnd(double velocity) {
    if (_spec.profileViewer) {
        // The distance alone decides.
        if (std::abs(_dragOffset) > kCloseDistance) close();
        else applyDrag(0);
        _isDragging = false;
        _bar->forward();
        return;
    }
    // Either condition is enough, in both directions: 40 px released at 600 px/s closes, 40 px at
    // 200 px/s does not.
    if (std::abs(_dragOffset) > kCloseDistance || std::abs(velocity) > kCloseSpeed) {
        close();
    } else if (_spec.downloadedFile) {
        applyDrag(0);
    } else {
        _snapFrom = _dragOffset;
        _snapBack->forward(0);
    }
    _isDragging = false;
    _bar->forward();
}

// A second call returns at once. Ending the lifetime keeps a running save from showing its toast,
// and mouse events pass through to the widgets below while the page is still fading.
void ImagePreviewPage::close() {
    if (_closing) return;
    _closing = true;
    _lifetime.end();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _fade->reverse();
}

void ImagePreviewPage::showMoreMenu() {
    auto *entry = new SaveToGalleryEntry();
    ui::ModalOptions options;
    options.barrierColor = QColor(0, 0, 0, 0x8A);
    SharedFuture<QVariant> chosen = ui::showBottomSheet(this, entry, options);
    // The answer can arrive after the page is gone, so the callback holds a guarded pointer.
    QPointer<ImagePreviewPage> self(this);
    chosen.then([self](const QVariant &v) {
        if (self && v.toString() == QLatin1String("save")) self->saveImage();
    });
}

// A remote picture is downloaded to a temporary file, handed to the photo saver and the temporary
// file removed; a local one is handed over directly. With no temporary name, a failed download or
// no saver, ok stays false and the failure toast appears.
QCoro::Task<void> ImagePreviewPage::saveImage() {
    // The downloaded-file viewer passes this check each time; in the others a running or
    // successful save ends the call here.
    if (!_spec.downloadedFile && (_isSaving || _saved)) co_return;
    _isSaving = true;
    QPointer<ImagePreviewPage> self(this);
    auto alive = _lifetime.guard();
    QString file = _spec.isLocal ? _spec.imageUrl : QString();
    QString downloaded;
    if (!_spec.isLocal) {
        downloaded = reserveAppTemporaryFile(QStringLiteral("Lirune_"), QStringLiteral(".jpg"));
        if (!downloaded.isEmpty()) {
            auto fetching = downloadToFile(saveToGalleryDownloads(), _spec.imageUrl, downloaded,
                                           FileCacheManager::kReceiveTimeoutMs);
            const DownloadOutcome out = co_await std::move(fetching);
            if (out.ok) file = downloaded;
        }
    }
    bool ok = false;
    if (!file.isEmpty()) {
        if (auto *saver = platform::registry().get<platform::PhotoSaver>()) {
            auto saving = saver->saveImage(file);
            ok = co_await std::move(saving);
        }
    }
    // Removed before the check below, so the temporary file also goes when the page was closed
    // during the save.
    if (!downloaded.isEmpty()) removeAppTemporaryFile(downloaded);
    if (!self || !alive) co_return;
    _isSaving = false;
    // Set on success only, which leaves a failed save open to another attempt.
    if (ok) _saved = true;
    ui::AppToast::show(this, i18n::currentTexts().get(ok ? u"chat_saved_to_gallery" : u"chat_save_failed_retry"));
}

void ImagePreviewPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setOpacity(_fade->curved());
    const QColor backdrop = _spec.downloadedFile  ? QColor(0, 0, 0, int(0.54 * 255))
                            : _spec.profileViewer ? QColor(0, 0, 0, int(std::round(255 * _backgroundOpacity)))
                                                  : QColor(0, 0, 0, int(std::round(255 * _backgroundOpacity * 0.9)));
    p.fillRect(rect(), backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!_image.isNull() || !_preview.isNull()) {
        const double full = pictureOpacity();
        const double pageOpacity = p.opacity();
        // The preview keeps the page's own opacity under the incoming picture, so the backdrop
        // does not shine through during the change; it is left out once the picture covers it.
        if (!_preview.isNull() && full < 1) p.drawImage(pictureRect(), _preview);
        if (!_image.isNull()) {
            // The two fades multiply: a page at 0.5 and a picture at 0.4 draw at 0.2. The page's
            // opacity is put back afterwards.
            p.setOpacity(pageOpacity * full);
            p.drawImage(pictureRect(), _image);
            p.setOpacity(pageOpacity);
        }
    } else if (_failed && _spec.downloadedFile) {
        const QColor dim(255, 255, 255, int(0.54 * 255));
        const QPointF c(width() / 2.0, height() / 2.0 + _dragOffset);
        LineIcons::paint(p, LineIcon::brokenImage, QRectF(c - QPointF(32, 50), QSizeF(64, 64)), dim);
        p.setPen(dim);
        p.setFont(theme::appFont(15));
        p.drawText(QRectF(0, c.y() + 30, width(), 24), Qt::AlignHCenter | Qt::AlignTop, i18n::currentTexts().get(u"chat_image_load_failed"));
    } else if (_failed) {
        const QPointF c(width() / 2.0, height() / 2.0 + _dragOffset);
        LineIcons::paint(p, LineIcon::brokenImage, QRectF(c - QPointF(50, 50), QSizeF(100, 100)), Qt::white);
    }
    const double bar = _bar->curved();
    // With the bar hidden, the blurred glass is not prepared at all.
    if (bar <= 0) return;
    p.setOpacity(_fade->curved() * bar);
    const double barH = kBarInsetTop + kBarButton + kBarInsetBottom;
    QLinearGradient shade(0, 0, 0, barH);
    shade.setColorAt(0, QColor(0, 0, 0, int(0.2 * 255)));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, width(), barH), shade);
    const QImage &behind = glassBehind(barH);
    if (_spec.profileViewer) {
        GlassPieces::paintIconButton(p, backButtonRect(), LineIcon::close, 20, behind);
        return;
    }
    GlassPieces::paintIconButton(p, backButtonRect(), LineIcon::back, 18, behind);
    GlassPieces::paintIconButton(p, moreButtonRect(), _spec.downloadedFile ? LineIcon::download : LineIcon::moreHoriz,
                                 22, behind);
    if (!_spec.title.isEmpty()) GlassPieces::paintTitle(p, titleRect(), _spec.title, _spec.subtitle, behind);
}

void ImagePreviewPage::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    _press = std::make_unique<Press>();
    _press->start = _press->last = e->position();
    _press->onPicture = pictureRect().contains(e->position());
    _press->track.append({scheduler().nowMs(), e->position().y()});
}

void ImagePreviewPage::mouseMoveEvent(QMouseEvent *e) {
    if (!_press) return;
    const QPointF pos = e->position();
    const QPointF delta = pos - _press->last;
    _press->last = pos;
    _press->track.append({scheduler().nowMs(), pos.y()});
    // Keeps about the last 100 ms, but at least two samples, so the release speed reflects the end
    // of the gesture and not its whole length.
    while (_press->track.size() > 2 && _press->track.last().first - _press->track.first().first > 100)
        _press->track.removeFirst();
    if (!_press->moved) {
        const QPointF total = pos - _press->start;
        // Straight-line distance: 3 px across and 4 px down make 5 and stay a tap, 4 and 5 make
        // about 6.4 and start a drag.
        if (std::hypot(total.x(), total.y()) < kDragSlop) return;
        _press->moved = true;
        if (_zoom != 1.0) {
            _press->panning = true;
        } else if (_press->onPicture && std::abs(total.y()) > std::abs(total.x())) {
            _press->vertical = true;
            onVerticalDragStart();
            // The full travel since the press is applied, so the picture catches up with the
            // pointer; returning here keeps the last step from being added twice.
            onVerticalDragUpdate(total.y());
            return;
        }
    }
    if (_press->vertical) onVerticalDragUpdate(delta.y());
    else if (_press->panning) {
        _pan += delta;
        update();
    }
}

void ImagePreviewPage::mouseReleaseEvent(QMouseEvent *e) {
    if (!_press || e->button() != Qt::LeftButton) return;
    // Taken out of the member first, so the gesture is already over when the calls below run.
    const std::unique_ptr<Press> press = std::move(_press);
    const QPointF pos = e->position();
    if (press->vertical) {
        double velocity = 0;
        const auto &first = press->track.first();
        const qint64 dt = scheduler().nowMs() - first.first;
        // Pixels per second since the oldest kept sample: 60 px in 100 ms give 600. Resting before
        // the release lengthens dt and lowers the speed; a dt of 0 leaves it at 0.
        if (dt > 0) velocity = (pos.y() - first.second) * 1000.0 / double(dt);
        onVerticalDragEnd(velocity);
        return;
    }
    if (press->moved) return;
    if (_spec.profileViewer) {
        close(); // a tap anywhere, the close button included
        return;
    }
    // The buttons count only while the bar is visible, and they are tested before the rule that a
    // tap beside the picture closes.
    if (backButtonRect().contains(pos) && _bar->curved() > 0) close();
    else if (moreButtonRect().contains(pos) && _bar->curved() > 0) {
        if (_spec.downloadedFile) saveImage();
        else showMoreMenu();
    }
    else if (!press->onPicture) close();
}

void ImagePreviewPage::wheelEvent(QWheelEvent *e) {
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const double before = _zoom;
    // One wheel notch is 120 units and multiplies the zoom by 1.2; finer devices send fractions of
    // a notch.
    _zoom = std::clamp(_zoom * std::pow(1.2, steps), kMinZoom, kMaxZoom);
    // Keep the point under the pointer where it is.
    const QPointF centre(width() / 2.0, height() / 2.0 + _dragOffset);
    const QPointF anchor = e->position() - centre - _pan;
    // With the pointer 100 px right of the picture's centre, going from zoom 1 to 1.2 shifts the
    // pan by -20. The ratio uses the clamped zoom, so at a limit the picture does not move.
    _pan -= anchor * (_zoom / before - 1);
    // Repeated multiplication can miss 1 by a rounding error, while mouseMoveEvent() compares with
    // exactly 1.0 to choose between panning and drag-to-close.
    if (std::abs(_zoom - 1.0) < 1e-3) {
        _zoom = 1;
        _pan = QPointF();
    }
    decodeForZoom();
    update();
}

void ImagePreviewPage::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(e);
}

void ImagePreviewPage::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    update();
}

} // namespace lirune
