/*
 * Shows a running call and follows the call service's state. Each state change enters through
 * onStateChanged, which either hides the panel and asks to close, or has rebuild replace the
 * panel's content when something visible differs. Between rebuilds, the one-second timer and the
 * pulse only touch the status label and the avatar through raw pointers that rebuild resets. Work
 * that needs the page to be on the navigator is posted to the scheduler, and posted work holds a
 * QPointer because the page may be gone by then. The buttons act on the service, and the page
 * reacts to the state that results.
 */
#include "features/call/pages/call_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/services/call/call_service.h"
#include "core/ui/animation.h"
#include "core/ui/navigator.h"
#include "features/call/widgets/call_control_button.h"
#include "features/call/widgets/call_format.h"
#include "features/call/widgets/call_icon_line.h"
#include "features/call/widgets/call_peer_avatar.h"
#include "features/call/widgets/call_shade.h"
#include "features/call/widgets/call_title_button.h"
#include "features/call/widgets/video_view_slot.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/haptic_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <functional>

namespace lirune {
namespace {

// The avatar's resting size; the pulse adds up to 4% to it, and the box around it is sized for
// that maximum.
constexpr int kCallPageAvatar = 168;

// The format is fixed to plain text before the text is set, so markup in a peer's name is shown as
// typed and not rendered.
QLabel *callPageLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(style);
    return l;
}

// Accepts any widget inside the window, since window() climbs to the top-level one; the page
// itself is never maximised alone.
void toggleMaximised(QWidget *any) {
    QWidget *w = any->window();
    if (!w) return;
    if (w->isMaximized()) w->showNormal();
    else w->showMaximized();
}

// The panel: rounded, dark, with a faint border.
class CallPagePanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, so the line
        // stays inside the widget and is not cut at its edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, QColor(0xFF1B1E26));
        p.setPen(QPen(QColor(255, 255, 255, 24), 1));
        p.drawPath(path);
    }
};

// The title bar: drags the application window, double-click maximises or
// restores it. Window-system refusals are ignored.
class CallPageTitleBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        // The window system takes over the drag from here, so no move events are handled. The
        // handle is null until the top-level widget has a native window.
        if (QWindow *handle = window()->windowHandle()) (void)handle->startSystemMove();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) toggleMaximised(this);
    }
};

// A child area whose children are placed by hand whenever it is resized.
class CallPageLayer final : public QWidget {
public:
    using QWidget::QWidget;
    // Set by the video layout only, whose parts overlap. The voice layout puts an ordinary box
    // layout on the same kind of widget and leaves this empty.
    std::function<void(const QSize &)> place;

protected:
    void resizeEvent(QResizeEvent *) override {
        if (place) place(size());
    }
};

} // namespace

// The panel must exist before the first onStateChanged, which hides or shows it. Without a
// container there is no service, and that first call then leads straight to closing.
CallPage::CallPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("callPage"));
    if (AppContainer *c = AppContainer::current()) _service = c->read(callServiceProvider);
    _panel = new CallPagePanel(this);
    _panel->setObjectName(QStringLiteral("callPagePanel"));
    if (_service) {
        _stateConnection = QObject::connect(_service.get(), &CallService::stateChanged, this, [this] { onStateChanged(); });
    }
    // The controls and the status line are built in the language of the moment.
    i18n::LiveTexts::of(this)->onChange([this] {
        // The key holds no language, so without clearing it rebuild would find it unchanged and
        // keep the old texts.
        _layoutKey.clear();
        onStateChanged();
    });
    onStateChanged();
    QPointer<CallPage> self(this);
    // The animator and the service callbacks wait for the next scheduler turn. Until then
    // _pulseController is null, and its users have to allow for that.
    scheduler().post([self] {
        if (self) self->setUp();
    });
}

// The service is shared and can outlive the page, so the signal and both callbacks are detached
// first. Then the pulse and the count stop, so that nothing ticks into a page being taken down.
CallPage::~CallPage() {
    QObject::disconnect(_stateConnection);
    if (_service) {
        _service->onCallConnected = nullptr;
        _service->onCallEnded = nullptr;
    }
    if (_pulseController) _pulseController->stop();
    _durationTimer.cancel();
    // Views go back to the service before the content goes.
    if (_remoteSlot) _remoteSlot->setView(nullptr);
    if (_localSlot) _localSlot->setView(nullptr);
}

