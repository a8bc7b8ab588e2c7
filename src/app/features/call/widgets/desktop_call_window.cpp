#include "features/call/widgets/call_peer_avatar.h"
#include "features/call/widgets/desktop_call_window.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/services/call/call_service.h"
#include "features/call/widgets/call_control_button.h"
#include "features/call/widgets/call_format.h"
#include "features/call/widgets/call_icon_line.h"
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
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {
namespace {

QLabel *callWindowLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(style);
    return l;
}

// The area inside a rounded rectangle of `size`: children drawn outside it
// (videos, the gradient) are cut at the corners.
QRegion callWindowRoundedRegion(const QSize &size, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// The frame of the own camera's preview: a dark rounded card with a light
// border, painted smooth at its corners. What it holds is cut one pixel
// inside the border, so the picture never covers the border's arcs.
class CallPreviewFrame final : public QWidget {
public:
    static constexpr qreal kRadius = 10;
    explicit CallPreviewFrame(QWidget *parent) : QWidget(parent) {}
    // Cuts `content` to the inside of the border and places it there.
    void hold(QWidget *content) {
        const QRect inside = rect().adjusted(1, 1, -1, -1);
        content->setGeometry(inside);
        content->setMask(callWindowRoundedRegion(inside.size(), kRadius - 1));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 51), 1));
        p.setBrush(QColor(0x22, 0x22, 0x22));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }
};

} // namespace

DesktopCallWindow::DesktopCallWindow(std::shared_ptr<CallService> service, QWidget *parent)
    : QWidget(parent), _service(std::move(service)) {
    setObjectName(QStringLiteral("desktopCallWindow"));
    setAttribute(Qt::WA_StyledBackground, false);
    QObject::connect(_service.get(), &CallService::stateChanged, this, [this] { refresh(); });
    // The controls and the status are built in the language of the moment.
    i18n::LiveTexts::of(this)->onChange([this] {
        _layoutKey.clear();
        if (_service->state().callInfo) rebuild();
    });
    if (_service->state().state == CallState::connected) _startTimer();
    refresh();
}

DesktopCallWindow::~DesktopCallWindow() = default;

QSize DesktopCallWindow::currentSize() const {
    if (_isCollapsed) return kPillSize;
    const auto &s = _service->state();
    const bool video = s.callInfo && s.callInfo->isVideo() && s.state == CallState::connected;
    return video ? kVideoSize : kVoiceSize;
}

