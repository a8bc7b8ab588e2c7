#pragma once

#include "core/async/scheduler.h"
#include "core/ui/animation.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace lirune {

class LottieAnimation;

// "发布成功" over the whole window after a moment went out: the sparkles
// animation in a 120 x 120 box over a dark pill, growing in (400 ms,
// elastic) while fading in, shown until 1800 ms after its start, then
// running back (400 ms) and removing itself. It takes every pointer event,
// so nothing under it reacts meanwhile. It lives on the window's overlay
// layer, so it outlasts the page that showed it.
class PublishSuccessOverlay final : public QWidget {
public:
    static constexpr qint64 kAnimationMs = 400;
    static constexpr qint64 kReverseAtMs = 1800;
    static constexpr int kAnimationBox = 120;
    static const char *const kAsset;

    // Puts an overlay on the overlay layer of `context`'s window.
    static PublishSuccessOverlay *show(QWidget *context);

    explicit PublishSuccessOverlay(QWidget *parent = nullptr);
    ~PublishSuccessOverlay() override;
    std::function<void()> onComplete;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ui::Animator _controller;
    TimerHandle _reverseTimer;
    qint64 _startMs = 0;
    std::shared_ptr<LottieAnimation> _sparkles;
};

} // namespace lirune