void CallPage::setUp() {
    _pulseController = std::make_unique<ui::Animator>();
    _pulseController->setDuration(1000);
    _pulseController->onTick([this] { onPulseTick(); });
    // Each run starts again from 0, so the avatar grows and then jumps back to its resting size.
    // The cycle repeats until the destructor stops it.
    _pulseController->onFinished([this](bool) { _pulseController->forward(0.0); });
    _pulseController->forward(0.0);
    setUpCallListener();
    update();
}

void CallPage::setUpCallListener() {
    if (!_service) return;
    // The call may have connected before the callbacks below are in place, in which case
    // onCallConnected would come too late to start the count.
    if (_service->state().state == CallState::connected) _startTimer();
    QPointer<CallPage> self(this);
    _service->onCallConnected = [self] {
        if (self) self->_startTimer();
    };
    // The count stops at once, while the page itself leaves on a later scheduler turn.
    _service->onCallEnded = [self](const QString &) {
        if (!self) return;
        self->_durationTimer.cancel();
        self->closeLater();
    };
}

// Asks for the page to be removed, once: both onStateChanged and onCallEnded can come here for the
// same call end, and _closing lets only the first one post. Posting also matters in the
// constructor, where the page has not been pushed yet and could not be popped.
void CallPage::closeLater() {
    if (_closing) return;
    _closing = true;
    QPointer<CallPage> self(this);
    scheduler().post([self] {
        if (!self) return;
        ui::Navigator *nav = ui::Navigator::of(self);
        // pop() removes whatever is on top, so the page checks that it is the top one before
        // calling it.
        if (nav && nav->canPop() && nav->topPage() == self) nav->pop();
    });
}

// The single entry point for state changes. Past the first check the service and callInfo are both
// present, which rebuild and the layout builders rely on without testing again.
void CallPage::onStateChanged() {
    const CallServiceState *s = _service ? &_service->state() : nullptr;
    if (!s || !s->callInfo || s->state == CallState::idle) {
        // Nothing to show: an empty black page that goes away.
        _panel->hide();
        closeLater();
        return;
    }
    // Covers a page that sees the connected state without a running count. The timer is tested
    // again inside the posted call, because onCallConnected or setUp may have started it meanwhile
    // and a second start would set the count back to 0.
    if (s->state == CallState::connected && !_durationTimer.isActive()) {
        QPointer<CallPage> self(this);
        scheduler().post([self] {
            if (self && !self->_durationTimer.isActive()) self->_startTimer();
        });
    }
    rebuild();
    // The panel's size depends on the state as well as on the page's size, so it is set again
    // here: a video call gets the larger panel once it connects.
    _panel->setGeometry(panelRect());
    _panel->show();
}

// The panel takes its preferred size, shrinks to keep kMargin on each side, and is centred. On a
// 1000 x 700 page, the voice panel keeps 920 x 620 at (40, 40), while the video panel is cut to
// 952 x 652 at (24, 24). A page narrower than two margins gives width 0, not a negative one.
QRect CallPage::panelRect() const {
    const bool video = _service && _service->state().callInfo && _service->state().callInfo->isVideo() &&
                       _service->state().state == CallState::connected;
    const QSize most = video ? kVideoPanel : kVoicePanel;
    const QSize size(qBound(0, width() - 2 * kMargin, most.width()), qBound(0, height() - 2 * kMargin, most.height()));
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// The page has no layout of its own, so the panel is placed by hand on each resize.
void CallPage::resizeEvent(QResizeEvent *) { _panel->setGeometry(panelRect()); }

void CallPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF0A0B0E));
}

// Starts the count from 0, dropping any earlier timer first so that two never add to _seconds
// together. The label is refreshed at once, without waiting a second for the first tick.
void CallPage::_startTimer() {
    _durationTimer.cancel();
    _seconds = 0;
    QPointer<CallPage> self(this);
    _durationTimer = scheduler().periodic(1000, [self] {
        if (!self) return;
        ++self->_seconds;
        self->refreshStatus();
    });
    refreshStatus();
}

