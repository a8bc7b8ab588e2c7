/*
 * Rings for an incoming call and lets the user answer or decline. The constructor builds the
 * widgets, then starts the pulse, the ringtone and the vibration, and last follows the service's
 * state. The page goes away in one of two ways: onStateChanged closes it when the call stops being
 * incoming, or an accept or reject closes it when its request returns. _isActing keeps these two
 * apart, and it also blocks a second tap.
 */
#include "features/call/pages/incoming_call_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/platform/sound_player.h"
#include "core/services/call/call_service.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/call/widgets/call_control_button.h"
#include "features/call/widgets/call_peer_avatar.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/haptic_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {
namespace {

// The avatar's green ring, scaled by the pulse.
class PulseRing final : public QWidget {
public:
    // The ring only reads the page's animator while painting; the page drives it and asks for the
    // repaints.
    PulseRing(const ui::Animator &pulse, QWidget *parent) : QWidget(parent), _pulse(pulse) { setFixedSize(162, 162); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The diameter runs from 140 at rest to 140 * 1.15 = 161 at the full pulse, centred in the
        // fixed 162-pixel box, so the layout around it does not move.
        const double scale = 1.0 + 0.15 * _pulse.curved();
        const double d = 140 * scale;
        p.setPen(QPen(QColor(0xFF34C759), 3));
        p.setBrush(QColor(52, 199, 89, 40));
        p.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    }

private:
    const ui::Animator &_pulse;
};

} // namespace

IncomingCallPage::IncomingCallPage(CallInfo call, QWidget *parent) : QWidget(parent), _call(std::move(call)) {
    setObjectName(QStringLiteral("incomingCallPage"));
    if (AppContainer *c = AppContainer::current()) _service = c->read(callServiceProvider);
    build();

    // The pulse, back and forth.
    _pulse.setDuration(kPulseMs, kPulseMs);
    _pulse.setCurves(ui::curves::easeInOut);
    // Only the ring is repainted; the avatar inside keeps its size.
    _pulse.onTick([this] {
        if (_avatarRing) _avatarRing->update();
    });
    _pulse.onFinished([this](bool forward) {
        if (forward) _pulse.reverse();
        else _pulse.forward();
    });
    _pulse.forward(0.0);

    // The ringtone, looping.
    if (auto *players = platform::registry().get<platform::SoundPlayers>()) {
        _ringtone = players->create();
        // The player comes in as a parameter and not as a capture: parameters are copied into the
        // coroutine's frame, while the captures of this temporary lambda would be gone after the
        // first suspension.
        [](platform::SoundPlayer *pl) -> QCoro::Task<void> {
            const platform::PlaybackEnd end = co_await pl->play(QString::fromLatin1(kRingtone), true);
            if (end == platform::PlaybackEnd::failed) {
                LOG_LINE("IncomingCall", QStringLiteral("Play ringtone error: playback failed"));
            }
        }(_ringtone.get());
    } else {
        LOG_LINE("IncomingCall", QStringLiteral("Play ringtone error: no audio playback"));
    }

    // The vibration: one heavy impact now, then one every 1.5 s.
    HapticFeedback::heavy();
    _vibrationTimer = scheduler().periodic(kVibrationMs, [] { HapticFeedback::heavy(); });

    if (_service) {
        _stateConnection = QObject::connect(_service.get(), &CallService::stateChanged, this, [this] { onStateChanged(); });
        // Checked once at the start, because the call may have stopped ringing before the signal
        // was connected.
        onStateChanged();
    }
}

IncomingCallPage::~IncomingCallPage() {
    QObject::disconnect(_stateConnection);
    _pulse.stop();
    stopRinging();
}

