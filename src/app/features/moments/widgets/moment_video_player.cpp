/*
 * Plays one video inside a widget with its own play button, progress bar and error face. The
 * constructor asks for the thumbnail and creates the platform player, whose events then move the
 * widget from loading to ready or to failed; _isInitialized and _hasError hold that state, and
 * painting, height and mouse input all depend on it. Decoded frames arrive as images and are kept
 * one at a time in _frame. Position and duration are read from the controller whenever they are
 * needed. Callbacks hold a weak pointer to _alive, so that late ones do nothing once the widget is
 * gone.
 */
#include "features/moments/widgets/moment_video_player.h"

#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "core/platform/media_playback.h"
#include "core/platform/platform_registry.h"
#include "core/theme/app_fonts.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "features/moments/widgets/moment_card_face.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"
#include "shared/widgets/progress_ring.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {

namespace {

// Loading, cache lookup and the failure test must all use this one size, as the cache tells
// pictures apart by address and size.
const QSize kMomentVideoThumbPx(400, 400);

// Arguments are taken by value because the coroutine goes on after its caller has returned. The
// done callback runs after a failed load too, so the widget can repaint with the failure icon.
QCoro::Task<void> momentVideoThumbLoad(QString url, std::weak_ptr<bool> alive, std::function<void()> done) {
    auto loading = NetworkImages::load(url, kMomentVideoThumbPx);
    (void)co_await loading;
    if (alive.lock()) done();
}

} // namespace