// Needs a service; refreshStatus checks for one before calling. A connected call shows its
// duration, a waiting one shows a word with moving dots, and any other state shows the plain kind
// of call.
QString CallPage::statusText() const {
    const auto &s = _service->state();
    if (s.state == CallState::connected) return formatCallDuration(_seconds);
    QString word;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (s.state == CallState::outgoing) word = texts.get(u"call_calling");
    else if (s.state == CallState::connecting) word = texts.get(u"call_connecting");
    else return texts.get(s.callInfo && s.callInfo->isVideo() ? u"video_call" : u"voice_call");
    const double v = _pulseController ? _pulseController->value() : 0.0;
    // The pulse value picks one to three dots: 0.2 gives floor(0.6) + 1 = 1, 0.5 gives 2 and 0.7
    // gives 3. At exactly 1.0 the sum would be 4, which the bound brings back to 3.
    const int dots = qBound(1, int(std::floor(3 * v)) + 1, 3);
    return word + QString(dots, QLatin1Char('.'));
}

// Does nothing while no layout is built, since rebuild sets _status to null before it deletes the
// old label.
void CallPage::refreshStatus() {
    if (_status && _service) _status->setText(statusText());
}

// Runs on each animator tick, also during a connected call, where it returns early and leaves the
// label to the one-second timer.
void CallPage::onPulseTick() {
    if (!_service) return;
    if (_service->state().state == CallState::connected) return; // the pulse shows only while waiting
    refreshStatus();
    if (_avatar && _pulseBox) {
        // At value 0.5 the size is 168 * 1.02 = 171.36, rounded to 171. Many ticks round to the
        // same size, and the test below skips those so the avatar is not set again for nothing.
        const int size = int(std::lround(kCallPageAvatar * (1.0 + 0.04 * _pulseController->value())));
        if (size != _avatar->width()) {
            AvatarSpec spec = _avatar->spec();
            spec.size = size;
            _avatar->setSpec(spec);
            // Centred again after each change, because the avatar would otherwise grow from its
            // top left corner only.
            _avatar->move((_pulseBox->width() - size) / 2, (_pulseBox->height() - size) / 2);
        }
    }
}

