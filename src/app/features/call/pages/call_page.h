#pragma once

#include "core/async/scheduler.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;

namespace lirune {

namespace ui {
class Animator;
}
class AvatarWidget;
class CallService;
class CallControlButton;
class VideoViewSlot;

// The full-window page of an active call: a framed dark panel with its own
// title bar, the voice layout (also shown by a video call until it connects)
// or the video layout of a connected video call. Its count starts when its
// own timer starts, not at the call's connect time.
class CallPage final : public QWidget {
public:
    static constexpr int kMargin = 24;
    static constexpr QSize kVideoPanel{1080, 720};
    static constexpr QSize kVoicePanel{920, 620};
    static constexpr int kTitleBarHeight = 40;

    explicit CallPage(QWidget *parent = nullptr);
    ~CallPage() override;

    qint64 seconds() const { return _seconds; }
    bool isCounting() const { return _durationTimer.isActive(); }
    // The panel's place inside the page.
    QRect panelRect() const;
    void _hangup();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void setUp();
    void setUpCallListener();
    void onStateChanged();
    void rebuild();
    void buildTitleBar(QWidget *panel);
    void buildVoiceLayout(QWidget *body);
    void buildVideoLayout(QWidget *body);
    void onPulseTick();
    void refreshStatus();
    QString statusText() const;
    void _startTimer();
    void closeLater();

    std::shared_ptr<CallService> _service;
    std::unique_ptr<ui::Animator> _pulseController; // made after the first frame
    TimerHandle _durationTimer;
    qint64 _seconds = 0;
    bool _closing = false;
    QString _layoutKey;
    QWidget *_panel = nullptr;
    QLabel *_status = nullptr;
    QWidget *_pulseBox = nullptr;
    AvatarWidget *_avatar = nullptr;
    VideoViewSlot *_remoteSlot = nullptr;
    VideoViewSlot *_localSlot = nullptr;
    QMetaObject::Connection _stateConnection;
};

} // namespace lirune