void IncomingCallPage::build() {
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(0);
    // The stretches 3, 2 and 1 share the spare height, so half of it lies above the avatar and a
    // sixth below the buttons.
    column->addStretch(3);

    _avatarRing = new PulseRing(_pulse, this);
    AvatarSpec spec = callPeerAvatar(_call, AppContainer::current());
    spec.size = 108;
    _avatar = new AvatarWidget(spec, _avatarRing);
    // (162 - 108) / 2 = 27 pixels on each side centre the avatar in the ring.
    _avatar->setGeometry((162 - 108) / 2, (162 - 108) / 2, 108, 108);
    column->addWidget(_avatarRing, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto *name = new QLabel(_call.peerName, this);
    name->setObjectName(QStringLiteral("incomingCallName"));
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("color:white; font-size:28px; font-weight:600;"));
    column->addWidget(name);
    column->addSpacing(12);

    auto *kind = new QLabel(this);
    kind->setObjectName(QStringLiteral("incomingCallKind"));
    kind->setAlignment(Qt::AlignCenter);
    kind->setStyleSheet(QStringLiteral("color:#34C759; font-size:16px;"));
    column->addWidget(kind);
    column->addStretch(2);

    auto *row = new QHBoxLayout();
    row->setSpacing(60);
    row->addStretch();
    _reject = new CallControlButton(64, this);
    _reject->setRounded(true);
    _reject->setObjectName(QStringLiteral("incomingCallReject"));
    _accept = new CallControlButton(64, this);
    _accept->setRounded(true);
    _accept->setFill(QColor(0xFF34C759));
    _accept->setObjectName(QStringLiteral("incomingCallAccept"));
    row->addWidget(_reject);
    row->addWidget(_accept);
    row->addStretch();
    column->addLayout(row);
    column->addStretch(1);

    // The kind and the two labels follow a language change while it rings.
    const bool video = _call.isVideo();
    // Sets icons and fills along with the texts, so this first call also completes the buttons,
    // which were made blank above.
    const auto retranslate = [this, kind, video] {
        const i18n::AppLocalizations texts = i18n::currentTexts();
        kind->setText(texts.get(video ? u"call_incoming_video" : u"call_incoming_voice"));
        _reject->set(CallIcon::hangUp, texts.get(u"decline"), false, true);
        _accept->set(video ? CallIcon::videocam : CallIcon::phone, texts.get(u"answer"), false, false);
    };
    retranslate();
    i18n::LiveTexts::of(this)->onChange(retranslate);

    QObject::connect(_reject, &QAbstractButton::clicked, this, [this] { _rejectCall(); });
    QObject::connect(_accept, &QAbstractButton::clicked, this, [this] { _acceptCall(); });
}

void IncomingCallPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xFF1A1F2B));
    g.setColorAt(1, QColor(0xFF0B0E14));
    p.fillRect(rect(), g);
}

// Ignored while an accept or reject is under way, since that request changes the state itself and
// decides when to close.
void IncomingCallPage::onStateChanged() {
    if (!_service || _isActing || _closing) return;
    if (_service->state().state == CallState::incoming) return;
    // The call stopped ringing: cancelled, answered elsewhere, timed out or ended.
    _closing = true;
    QPointer<IncomingCallPage> self(this);
    // Posted because this can run from the constructor, before the page is on the navigator. Sound
    // and vibration stop first, so they end even if close() finds another page on top.
    scheduler().post([self] {
        if (!self) return;
        self->_vibrationTimer.cancel();
        self->stopRinging();
        self->close();
    });
}

void IncomingCallPage::stopRinging() {
    // No player exists when the platform offers no audio, and there is nothing to stop then.
    if (_ringtone) _ringtone->stop();
}

bool IncomingCallPage::isRinging() const { return _ringtone && _ringtone->isPlaying(); }

void IncomingCallPage::close() {
    ui::Navigator *nav = ui::Navigator::of(this);
    if (nav && nav->canPop() && nav->topPage() == this) nav->pop();
}

// Silences the page before waiting for the service. The page can be destroyed during the wait, so
// members are used afterwards only once self has been tested.
QCoro::Task<void> IncomingCallPage::_acceptCall() {
    if (_isActing || !_service) co_return;
    QPointer<IncomingCallPage> self(this);
    _isActing = true;
    update();
    HapticFeedback::medium();
    _vibrationTimer.cancel();
    stopRinging();
    // A local share keeps the service alive across the wait, even if the page and its own share
    // are gone.
    auto service = _service;
    QWidget *context = window();
    // The message is shown on the window, not the page, so a failure can still be reported after
    // the page has left.
    QPointer<QWidget> messenger(context);
    const bool ok = co_await service->acceptCall();
    if (ok) {
        if (self) self->close();
        co_return;
    }
    const QString text = service->state().errorMessage.value_or(i18n::currentTexts().get(u"call_answer_failed"));
    if (messenger) ui::MessageBar::show(messenger, text);
    if (!self) co_return;
    // After a failure the buttons work again, but sound and vibration stay off. The state is then
    // checked by hand, because changes during the wait were ignored.
    _isActing = false;
    update();
    onStateChanged();
}

// Works like _acceptCall up to the wait, but reads no result and then closes. _isActing stays set,
// so no further tap gets through.
QCoro::Task<void> IncomingCallPage::_rejectCall() {
    if (_isActing || !_service) co_return;
    QPointer<IncomingCallPage> self(this);
    _isActing = true;
    update();
    HapticFeedback::medium();
    _vibrationTimer.cancel();
    stopRinging();
    auto service = _service;
    co_await service->rejectCall();
    if (self) self->close();
}

} // namespace lirune