MomentVideoPlayer::MomentVideoPlayer(QString videoUrl, std::optional<QString> thumbnailUrl, QWidget *parent)
    : QWidget(parent), _videoUrl(std::move(videoUrl)), _thumbnailUrl(std::move(thumbnailUrl)) {
    setObjectName(QStringLiteral("momentVideoPlayer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _loadThumbnail();
    _initializePlayer();
}

MomentVideoPlayer::~MomentVideoPlayer() {
    *_alive = false;
    if (_controller) {
        // Members are destroyed after this body, so the weak pointers still lock here; clearing
        // the handlers first keeps the controller's teardown from calling back into a
        // half-destroyed widget.
        _controller->setEvents({});
        _controller.reset();
    }
}

void MomentVideoPlayer::_loadThumbnail() {
    if (!_thumbnailUrl || _thumbnailUrl->isEmpty()) return;
    // A cached picture needs no load, since paintEvent() takes it from the cache itself.
    if (!NetworkImages::cached(*_thumbnailUrl, kMomentVideoThumbPx).isNull()) return;
    momentVideoThumbLoad(*_thumbnailUrl, _alive, [this] { update(); });
}

void MomentVideoPlayer::_initializePlayer() {
    auto *playback = platform::registry().get<platform::MediaPlayback>();
    // With no playback service, or no player from it, the widget goes straight to its error face.
    _controller = playback ? playback->createPlayer(true) : nullptr;
    if (!_controller) {
        _fail(QStringLiteral("no video player"));
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    platform::MediaPlayerEvents events;
    events.loaded = [this, alive] {
        // Takes effect once, and not after a failure, so the error face is final.
        if (!alive.lock() || _isInitialized || _hasError) return;
        _isInitialized = true;
        updateGeometry();
        update();
    };
    events.failed = [this, alive](const QString &error) {
        // An error after loading is ignored here: the controller and the last frame stay.
        if (!alive.lock() || _isInitialized) return;
        _fail(error);
    };
    // The flag passed in is not used; _onPlayerStateChanged() asks the controller, so this event,
    // the end of the video and togglePlay() share one path.
    events.playingChanged = [this, alive](bool) {
        if (alive.lock()) _onPlayerStateChanged();
    };
    // The progress bar follows every change of the player.
    const auto redraw = [this, alive](qint64) {
        if (alive.lock()) update();
    };
    events.positionChanged = redraw;
    events.durationChanged = redraw;
    events.frame = [this, alive](const QImage &frame) {
        if (!alive.lock()) return;
        // The layout is asked again only for the first frame or a new frame size, because the
        // height follows the frame's shape; other frames just repaint.
        const bool newShape = _frame.isNull() || frame.size() != _frame.size();
        _frame = frame;
        if (newShape) updateGeometry();
        update();
    };
    events.ended = [this, alive] {
        if (alive.lock()) _onPlayerStateChanged();
    };
    // Handlers go in before the source, so that an early loaded or failed event is not missed.
    _controller->setEvents(std::move(events));
    _controller->setSource(_videoUrl);
}

void MomentVideoPlayer::_fail(const QString &error) {
    LOG_LINE("Video", QStringLiteral("Initialize error: ") + error);
    _hasError = true;
    // The controller may be null here, when none could be created. After this the other methods
    // see no controller and treat position and duration as 0.
    if (_controller) {
        _controller->setEvents({});
        _controller.reset();
    }
    updateGeometry();
    update();
}

void MomentVideoPlayer::_onPlayerStateChanged() {
    if (!_controller) return;
    const bool playing = _controller->isPlaying();
    // Repeated reports of the same state stop here, so togglePlay() and the event that follows it
    // cause one repaint, not two.
    if (playing == _isPlaying) return;
    _isPlaying = playing;
    update();
}

double MomentVideoPlayer::aspectRatio() const {
    // Before the first frame the shape is taken as 16:9, which also avoids a division by zero.
    if (_frame.isNull() || _frame.height() <= 0) return 16.0 / 9.0;
    return double(_frame.width()) / _frame.height();
}

int MomentVideoPlayer::heightForWidth(int width) const {
    if (_hasError || !_isInitialized) return kBoxHeight;
    // A 720 x 1280 frame has a ratio of 0.5625, so a width of 360 gives a height of 640. The
    // result is at least 1, even at width 0.
    return std::max(1, int(std::lround(width / aspectRatio())));
}

QSize MomentVideoPlayer::sizeHint() const { return {360, heightForWidth(360)}; }

qint64 MomentVideoPlayer::sliderMaximum() const {
    const qint64 duration = _controller ? _controller->duration() : 0;
    // Never below 1, because paintEvent() divides by it while the duration may still be unknown.
    return duration > 0 ? duration : 1;
}

qint64 MomentVideoPlayer::sliderValue() const {
    const qint64 position = _controller ? _controller->position() : 0;
    return std::clamp<qint64>(position, 0, sliderMaximum());
}

QString MomentVideoPlayer::positionText() const {
    return formatVoiceDuration(_controller ? _controller->position() : 0);
}

QString MomentVideoPlayer::durationText() const {
    return formatVoiceDuration(_controller ? _controller->duration() : 0);
}

void MomentVideoPlayer::togglePlay() {
    if (!_controller || !_isInitialized) return;
    if (_controller->isPlaying()) _controller->pause();
    else _controller->play();
    // The icon is brought up to date at once, without waiting for the player's event.
    _onPlayerStateChanged();
}

void MomentVideoPlayer::toggleControls() {
    if (!_isInitialized) return;
    _showControls = !_showControls;
    update();
}

void MomentVideoPlayer::seekTo(double ms) {
    if (!_controller) return;
    _controller->seek(qint64(std::clamp(ms, 0.0, double(sliderMaximum()))));
    update();
}

QRect MomentVideoPlayer::playButtonRect() const {
    return QRect(width() / 2 - kPlayButton / 2, height() / 2 - kPlayButton / 2, kPlayButton, kPlayButton);
}

QRect MomentVideoPlayer::sliderRect() const {
    const QFontMetrics fm(theme::appFont(12));
    const int timeW = fm.horizontalAdvance(QStringLiteral("00:00")) + 8;
    // Both sides keep 12 px and room for a time text: if "00:00" is 32 px wide, the slider starts
    // at 52 and is 256 wide in a 360 px widget. It is as high as the bar, so a press need not hit
    // the thin line.
    return QRect(12 + timeW, height() - kBarHeight, std::max(0, width() - 2 * (12 + timeW)), kBarHeight);
}

double MomentVideoPlayer::_sliderValueAt(double x) const {
    // The 8 px inset must equal the one in paintEvent(), or the knob would not sit under the
    // pointer.
    const QRect track = sliderRect().adjusted(8, 0, -8, 0);
    if (track.width() <= 0) return 0;
    // With the track from 60 and 240 wide, x 120 is a quarter of the way: 15000 of 60000. Clamping
    // pins a drag beyond either end to that end.
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0) * sliderMaximum();
}

void MomentVideoPlayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // The states are painted in order of precedence, error, then loading, then video, and the
    // first two return early.
    if (_hasError) {
        p.fillRect(box, QColor(0x1C, 0x1C, 0x1E));
        LineIcons::paint(p, LineIcon::error, QRectF(box.center().x() - 24, box.center().y() - 40, 48, 48),
                         QColor(255, 255, 255, 150));
        p.setPen(QColor(255, 255, 255, 180));
        p.setFont(theme::appFont(14));
        p.drawText(QRectF(0, box.center().y() + 16, box.width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                   i18n::currentTexts().get(u"moment_video_load_failed"));
        return;
    }
    p.fillRect(box, Qt::black);
    if (!_isInitialized) {
        if (_thumbnailUrl && !_thumbnailUrl->isEmpty()) {
            const QImage thumb = NetworkImages::cached(*_thumbnailUrl, kMomentVideoThumbPx);
            if (!thumb.isNull()) {
                MomentCardFace::paintCover(p, box, thumb);
            } else if (NetworkImages::failed(*_thumbnailUrl, kMomentVideoThumbPx)) {
                LineIcons::paint(p, LineIcon::videocamOff, QRectF(box.center().x() - 24, box.center().y() - 24, 48, 48),
                                 QColor(255, 255, 255, 90));
            } else {
                p.fillRect(box, QColor(0, 0, 0, 110)); // the veil while the picture loads
            }
        }
        // The ring is drawn over whichever thumbnail state was painted, and also when there is no
        // thumbnail.
        ProgressRing::paint(p, QRectF(box.center().x() - 16, box.center().y() - 16, 32, 32), Qt::white, 3);
        return;
    }
    // The frame is stretched to the box, so it keeps its proportions only if the layout grants the
    // height from heightForWidth().
    if (!_frame.isNull()) p.drawImage(box, _frame);
    if (showsPlayButton()) {
        const QRectF b(playButtonRect());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawEllipse(b);
        if (_isPlaying) {
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(b.center().x() - 9, b.center().y() - 11, 6, 22), 1.5, 1.5);
            p.drawRoundedRect(QRectF(b.center().x() + 3, b.center().y() - 11, 6, 22), 1.5, 1.5);
        } else {
            LineIcons::paint(p, LineIcon::play, b.adjusted(14, 14, -14, -14), Qt::white);
        }
    }
    if (!showsBar()) return;
    // The shade begins 16 px above the bar, so it fades in before the controls.
    QLinearGradient shade(0, box.bottom() - kBarHeight - 16, 0, box.bottom());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 170));
    p.fillRect(QRectF(0, box.bottom() - kBarHeight - 16, box.width(), kBarHeight + 16), shade);
    const QRect slider = sliderRect();
    p.setFont(theme::appFont(12));
    p.setPen(Qt::white);
    p.drawText(QRect(0, slider.top(), slider.left() - 4, slider.height()), Qt::AlignRight | Qt::AlignVCenter,
               positionText());
    p.drawText(QRect(slider.right() + 5, slider.top(), width() - slider.right() - 5, slider.height()),
               Qt::AlignLeft | Qt::AlignVCenter, durationText());
    // Moves the top to 1.5 px above the middle, which centres the 3 px line; only the top and the
    // horizontal extent are used below.
    const QRectF track = QRectF(slider.adjusted(8, 0, -8, 0)).adjusted(0, slider.height() / 2.0 - 1.5, 0, 0);
    const double share = double(sliderValue()) / sliderMaximum();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 80));
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width(), 3), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share, 3), 1.5, 1.5);
    p.drawEllipse(QPointF(track.left() + track.width() * share, track.top() + 1.5), 6, 6);
}

void MomentVideoPlayer::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !_isInitialized) return;
    // A press on the bar seeks at once and starts a drag; a press elsewhere waits for the release.
    if (showsBar() && sliderRect().contains(e->position().toPoint())) {
        _draggingSlider = true;
        seekTo(_sliderValueAt(e->position().x()));
    }
}

void MomentVideoPlayer::mouseMoveEvent(QMouseEvent *e) {
    // The pointer may leave the bar during a drag, as only the x position counts.
    if (_draggingSlider) seekTo(_sliderValueAt(e->position().x()));
}

void MomentVideoPlayer::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !_isInitialized) return;
    // The release that ends a drag stops here, or it would also toggle the controls.
    if (_draggingSlider) {
        _draggingSlider = false;
        return;
    }
    // Sliding off the widget before letting go cancels the tap.
    if (!rect().contains(e->position().toPoint())) return;
    // The button is tested first, and only while shown; when hidden, a tap in the same place
    // toggles the controls.
    if (showsPlayButton() && playButtonRect().contains(e->position().toPoint())) togglePlay();
    else toggleControls();
}

} // namespace lirune
