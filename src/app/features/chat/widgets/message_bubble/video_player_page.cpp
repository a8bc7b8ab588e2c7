/*
 * Plays one video over the whole window, with its own controls, swipe to close and saving to the
 * gallery. The constructor picks a source, a local file, a cached copy or the web address, and
 * hands it to a platform player whose events come back to the page; a stream that fails before
 * loading is tried once more from the cache. Position, length and playing state are copied from
 * the player into fields, and painting reads those. Waiting work checks that the page still
 * exists, because closing ends the lifetime first and deletes the page later.
 */
#include "features/chat/widgets/message_bubble/video_player_page.h"

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/platform/media_playback.h"
#include "core/platform/photo_saver.h"
#include "core/platform/platform_registry.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/file_cache/file_download.h"
#include "core/services/media_file_cache.h"
#include "core/theme/app_fonts.h"
#include "core/ui/app_toast.h"
#include "core/ui/escape_to_close.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/utils/message_download_limit.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "shared/widgets/picture_decoding.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "features/chat/widgets/message_bubble/media_icons.h"
#include "shared/widgets/glass_pieces.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/save_to_gallery.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace lirune {

namespace {

// The measures shared by painting and hit testing, in pixels.
constexpr double kPlayerBarLeft = 12, kPlayerBarTop = 6, kPlayerBarButton = 44;
constexpr double kPlayerJump = 60, kPlayerPlay = 88, kPlayerRowGap = 28;
constexpr double kPlayerBottomSide = 28, kPlayerBottomBelow = 16, kPlayerBottomHeight = 32;
constexpr double kPlayerTimeWidth = 64, kPlayerDragSlop = 6;

} // namespace

// One press from button down to release. The track keeps recent positions so that the speed at
// release can be worked out.
struct VideoPlayerPage::Press {
    QPointF start;
    bool moved = false;
    bool onSlider = false;
    QList<QPair<qint64, double>> track; // time, x
};

VideoPlayerPage *VideoPlayerPage::open(QWidget *context, const Spec &spec) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    // Without an overlay host there is nowhere to show the page, so callers have to expect a null
    // result.
    if (!host) return nullptr;
    auto *page = new VideoPlayerPage(spec, host->widget());
    host->insert(page);
    page->show();
    // The keyboard reaches the page only once it has the focus.
    page->setFocus();
    return page;
}

VideoPlayerPage *VideoPlayerPage::openProfileVideo(QWidget *context, const QString &videoUrl) {
    Spec spec;
    spec.videoUrl = videoUrl;
    spec.profilePlayer = true;
    return open(context, spec);
}

VideoPlayerPage::VideoPlayerPage(const Spec &spec, QWidget *host) : QWidget(host), _spec(spec) {
    setObjectName(QStringLiteral("videoPlayerPage"));
    setFocusPolicy(Qt::StrongFocus);
    ui::closeOnEscape(this, [this] { close(); });
    // The promise to paint every pixel is kept by paintEvent, which begins by filling the whole
    // page black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    loadCover();
    initialize();
    followSpinner();
}

VideoPlayerPage::~VideoPlayerPage() {
    // The lifetime ends and the events are cleared before the player goes, so that nothing it
    // reports while shutting down reaches a page that is half destroyed.
    _lifetime.end();
    if (_player) {
        _player->setEvents({});
        _player.reset();
    }
}

void VideoPlayerPage::initialize() {
    // The path is checked on disk because the file may have been moved or deleted since; in that
    // case the cache and then the network take over.
    if (!_spec.localPath.isEmpty() && QFileInfo(_spec.localPath).isFile()) {
        attach(_spec.localPath);
    } else if (const std::optional<QString> cached = MediaFileCache::instance().cachedPathSync(_spec.videoUrl)) {
        attach(*cached);
    } else {
        // Stream it; the cache keeps a copy for the next time.
        _streaming = true;
        MediaFileCache::instance().getOrDownload(_spec.videoUrl);
        attach(_spec.videoUrl);
    }
}

