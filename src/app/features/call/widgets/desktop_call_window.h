#pragma once

#include "core/async/scheduler.h"

#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class CallService;
class CallControlButton;
class VideoViewSlot;

// The floating in-call view: a movable panel inside the application window
// with the peer, the call status or duration, the controls and, for a
// connected video call, both videos. Folds into a small pill. Made anew for
// every call, so each call starts expanded and centred.
class DesktopCallWindow final : public QWidget {
public:
    static constexpr QSize kPillSize{260, 64};
    static constexpr QSize kVideoSize{760, 540};
    static constexpr QSize kVoiceSize{460, 400};
    static constexpr int kTitleBarHeight = 40;
    static constexpr int kCornerRadius = 14;
    static constexpr QSize kLocalPreviewSize{132, 99};
    static constexpr int kControlsHeight = 110; // the strip of controls over the video's bottom

    DesktopCallWindow(std::shared_ptr<CallService> service, QWidget *parent);
    ~DesktopCallWindow() override;

    bool isCollapsed() const { return _isCollapsed; }
    void setCollapsed(bool collapsed);
    std::optional<QPoint> storedOffset() const { return _offset; }
    qint64 seconds() const { return _seconds; }
    // The size the window has in its current form.
    QSize currentSize() const;
    // Where it is drawn inside an area of `area` size.
    QPoint drawnPosition(const QSize &area) const;
    // A drag step: the stored position moves by `delta` (from the centred
    // position when none was stored yet).
    void _onDrag(const QPoint &delta);
    void _hangup();
    QString statusText() const;

    // Re-reads the state (and places the window in its parent).
    void refresh();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();
    void _startTimer();
    void place();
    bool dragArea(const QPoint &pos) const;

    std::shared_ptr<CallService> _service;
    bool _isCollapsed = false;
    std::optional<QPoint> _offset;
    TimerHandle _durationTimer;
    qint64 _seconds = 0;
    QString _layoutKey; // what the content was built for
    QLabel *_status = nullptr;
    VideoViewSlot *_remoteSlot = nullptr;
    VideoViewSlot *_localSlot = nullptr;
    bool _dragging = false;
    bool _moved = false;
    QPoint _lastPointer;
};

} // namespace lirune
