#pragma once

#include "core/async/scheduler.h"
#include "core/services/call/call_models.h"
#include "core/ui/animation.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

namespace lirune {

namespace platform {
class SoundPlayer;
}

class AvatarWidget;
class CallService;
class CallControlButton;

// The full-window page of a ringing incoming call: who calls and how, the
// looping ringtone (on a player of its own) and the haptic pulse, and the decline and answer buttons.
// It closes by itself once the call stops ringing.
class IncomingCallPage final : public QWidget {
public:
    static constexpr qint64 kPulseMs = 1500;
    static constexpr qint64 kVibrationMs = 1500;
    static constexpr const char *kRingtone = "sounds/ringtone.mp3";

    explicit IncomingCallPage(CallInfo call, QWidget *parent = nullptr);
    ~IncomingCallPage() override;

    const CallInfo &callInfo() const { return _call; }
    bool isRinging() const;
    bool isActing() const { return _isActing; }
    CallControlButton *acceptButton() const { return _accept; }
    CallControlButton *rejectButton() const { return _reject; }

    QCoro::Task<void> _acceptCall();
    QCoro::Task<void> _rejectCall();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void build();
    void onStateChanged();
    void stopRinging();
    void close();

    CallInfo _call;
    std::shared_ptr<CallService> _service;
    ui::Animator _pulse;
    bool _isActing = false;
    bool _closing = false;
    TimerHandle _vibrationTimer;
    std::unique_ptr<platform::SoundPlayer> _ringtone;
    QWidget *_avatarRing = nullptr;
    AvatarWidget *_avatar = nullptr;
    CallControlButton *_reject = nullptr;
    CallControlButton *_accept = nullptr;
    QMetaObject::Connection _stateConnection;
};

} // namespace lirune