void VideoPlayerPage::attach(const QString &source) {
    _source = source;
    auto *playback = platform::registry().get<platform::MediaPlayback>();
    if (!playback) {
        LOG_LINE("Video", QStringLiteral("视频初始化失败: no video player"));
        return;
    }
    // attach() can run a second time, after a failed stream. The player is kept then and only its
    // events and source are replaced.
    if (!_player) _player = playback->createPlayer(true);
    if (!_player) return;
    auto alive = _lifetime.guard();
    platform::MediaPlayerEvents events;
    events.loaded = [this, alive] {
        // Only the first load counts; a repeated event would otherwise send a running video back
        // to its start.
        if (!alive || _initialized) return;
        _initialized = true;
        _durationMs = double(std::max<qint64>(0, _player->duration()));
        startWhenLoaded();
        followSpinner();
        update();
    };
    // The values passed with these events are ignored: onTick() reads the player's whole state, so
    // one handler serves all four.
    const auto tick = [this, alive] {
        if (alive) onTick();
    };
    events.playingChanged = [tick](bool) { tick(); };
    events.bufferingChanged = [tick](bool) { tick(); };
    events.positionChanged = [tick](qint64) { tick(); };
    events.durationChanged = [tick](qint64) { tick(); };
    events.frame = [this, alive](const QImage &frame) {
        if (!alive) return;
        _frame = frame;
        update();
    };
    events.failed = [this, alive](const QString &error) {
        if (!alive) return;
        LOG_LINE("Video", QStringLiteral("视频初始化失败: ") + error);
        // Clearing _streaming first keeps this to one attempt: if the cached file fails too, the
        // condition is false and no loop arises.
        if (_streaming && !_initialized) {
            _streaming = false;
            fallBackToCache(_spec.videoUrl);
        }
    };
    // The events are connected before the source is set, so that a load or failure reported at
    // once is not missed.
    _player->setEvents(std::move(events));
    _player->setSource(source);
}

// The address is taken by value, since a coroutine must not rely on a reference that could be gone
// when it resumes.
QCoro::Task<void> VideoPlayerPage::fallBackToCache(QString url) {
    auto alive = _lifetime.guard();
    auto fetching = MediaFileCache::instance().getOrDownload(url);
    const std::optional<QString> file = co_await std::move(fetching);
    // Nothing is done if the page closed, the download gave no file, or the video loaded in the
    // meantime.
    if (!alive || !file || _initialized) co_return;
    attach(*file);
}

void VideoPlayerPage::startWhenLoaded() {
    _player->seek(0);
    // A timer of the page's own: a page closed before it fires leaves nothing waiting.
    _startTimer = scheduler().singleShot(kStartDelayMs, [this] {
        if (_player) _player->play();
    });
}

QRectF VideoPlayerPage::spinnerRect() const { return {width() / 2.0 - 18, height() / 2.0 - 18, 36, 36}; }

void VideoPlayerPage::followSpinner() {
    // The spinner turns until the video has loaded and again whenever it buffers, but not on a
    // page that is closing.
    const bool shown = !_closing && (!_initialized || _isBuffering);
    if (!shown) {
        _spinnerTimer.cancel();
        return;
    }
    // A running timer is left alone; this method is called on many state changes, and starting
    // afresh each time would delay the next step.
    if (_spinnerTimer.isActive()) return;
    // Only the spinner's square is repainted, with 2 px around it because the pen's stroke reaches
    // beyond the rectangle.
    _spinnerTimer = scheduler().periodic(kSpinnerFrameMs, [this] { update(spinnerRect().toAlignedRect().adjusted(-2, -2, 2, 2)); });
}

void VideoPlayerPage::onTick() {
    if (!_player) return;
    const bool playing = _player->isPlaying();
    const bool buffering = _player->isBuffering();
    const double position = double(std::max<qint64>(0, _player->position()));
    const double duration = double(std::max<qint64>(0, _player->duration()));
    // Small position steps are skipped to save repaints. They are measured from the last stored
    // position, so they add up until the threshold is reached.
    const bool redraw = playing != _isPlaying || buffering != _isBuffering ||
                        (!_isSeeking && std::abs(position - _positionMs) >= kRedrawStepMs) || duration != _durationMs;
    if (!redraw) return;
    _isPlaying = playing;
    _isBuffering = buffering;
    // During a drag _positionMs belongs to the slider, and the playing video must not pull the
    // knob away from the pointer.
    if (!_isSeeking) _positionMs = position;
    _durationMs = duration;
    followSpinner();
    update();
}