// Replaces the whole content of the panel, title bar included. Call it only with a service and a
// callInfo.
void CallPage::rebuild() {
    const auto &s = _service->state();
    const CallInfo &info = *s.callInfo;
    const bool videoBody = info.isVideo() && s.state == CallState::connected;
    // The key lists what decides the layout, so a state change that alters none of it keeps the
    // widgets as they are. A missing remoteUid counts as -1. A new value that the layouts depend
    // on has to be added here, or its change will not show.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(int(s.state))
                            .arg(s.isMuted)
                            .arg(s.isVideoEnabled)
                            .arg(s.isRemoteVideoEnabled)
                            .arg(info.remoteUid.value_or(-1))
                            .arg(videoBody);
    if (key == _layoutKey) return;
    _layoutKey = key;
    if (_remoteSlot) _remoteSlot->setView(nullptr);
    if (_localSlot) _localSlot->setView(nullptr);
    // These point into the content deleted below. Timer and pulse ticks test them for null, so
    // they must not keep their old values.
    _remoteSlot = _localSlot = nullptr;
    _status = nullptr;
    _avatar = nullptr;
    _pulseBox = nullptr;
    // Direct children only: each deletes its own descendants, so a recursive list would hold
    // pointers that are already gone when their turn comes.
    qDeleteAll(_panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // A widget takes a new layout only when it has none, so the old one has to go before the next
    // is made.
    delete _panel->layout();

    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar adds itself to the panel's layout, so the column must exist by now and the bar must
    // come before the body to end up on top.
    buildTitleBar(_panel);
    auto *body = new CallPageLayer(_panel);
    body->setObjectName(QStringLiteral("callPageBody"));
    column->addWidget(body, 1);
    if (videoBody) buildVideoLayout(body);
    else buildVoiceLayout(body);
}

void CallPage::buildTitleBar(QWidget *panel) {
    // The bar is rebuilt together with the rest, so its buttons belong to one build of the panel
    // and are deleted with it.
    auto *bar = new CallPageTitleBar(panel);
    bar->setObjectName(QStringLiteral("callPageTitleBar"));
    bar->setFixedHeight(kTitleBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    QPointer<CallPage> self(this);
    auto *minimise = new CallTitleButton(CallIcon::minus, false, QSize(46, 40), 16, 191, bar);
    minimise->setObjectName(QStringLiteral("callPageMinimise"));
    QObject::connect(minimise, &QAbstractButton::clicked, this, [self] {
        if (!self) return;
        HapticFeedback::selection();
        ui::Navigator *nav = ui::Navigator::of(self);
        // Minimising takes the page away but leaves the call alone: the service is not told, and
        // the destructor does not end the call either.
        if (nav && nav->canPop() && nav->topPage() == self) nav->pop();
    });
    auto *maximise = new CallTitleButton(CallIcon::square, false, QSize(46, 40), 16, 191, bar);
    maximise->setObjectName(QStringLiteral("callPageMaximise"));
    QObject::connect(maximise, &QAbstractButton::clicked, this, [self] {
        if (self) toggleMaximised(self);
    });
    auto *close = new CallTitleButton(CallIcon::close, true, QSize(46, 40), 16, 191, bar);
    close->setObjectName(QStringLiteral("callPageClose"));
    QObject::connect(close, &QAbstractButton::clicked, this, [self] {
        // Closing means hanging up. The page is not popped here; it goes when the service reports
        // the end.
        if (self) self->_hangup();
    });
    row->addWidget(minimise);
    row->addWidget(maximise);
    row->addWidget(close);
    qobject_cast<QVBoxLayout *>(panel->layout())->addWidget(bar);
}

// Used for voice calls in every shown state and for video calls until they connect. The equal
// stretches above and below keep avatar, name and status centred over the button row.
void CallPage::buildVoiceLayout(QWidget *body) {
    const auto &s = _service->state();
    const CallInfo &info = *s.callInfo;
    auto service = _service;
    QPointer<CallPage> self(this);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    column->addStretch(1);
    // Room for the pulse's largest size, so the layout does not move.
    _pulseBox = new QWidget(body);
    // 168 * 1.04 = 174.72, rounded up to 175, which is also the largest size the pulse rounds to.
    // The avatar at rest sits 3 pixels in.
    const int box = int(std::ceil(kCallPageAvatar * 1.04));
    _pulseBox->setFixedSize(box, box);
    AvatarSpec spec = callPeerAvatar(info, AppContainer::current());
    spec.size = kCallPageAvatar;
    _avatar = new AvatarWidget(spec, _pulseBox);
    _avatar->move((box - kCallPageAvatar) / 2, (box - kCallPageAvatar) / 2);
    column->addWidget(_pulseBox, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto *name = callPageLabel(info.peerName, QStringLiteral("color:white; font-size:26px; font-weight:600;"), body);
    name->setObjectName(QStringLiteral("callPageName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(8);
    // Made empty and filled by refreshStatus below, so the wording comes from statusText alone.
    _status = callPageLabel(QString(), QStringLiteral("color:rgba(255,255,255,0.75); font-size:16px;"), body);
    _status->setObjectName(QStringLiteral("callPageStatus"));
    _status->setAlignment(Qt::AlignCenter);
    column->addWidget(_status);
    refreshStatus();
    column->addStretch(1);

    auto *row = new QHBoxLayout();
    row->setSpacing(20);
    row->addStretch();
    auto add = [&](const char *objectName, CallIcon icon, const QString &label, bool highlighted, bool red,
                   std::function<void()> tap) {
        auto *b = new CallControlButton(60, body);
        b->set(icon, label, highlighted, red);
        b->setGlow(red);
        b->setObjectName(QString::fromLatin1(objectName));
        QObject::connect(b, &QAbstractButton::clicked, body, std::move(tap));
        row->addWidget(b, 0, Qt::AlignTop);
    };
    if (!info.isVideo()) {
        add("callPageSpeaker", CallIcon::speaker, i18n::currentTexts().get(u"speaker"), false, false, [] { HapticFeedback::selection(); });
    }
    // The highlight marks a camera that is off during a video call; in a voice call that is the
    // normal case and stays plain. The tap holds its own share of the service and does not go
    // through the page.
    add("callPageVideo", s.isVideoEnabled ? CallIcon::videocam : CallIcon::videocamOff, i18n::currentTexts().get(u"video"),
        info.isVideo() && !s.isVideoEnabled, false, [service] {
            HapticFeedback::selection();
            service->toggleVideo();
        });
    add("callPageMute", s.isMuted ? CallIcon::micOff : CallIcon::mic,
        i18n::currentTexts().get(s.isMuted ? u"unmute" : u"mute"), s.isMuted, false, [service] {
            HapticFeedback::selection();
            service->toggleMute();
        });
    // The label follows the same test as _hangup: an outgoing call is cancelled, any other is
    // ended.
    add("callPageHangup", CallIcon::hangUp, i18n::currentTexts().get(s.state == CallState::outgoing ? u"cancel" : u"end_call"),
        false, true, [self] {
            if (self) self->_hangup();
        });
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(24);
}

// Reached only for a connected video call. The parts are siblings that overlap, so they are placed
// by the function set at the end and not by a box layout.
void CallPage::buildVideoLayout(QWidget *body) {
    const auto &s = _service->state();
    const CallInfo &info = *s.callInfo;
    auto service = _service;
    // The cast holds because rebuild, the only caller, passes a CallPageLayer as the body.
    auto *layer = static_cast<CallPageLayer *>(body);
    AvatarSpec spec = callPeerAvatar(info, AppContainer::current());

    // 1. The peer's video, or the placeholder.
    QWidget *remote = nullptr;
    // Both are needed for a picture: a peer who has joined and whose camera is on. Otherwise the
    // placeholder says which one is missing.
    if (info.remoteUid && s.isRemoteVideoEnabled) {
        _remoteSlot = new VideoViewSlot(body);
        _remoteSlot->setObjectName(QStringLiteral("callPageRemoteVideo"));
        _remoteSlot->setView(_service->getRemoteView());
        remote = _remoteSlot;
    } else {
        remote = new QWidget(body);
        remote->setObjectName(QStringLiteral("callPageRemotePlaceholder"));
        remote->setAttribute(Qt::WA_StyledBackground);
        remote->setStyleSheet(QStringLiteral("background:#1E2A38;"));
        auto *col = new QVBoxLayout(remote);
        col->setAlignment(Qt::AlignCenter);
        col->setSpacing(10);
        auto *ring = new QWidget(remote);
        ring->setFixedSize(90, 90);
        ring->setStyleSheet(QStringLiteral("border:3px solid rgba(255,255,255,0.25); border-radius:45px;"));
        spec.size = 80;
        auto *avatar = new AvatarWidget(spec, ring);
        // An 80-pixel avatar in the 90-pixel ring leaves 5 pixels on each side.
        avatar->move(5, 5);
        col->addWidget(ring, 0, Qt::AlignHCenter);
        col->addWidget(callPageLabel(info.peerName, QStringLiteral("color:white; font-size:20px;"), remote), 0,
                       Qt::AlignHCenter);
        col->addWidget(info.remoteUid ? callIconLine(CallIcon::videocamOff, i18n::currentTexts().get(u"call_remote_camera_off"), 16, remote)
                                      : callIconLine(CallIcon::hourglass, i18n::currentTexts().get(u"call_waiting_answer"), 16, remote),
                       0, Qt::AlignHCenter);
    }

    // 2. The top strip: avatar, name and the count.
    auto *top = new CallShade(CallShade::Edge::top, body);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(20, 12, 20, 12);
    topRow->setSpacing(10);
    spec.size = 40;
    topRow->addWidget(new AvatarWidget(spec, top), 0, Qt::AlignTop);
    auto *topCol = new QVBoxLayout();
    topCol->setSpacing(2);
    topCol->addWidget(callPageLabel(info.peerName, QStringLiteral("color:white; font-size:16px; font-weight:600;"), top));
    auto *countRow = new QHBoxLayout();
    countRow->setSpacing(4);
    auto *cam = new QLabel(top);
    QPixmap pm(28, 28);
    // 28 real pixels at ratio 2 make a 14-pixel icon that stays sharp on dense screens; the
    // painting below uses the 14-pixel coordinates.
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paintCallIcon(p, CallIcon::videocam, QRectF(0, 0, 14, 14), QColor(0xFF34C759));
    }
    cam->setPixmap(pm);
    countRow->addWidget(cam);
    _status = callPageLabel(QString(), QStringLiteral("color:rgba(255,255,255,0.85); font-size:13px;"), top);
    _status->setObjectName(QStringLiteral("callPageStatus"));
    countRow->addWidget(_status);
    countRow->addStretch();
    topCol->addLayout(countRow);
    topRow->addLayout(topCol, 1);
    refreshStatus();

    // 3. The local preview.
    auto *local = new QWidget(body);
    local->setObjectName(QStringLiteral("callPageLocalPreview"));
    local->setAttribute(Qt::WA_StyledBackground);
    local->setStyleSheet(QStringLiteral("background:#222; border:1px solid rgba(255,255,255,0.25); border-radius:10px;"));
    if (s.isVideoEnabled) {
        _localSlot = new VideoViewSlot(local);
        _localSlot->setObjectName(QStringLiteral("callPageLocalVideo"));
        _localSlot->setView(_service->getLocalView());
    } else {
        auto *col = new QVBoxLayout(local);
        col->setAlignment(Qt::AlignCenter);
        col->addWidget(callIconLine(CallIcon::videocamOff, i18n::currentTexts().get(u"call_camera_off"), 14, local), 0, Qt::AlignHCenter);
    }

    // 4. The bottom strip: mute, camera, hang up.
    auto *bottom = new CallShade(CallShade::Edge::bottom, body);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 12, 0, 16);
    row->setSpacing(24);
    row->addStretch();
    QPointer<CallPage> self(this);
    auto add = [&](const char *objectName, CallIcon icon, const QString &label, bool highlighted, bool red,
                   std::function<void()> tap) {
        auto *b = new CallControlButton(52, bottom);
        b->setRounded(true);
        b->set(icon, label, highlighted, red);
        b->setObjectName(QString::fromLatin1(objectName));
        QObject::connect(b, &QAbstractButton::clicked, bottom, std::move(tap));
        row->addWidget(b, 0, Qt::AlignBottom);
    };
    add("callPageMute", s.isMuted ? CallIcon::micOff : CallIcon::mic, i18n::currentTexts().get(u"mute"), s.isMuted, false, [service] {
        HapticFeedback::selection();
        service->toggleMute();
    });
    add("callPageVideo", s.isVideoEnabled ? CallIcon::videocam : CallIcon::videocamOff, i18n::currentTexts().get(u"video"),
        !s.isVideoEnabled, false, [service] {
            HapticFeedback::selection();
            service->toggleVideo();
        });
    // This layout exists only while connected, so the tap ends the call directly, with no need for
    // the cancel case of _hangup.
    add("callPageHangup", CallIcon::hangUp, i18n::currentTexts().get(u"end_call"), false, true, [service] {
        HapticFeedback::medium();
        service->endCall();
    });
    row->addStretch();

    // Null when the camera is off, and the placing function then skips it. The other captured
    // widgets are children of the layer that holds the function, so they last as long as it does.
    QPointer<QWidget> localSlot(_localSlot);
    layer->place = [remote, top, local, bottom, localSlot](const QSize &size) {
        remote->setGeometry(QRect(QPoint(0, 0), size));
        top->setGeometry(0, 0, size.width(), 76);
        const int bottomHeight = bottom->sizeHint().height();
        bottom->setGeometry(0, size.height() - bottomHeight, size.width(), bottomHeight);
        // The preview is 180 x 135, 20 pixels from the right and 100 from the bottom to clear the
        // button strip. In a 1080 x 680 area its corner lies at (880, 445).
        local->setGeometry(size.width() - 20 - 180, size.height() - 100 - 135, 180, 135);
        if (localSlot) localSlot->setGeometry(local->rect());
        // The raises set the stacking: the remote picture stays lowest, then the top strip, the
        // preview and the bottom strip, so the buttons are never covered by the others.
        top->raise();
        local->raise();
        bottom->raise();
    };
    // Places the parts for the size the layer has now, as a resize event comes only when that size
    // changes.
    layer->place(layer->size());
}

// Shared by the close button and the voice layout's red button. An outgoing call has not been
// answered yet and takes the cancel path; each other state ends the call.
void CallPage::_hangup() {
    if (!_service) return;
    HapticFeedback::medium();
    if (_service->state().state == CallState::outgoing) _service->cancelCall();
    else _service->endCall();
}

} // namespace lirune