QPoint DesktopCallWindow::drawnPosition(const QSize &area) const {
    const QSize size = currentSize();
    const QPoint centred((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    const QPoint p = _offset.value_or(centred);
    const int maxX = qMax(0, area.width() - size.width());
    const int maxY = qMax(0, area.height() - size.height());
    return {qBound(0, p.x(), maxX), qBound(0, p.y(), maxY)};
}

void DesktopCallWindow::_onDrag(const QPoint &delta) {
    QPoint base;
    if (_offset) {
        base = *_offset;
    } else {
        const QSize area = parentWidget() ? parentWidget()->size() : QSize();
        const QSize size = currentSize();
        base = QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    }
    _offset = base + delta;
    place();
}

void DesktopCallWindow::setCollapsed(bool collapsed) {
    if (_isCollapsed == collapsed) return;
    _isCollapsed = collapsed;
    refresh();
}

void DesktopCallWindow::place() {
    if (!parentWidget()) return;
    const QSize size = currentSize();
    setGeometry(QRect(drawnPosition(parentWidget()->size()), size));
    // The expanded panel clips its content to its corners; the pill holds
    // nothing that reaches them.
    if (_isCollapsed) clearMask();
    else setMask(callWindowRoundedRegion(size, kCornerRadius));
    if (QWidget *layer = parentWidget()) layer->setMask(QRegion(geometry()));
}

void DesktopCallWindow::_startTimer() {
    if (_durationTimer.isActive()) return;
    const auto &info = _service->state().callInfo;
    _seconds = info && info->connectTime ? (scheduler().now().micros() - info->connectTime->micros()) / 1'000'000 : 0;
    QPointer<DesktopCallWindow> self(this);
    _durationTimer = scheduler().periodic(1000, [self] {
        if (!self) return;
        ++self->_seconds;
        if (self->_status) self->_status->setText(self->statusText());
    });
}

QString DesktopCallWindow::statusText() const {
    const auto &s = _service->state();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (_isCollapsed) return s.state == CallState::connected ? formatCallDuration(_seconds) : texts.get(u"call_in_progress");
    switch (s.state) {
    case CallState::connected: return formatCallDuration(_seconds);
    case CallState::outgoing: return texts.get(u"call_calling_ellipsis");
    case CallState::connecting: return texts.get(u"call_connecting_ellipsis");
    default: break;
    }
    return texts.get(s.callInfo && s.callInfo->isVideo() ? u"video_call" : u"voice_call");
}

void DesktopCallWindow::refresh() {
    const auto &s = _service->state();
    if (!s.callInfo) {
        hide();
        return;
    }
    if (s.state == CallState::connected) {
        QPointer<DesktopCallWindow> self(this);
        scheduler().post([self] {
            if (self && self->_service->state().state == CallState::connected) self->_startTimer();
        });
    }
    rebuild();
    place();
    show();
}

void DesktopCallWindow::rebuild() {
    const auto &s = _service->state();
    const CallInfo &info = *s.callInfo;
    const bool videoBody = !_isCollapsed && info.isVideo() && s.state == CallState::connected;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(_isCollapsed)
                            .arg(int(s.state))
                            .arg(s.isMuted)
                            .arg(s.isVideoEnabled)
                            .arg(s.isRemoteVideoEnabled)
                            .arg(info.remoteUid.value_or(-1))
                            .arg(videoBody);
    if (key == _layoutKey) return;
    _layoutKey = key;
    // Views go back to the service before the content is dropped.
    if (_remoteSlot) _remoteSlot->setView(nullptr);
    if (_localSlot) _localSlot->setView(nullptr);
    _remoteSlot = _localSlot = nullptr;
    _status = nullptr;
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    delete layout();

    QPointer<DesktopCallWindow> self(this);
    auto hangupButton = [this, self](int size, const QString &label) {
        auto *b = new CallControlButton(size, this);
        b->set(CallIcon::hangUp, label, false, true);
        b->setObjectName(QStringLiteral("callWindowHangup"));
        QObject::connect(b, &QAbstractButton::clicked, this, [self] {
            if (self) self->_hangup();
        });
        return b;
    };
    auto muteButton = [this, &s](int size) {
        auto *b = new CallControlButton(size, this);
        b->set(s.isMuted ? CallIcon::micOff : CallIcon::mic, i18n::currentTexts().get(s.isMuted ? u"unmute" : u"mute"),
               s.isMuted);
        b->setObjectName(QStringLiteral("callWindowMute"));
        auto service = _service;
        QObject::connect(b, &QAbstractButton::clicked, this, [service] {
            HapticFeedback::selection();
            service->toggleMute();
        });
        return b;
    };
    auto videoButton = [this, &s](int size) {
        auto *b = new CallControlButton(size, this);
        b->set(s.isVideoEnabled ? CallIcon::videocam : CallIcon::videocamOff, i18n::currentTexts().get(u"video"), !s.isVideoEnabled);
        b->setObjectName(QStringLiteral("callWindowVideo"));
        auto service = _service;
        QObject::connect(b, &QAbstractButton::clicked, this, [service] {
            HapticFeedback::selection();
            service->toggleVideo();
        });
        return b;
    };
    AvatarSpec spec = callPeerAvatar(info, AppContainer::current());

    if (_isCollapsed) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(10);
        spec.size = 36;
        row->addWidget(new AvatarWidget(spec, this));
        auto *col = new QVBoxLayout();
        col->setSpacing(2);
        auto *name = callWindowLabel(info.peerName, QStringLiteral("color:white; font-size:14px; font-weight:600;"), this);
        name->setMaximumWidth(150);
        col->addStretch();
        col->addWidget(name);
        _status = callWindowLabel(statusText(), QStringLiteral("color:#34C759; font-size:12px;"), this);
        _status->setObjectName(QStringLiteral("callWindowStatus"));
        col->addWidget(_status);
        col->addStretch();
        row->addLayout(col, 1);
        row->addWidget(hangupButton(34, QString()));
        return;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(14, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(callWindowLabel(i18n::currentTexts().get(info.isVideo() ? u"video_call" : u"voice_call"),
                                   QStringLiteral("color:rgba(255,255,255,0.6); font-size:12px;"), this));
    bar->addStretch();
    auto *minimise = new CallTitleButton(CallIcon::minus, false, QSize(44, 40), 15, 178, this);
    minimise->setObjectName(QStringLiteral("callWindowMinimise"));
    QObject::connect(minimise, &QAbstractButton::clicked, this, [self] {
        if (self) self->setCollapsed(true);
    });
    auto *close = new CallTitleButton(CallIcon::close, true, QSize(44, 40), 15, 178, this);
    close->setObjectName(QStringLiteral("callWindowClose"));
    QObject::connect(close, &QAbstractButton::clicked, this, [self] {
        if (self) self->_hangup();
    });
    bar->addWidget(minimise);
    bar->addWidget(close);
    column->addLayout(bar);

    if (videoBody) {
        auto *body = new QWidget(this);
        column->addWidget(body, 1);
        const bool remoteShown = info.remoteUid && s.isRemoteVideoEnabled;
        if (remoteShown) {
            _remoteSlot = new VideoViewSlot(body);
            _remoteSlot->setObjectName(QStringLiteral("callWindowRemoteVideo"));
            _remoteSlot->setGeometry(0, 0, kVideoSize.width(), kVideoSize.height() - kTitleBarHeight);
            _remoteSlot->setView(_service->getRemoteView());
        } else {
            auto *ph = new QWidget(body);
            ph->setGeometry(0, 0, kVideoSize.width(), kVideoSize.height() - kTitleBarHeight);
            ph->setStyleSheet(QStringLiteral("background:#14213d;"));
            auto *col = new QVBoxLayout(ph);
            col->setAlignment(Qt::AlignCenter);
            spec.size = 96;
            col->addWidget(new AvatarWidget(spec, ph), 0, Qt::AlignHCenter);
            col->addWidget(callWindowLabel(info.peerName, QStringLiteral("color:white; font-size:18px;"), ph), 0,
                           Qt::AlignHCenter);
            col->addWidget(callWindowLabel(i18n::currentTexts().get(info.remoteUid ? u"call_remote_camera_off" : u"call_waiting_answer_ellipsis"),
                                           QStringLiteral("color:rgba(255,255,255,0.7);"), ph),
                           0, Qt::AlignHCenter);
        }
        auto *local = new CallPreviewFrame(body);
        local->setObjectName(QStringLiteral("callWindowLocalPreview"));
        local->setGeometry(kVideoSize.width() - 12 - kLocalPreviewSize.width(), 12, kLocalPreviewSize.width(),
                           kLocalPreviewSize.height());
        if (s.isVideoEnabled) {
            _localSlot = new VideoViewSlot(local);
            _localSlot->setObjectName(QStringLiteral("callWindowLocalVideo"));
            local->hold(_localSlot);
            _localSlot->setView(_service->getLocalView());
        } else {
            auto *col = new QVBoxLayout(local);
            col->setAlignment(Qt::AlignCenter);
            QWidget *off = callIconLine(CallIcon::videocamOff, QString(), 24, local);
            off->setObjectName(QStringLiteral("callWindowCameraOff"));
            col->addWidget(off, 0, Qt::AlignCenter);
        }
        auto *controls = new CallShade(CallShade::Edge::bottom, body);
        controls->setObjectName(QStringLiteral("callWindowControls"));
        controls->setGeometry(0, kVideoSize.height() - kTitleBarHeight - kControlsHeight, kVideoSize.width(),
                              kControlsHeight);
        auto *row = new QHBoxLayout(controls);
        row->setSpacing(18);
        row->addStretch();
        row->addWidget(muteButton(54));
        row->addWidget(videoButton(54));
        row->addWidget(hangupButton(54, i18n::currentTexts().get(u"end_call")));
        row->addStretch();
        _status = nullptr;
        return;
    }

    column->addStretch(1);
    spec.size = 132;
    column->addWidget(new AvatarWidget(spec, this), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *name = callWindowLabel(info.peerName, QStringLiteral("color:white; font-size:20px; font-weight:600;"), this);
    name->setObjectName(QStringLiteral("callWindowName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(6);
    _status = callWindowLabel(statusText(), QStringLiteral("color:rgba(255,255,255,0.75); font-size:14px;"), this);
    _status->setObjectName(QStringLiteral("callWindowStatus"));
    _status->setAlignment(Qt::AlignCenter);
    column->addWidget(_status);
    column->addStretch(1);
    auto *row = new QHBoxLayout();
    row->setSpacing(18);
    row->addStretch();
    if (info.isVideo()) {
        row->addWidget(videoButton(54));
    } else {
        auto *speaker = new CallControlButton(54, this);
        speaker->set(CallIcon::speaker, i18n::currentTexts().get(u"speaker"), false);
        speaker->setObjectName(QStringLiteral("callWindowSpeaker"));
        QObject::connect(speaker, &QAbstractButton::clicked, this, [] { HapticFeedback::selection(); });
        row->addWidget(speaker);
    }
    row->addWidget(muteButton(54));
    row->addWidget(hangupButton(54, i18n::currentTexts().get(s.state == CallState::outgoing ? u"cancel" : u"end_call")));
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(24);
}

void DesktopCallWindow::_hangup() {
    HapticFeedback::medium();
    if (_service->state().state == CallState::outgoing) _service->cancelCall();
    else _service->endCall();
}

bool DesktopCallWindow::dragArea(const QPoint &pos) const { return _isCollapsed || pos.y() < kTitleBarHeight; }

void DesktopCallWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !dragArea(event->position().toPoint())) return;
    _dragging = true;
    _moved = false;
    _lastPointer = event->globalPosition().toPoint();
}

void DesktopCallWindow::mouseMoveEvent(QMouseEvent *event) {
    if (!_dragging) return;
    const QPoint now = event->globalPosition().toPoint();
    const QPoint delta = now - _lastPointer;
    _lastPointer = now;
    if (delta.isNull()) return;
    _moved = true;
    _onDrag(delta);
}

void DesktopCallWindow::mouseReleaseEvent(QMouseEvent *event) {
    const bool wasTap = _dragging && !_moved;
    _dragging = false;
    if (wasTap && _isCollapsed && event->button() == Qt::LeftButton) setCollapsed(false);
}

void DesktopCallWindow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = _isCollapsed ? 32 : kCornerRadius;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, QColor(0xF01E2230));
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.drawPath(path);
}

} // namespace lirune