QCoro::Task<void> VideoPlayerPage::loadCover() {
    const QString still = _spec.thumbnailUrl;
    if (still.isEmpty()) co_return;
    // The page can be deleted during each wait below, so self is tested after every one before a
    // member is used.
    QPointer<VideoPlayerPage> self(this);
    QString file = still;
    if (still.startsWith(QLatin1String("http"))) {
        // The copy the video bubble keeps of the same still.
        auto fetching = ChatImageCacheManager::_instance().getImageFileWithin(still, BubblePicture::kDiskCacheMaxWidth);
        const std::optional<QString> got = co_await std::move(fetching);
        if (!self) co_return;
        // A failed download leaves the name empty, and the page then stays without a cover.
        file = got.value_or(QString());
    }
    if (file.isEmpty()) co_return;
    auto decoding = decodePicture(file, 1280);
    const QImage image = co_await std::move(decoding);
    if (!self) co_return;
    _cover = image;
    update();
}

QString VideoPlayerPage::elapsedText() const {
    return _spec.profilePlayer ? formatVoiceDuration(qint64(_positionMs)) : formatPlayerTime(qint64(_positionMs));
}

QString VideoPlayerPage::remainingText() const {
    // The profile player shows the total length on the right, the ordinary one the time left with
    // a minus sign: at 15 s of 60 s that is 45 s.
    if (_spec.profilePlayer) return formatVoiceDuration(qint64(_durationMs));
    const double left = std::clamp(_durationMs - _positionMs, 0.0, std::max(0.0, _durationMs));
    return QStringLiteral("-") + formatPlayerTime(qint64(left));
}

double VideoPlayerPage::sliderValue() const { return std::clamp(_positionMs, 0.0, std::max(0.0, _durationMs)); }
// An unknown length gives 1 and not 0, because painting divides by this value; sliderValue() is 0
// then, so the bar looks empty.
double VideoPlayerPage::sliderMaximum() const { return _durationMs > 0 ? _durationMs : 1; }

void VideoPlayerPage::toggleControls() {
    _showControls = !_showControls;
    update();
}

void VideoPlayerPage::togglePlayPause() {
    if (!_player) return;
    // The player itself is asked, because _isPlaying is only a copy that is refreshed by events.
    if (_player->isPlaying()) _player->pause();
    else _player->play();
}

void VideoPlayerPage::seekBy(int seconds) {
    if (!_initialized || !_player) return;
    const qint64 length = _player->duration();
    // Jumps stop at the ends: 15 s back from 5 s lands at 0, and 15 s forward from 50 s of a 60 s
    // video lands at 60 s. The inner max keeps the upper limit from falling below the lower one,
    // which clamp requires.
    const qint64 target = std::clamp<qint64>(_player->position() + qint64(seconds) * 1000, 0, std::max<qint64>(0, length));
    _player->seek(target);
}

void VideoPlayerPage::sliderDragStart() { _isSeeking = true; }

void VideoPlayerPage::sliderDragUpdate(double valueMs) {
    // Only the knob and the time move while dragging; the player is sent to the new place once,
    // when the drag ends.
    _positionMs = std::clamp(valueMs, 0.0, std::max(0.0, _durationMs));
    update();
}

void VideoPlayerPage::sliderDragEnd() {
    _isSeeking = false;
    if (_player) _player->seek(qint64(std::llround(_positionMs)));
}

void VideoPlayerPage::horizontalSwipeEnd(double velocity) {
    // Positive speed means to the right, so a swipe to the left does not close the page.
    if (velocity > kCloseSpeed) close();
}

void VideoPlayerPage::close() {
    // Closing can be asked for more than once, for example from Escape and a button, and only the
    // first call does the work.
    if (_closing) return;
    _closing = true;
    _lifetime.end();
    _startTimer.cancel();
    _spinnerTimer.cancel();
    if (_player) {
        // Cleared before stop(), so that the state changes it causes do not come back to the page.
        _player->setEvents({});
        _player->stop();
    }
    hide();
    // Deletion is put off because close() is called from the page's own event handlers, which
    // still have to return.
    deleteLater();
}

void VideoPlayerPage::showMoreMenu() {
    ui::ModalOptions options;
    SharedFuture<QVariant> chosen = ui::showBottomSheet(this, new SaveToGalleryEntry(), options);
    QPointer<VideoPlayerPage> self(this);
    chosen.then([self](const QVariant &v) {
        // The sheet answers with a value when it closes; one other than "save" has no effect, and
        // neither has an answer that comes after the page is gone.
        if (self && v.toString() == QLatin1String("save")) self->saveVideo();
    });
}

QCoro::Task<void> VideoPlayerPage::saveVideo() {
    // One save at a time: a second request is ignored until the first has set the flag back.
    if (_isSaving) co_return;
    _isSaving = true;
    QPointer<VideoPlayerPage> self(this);
    ui::AppToast::show(this, chat_texts::text(u"chat_saving"), 10000);
    auto *saver = platform::registry().get<platform::PhotoSaver>();
    // Access is asked for before anything is downloaded, so a refusal costs no traffic.
    if (saver && !saver->requestVideoAccess()) {
        _isSaving = false;
        ui::AppToast::show(this, chat_texts::text(u"chat_video_gallery_permission"));
        co_return;
    }
    QString file;
    QString downloaded;
    QString failure;
    // A copy on this machine is saved directly; it is not recorded in downloaded and so is not
    // deleted at the end.
    if (!_spec.localPath.isEmpty() && QFileInfo(_spec.localPath).isFile()) {
        file = _spec.localPath;
    } else {
        DownloadOptions options;
        auto limiting = message_download_limit::current();
        options.maxBytes = co_await std::move(limiting);
        // The last point at which a closed page ends the save. Once the download has begun it runs
        // to its end, and until the check further down only local values are used.
        if (!self) co_return;
        downloaded = reserveAppTemporaryFile(QStringLiteral("video_"), QStringLiteral(".mp4"));
        if (downloaded.isEmpty()) {
            failure = QStringLiteral("no temporary file");
        } else {
            auto fetching = downloadToFile(saveToGalleryDownloads(), _spec.videoUrl, downloaded,
                                           FileCacheManager::kReceiveTimeoutMs, std::move(options));
            const DownloadOutcome out = co_await std::move(fetching);
            if (out.ok) file = downloaded;
            else failure = out.error.isEmpty() ? QStringLiteral("HTTP %1").arg(out.status) : out.error;
        }
    }
    bool ok = false;
    if (!file.isEmpty()) {
        if (saver) {
            auto saving = saver->saveVideo(file);
            ok = co_await std::move(saving);
        }
        if (!ok) failure = QStringLiteral("the video could not be saved");
    }
    // This comes before the check for a closed page, so that the temporary copy is removed after
    // success and failure alike.
    if (!downloaded.isEmpty()) removeAppTemporaryFile(downloaded);
    if (!ok) LOG_LINE("Video", QStringLiteral("保存失败: ") + failure);
    if (!self) co_return;
    _isSaving = false;
    ui::AppToast::show(this, chat_texts::text(ok ? u"chat_video_saved_to_gallery" : u"chat_save_failed_retry"));
}

QRectF VideoPlayerPage::backButtonRect() const {
    return QRectF(kPlayerBarLeft, kPlayerBarTop, kPlayerBarButton, kPlayerBarButton);
}
QRectF VideoPlayerPage::moreButtonRect() const {
    return QRectF(width() - kPlayerBarLeft - kPlayerBarButton, kPlayerBarTop, kPlayerBarButton, kPlayerBarButton);
}
QRectF VideoPlayerPage::playButtonRect() const {
    return QRectF(width() / 2.0 - kPlayerPlay / 2, height() / 2.0 - kPlayerPlay / 2, kPlayerPlay, kPlayerPlay);
}
QRectF VideoPlayerPage::sliderRect() const {
    // At a width of 800 the slider runs from 108 to 692: 28 px of margin, 16 px inside the bar and
    // 64 px for the time on either side. Below 216 px nothing is left, and its width stays 0.
    const double top = height() - kPlayerBottomBelow - kPlayerBottomHeight;
    const double left = kPlayerBottomSide + 16 + kPlayerTimeWidth;
    const double right = width() - kPlayerBottomSide - 16 - kPlayerTimeWidth;
    return QRectF(left, top, std::max(0.0, right - left), kPlayerBottomHeight);
}

namespace {
QRectF jumpButtonRect(const QRectF &play, int side) {
    // A negative side means the button to the left of play. At a width of 800 play starts at 356,
    // which puts the left button at 268 and the right one at 472.
    const double x = side < 0 ? play.left() - kPlayerRowGap - kPlayerJump : play.right() + kPlayerRowGap;
    return QRectF(x, play.center().y() - kPlayerJump / 2, kPlayerJump, kPlayerJump);
}
} // namespace

QRectF VideoPlayerPage::fittedRect(const QSize &picture) const {
    const QSizeF src = picture;
    // The smaller factor makes the whole picture fit: 1920 by 1080 in a window of 800 by 600
    // becomes 800 by 450, with 75 px of black above and below. The picture must not be empty,
    // because its sizes are divisors.
    const double s = std::min(width() / src.width(), height() / src.height());
    const QSizeF fitted = src * s;
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoPlayerPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The cover stands in until the player has loaded and delivered a first frame.
    const QImage &shown = _initialized && !_frame.isNull() ? _frame : _cover;
    const QRectF shownRect = shown.isNull() ? QRectF() : fittedRect(shown.size());
    if (!shown.isNull()) p.drawImage(shownRect, shown);
    if (!_initialized || _isBuffering) {
        // Turned by _spinnerTimer, one frame per step.
        const double angle = double(scheduler().nowMs() % 1000) / 1000 * 360;
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(spinnerRect(), int(-angle * 16), 270 * 16);
    }
    // The spinner is drawn before this point and so stays visible while the controls are hidden.
    if (!_showControls) return;
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 128));
    shade.setColorAt(0.2, QColor(0, 0, 0, 0));
    shade.setColorAt(0.8, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 178));
    p.fillRect(rect(), shade);
    // The glass pieces blur the picture behind them.
    const QString sceneKey = QStringLiteral("%1 %2 %3 %4 %5")
                                 .arg(shown.cacheKey())
                                 .arg(shownRect.x())
                                 .arg(shownRect.y())
                                 .arg(shownRect.width())
                                 .arg(shownRect.height());
    // The key combines the picture's cacheKey with its place, so a new frame or another layout
    // gives a different key, while a mere spinner step does not.
    const QImage &behind = _glassBehind.blurred(sceneKey, size(), [&](QPainter &sp) {
        sp.fillRect(rect(), Qt::black);
        if (!shown.isNull()) sp.drawImage(shownRect, shown);
    });
    GlassPieces::paintIconButton(p, backButtonRect(), _spec.profilePlayer ? LineIcon::close : LineIcon::back, 18, behind);
    if (!_spec.profilePlayer) GlassPieces::paintIconButton(p, moreButtonRect(), LineIcon::moreHoriz, 22, behind);
    if (!_spec.title.isEmpty()) {
        // The title may use the space between the two corner buttons less 16 px; at a width of 800
        // that is 672.
        const double room = moreButtonRect().left() - backButtonRect().right() - 16;
        const QSizeF s = GlassPieces::titleSize(_spec.title, _spec.subtitle, std::max(0.0, room));
        GlassPieces::paintTitle(p, QRectF(width() / 2.0 - s.width() / 2, kPlayerBarTop + (kPlayerBarButton - s.height()) / 2,
                                          s.width(), s.height()),
                                _spec.title, _spec.subtitle, behind);
    }
    // The play button, jumps and slider appear only once the video has loaded.
    if (!_initialized) return;
    const QRectF play = playButtonRect();
    GlassPieces::paintGlass(p, play, play.width(), behind);
    MediaIcons::paint(p, _isPlaying ? MediaIcon::pause : MediaIcon::play,
                      QRectF(play.center() - QPointF(22, 22), QSizeF(44, 44)), QColor::fromRgba(0xFFF5F5F5));
    for (int side : {-1, 1}) {
        // The profile player has no jump buttons.
        if (_spec.profilePlayer) break;
        const QRectF jump = jumpButtonRect(play, side);
        GlassPieces::paintGlass(p, jump, jump.width(), behind);
        const QRectF icon(jump.center() - QPointF(17, 17), QSizeF(34, 34));
        MediaIcons::paint(p, side < 0 ? MediaIcon::replay : MediaIcon::forward, icon, QColor::fromRgba(0xFFF5F5F5));
        QFont f = theme::appFont(10, QFont::Bold);
        p.setFont(f);
        p.setPen(QColor::fromRgba(0xFFF5F5F5));
        // The number has to match the seconds passed to seekBy() in mouseReleaseEvent.
        p.drawText(QRectF(jump.center() - QPointF(18, 17), QSizeF(36, 36)), Qt::AlignCenter, QStringLiteral("15"));
    }
    // The bottom bar: elapsed time, slider, remaining time.
    const QRectF slider = sliderRect();
    const QRectF bar(kPlayerBottomSide, slider.top(), width() - 2 * kPlayerBottomSide, kPlayerBottomHeight);
    GlassPieces::paintGlass(p, bar, 296, behind);
    p.setFont(theme::appFont(13));
    p.setPen(Qt::white);
    p.drawText(QRectF(bar.left() + 16, bar.top(), kPlayerTimeWidth, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elapsedText());
    p.drawText(QRectF(slider.right(), bar.top(), kPlayerTimeWidth, bar.height()), Qt::AlignRight | Qt::AlignVCenter,
               remainingText());
    const double y = slider.center().y();
    // The share of the length already played: 15 s of 60 s on a slider of 584 px fills 146 px.
    const double played = slider.width() * sliderValue() / sliderMaximum();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(0.28 * 255)));
    p.drawRoundedRect(QRectF(slider.left(), y - 3, slider.width(), 6), 3, 3);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(slider.left(), y - 3, played, 6), 3, 3);
    // A pale ring around the knob shows that it is being held.
    if (_isSeeking) {
        p.setBrush(QColor(255, 255, 255, int(0.2 * 255)));
        p.drawEllipse(QPointF(slider.left() + played, y), 12, 12);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(slider.left() + played, y), 7, 7);
}

void VideoPlayerPage::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    _press = std::make_unique<Press>();
    _press->start = e->position();
    _press->onSlider = showsCentreControls() && sliderRect().contains(e->position());
    _press->track.append({scheduler().nowMs(), e->position().x()});
    if (_press->onSlider) {
        sliderDragStart();
        const QRectF s = sliderRect();
        // Turns the pointer's x into milliseconds: 146 px into a slider of 584 px in a 60 s video
        // is 15 s. The max avoids dividing by zero, and sliderDragUpdate() limits positions beyond
        // the ends.
        sliderDragUpdate((e->position().x() - s.left()) / std::max(1.0, s.width()) * sliderMaximum());
    }
}

void VideoPlayerPage::mouseMoveEvent(QMouseEvent *e) {
    if (!_press) return;
    const QPointF pos = e->position();
    _press->track.append({scheduler().nowMs(), pos.x()});
    // Keeps about the last 100 ms of movement but at least two points, so that the speed reflects
    // the end of the gesture and not a slow beginning.
    while (_press->track.size() > 2 && _press->track.last().first - _press->track.first().first > 100)
        _press->track.removeFirst();
    // Once set, this stays set: a pointer that returns to its start still does not count as a tap.
    if (QLineF(pos, _press->start).length() >= kPlayerDragSlop) _press->moved = true;
    if (_press->onSlider) {
        const QRectF s = sliderRect();
        sliderDragUpdate((pos.x() - s.left()) / std::max(1.0, s.width()) * sliderMaximum());
    }
}

void VideoPlayerPage::mouseReleaseEvent(QMouseEvent *e) {
    if (!_press || e->button() != Qt::LeftButton) return;
    // Taken out of the member first, so the press is over whatever the actions below do, including
    // closing the page.
    const std::unique_ptr<Press> press = std::move(_press);
    const QPointF pos = e->position();
    if (press->onSlider) {
        sliderDragEnd();
        return;
    }
    // In the profile player a drag neither closes the page nor counts as a tap.
    if (press->moved && _spec.profilePlayer) return;
    if (press->moved) {
        const auto &first = press->track.first();
        // Measured up to now and not to the last move, so a pointer that rests before letting go
        // counts as slow. A move of 30 px in 50 ms gives 600 px per second.
        const qint64 dt = scheduler().nowMs() - first.first;
        horizontalSwipeEnd(dt > 0 ? (pos.x() - first.second) * 1000.0 / double(dt) : 0);
        return;
    }
    // Hidden controls take no taps, so a tap where they would be brings them back. The jump areas
    // come after the profile player's branch, which therefore never reaches them.
    if (_showControls && backButtonRect().contains(pos)) close();
    else if (_showControls && !_spec.profilePlayer && moreButtonRect().contains(pos)) showMoreMenu();
    else if (showsCentreControls() && playButtonRect().contains(pos)) togglePlayPause();
    else if (_spec.profilePlayer) toggleControls();
    else if (showsCentreControls() && jumpButtonRect(playButtonRect(), -1).contains(pos)) seekBy(-15);
    else if (showsCentreControls() && jumpButtonRect(playButtonRect(), 1).contains(pos)) seekBy(15);
    else toggleControls();
}

void VideoPlayerPage::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(e);
}

} // namespace lirune
