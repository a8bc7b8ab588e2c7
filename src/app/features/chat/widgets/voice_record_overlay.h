#pragma once

#include "core/async/scheduler.h"
#include "core/ui/animation.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;

namespace lirune {

class VoiceRecordService;

// The five level bars: 3 px wide with round ends, evenly spread over the
// area, the middle ones reacting most.
struct WaveformPainter {
    double amplitude = 0.0;
    QColor color;
    // Each bar's rectangle (x is its centre line minus 1.5).
    static QList<QRectF> bars(const QSizeF &area, double amplitude);
    void paint(QPainter &p, const QRectF &area) const;
};

// The bar that replaces the composer while a voice note records: the cancel
// marker and "← 滑动取消", the running time on a pulsing pill, the level
// bars and the send button. Dragging the bar more than 80 px to the left and
// letting go cancels; coming back first keeps the recording.
class VoiceRecordOverlay final : public QWidget {
public:
    static constexpr double kCancelDistance = 80.0;
    static constexpr int kHeight = 72;

    VoiceRecordOverlay(std::shared_ptr<VoiceRecordService> service, std::function<void()> onSend,
                       std::function<void()> onCancel, QWidget *parent = nullptr);
    ~VoiceRecordOverlay() override;

    bool isCancelling() const { return _isCancelling; }
    double dragOffset() const { return _dragOffset; }
    QString timeText() const;
    double markerSize() const;
    QAbstractButton *sendButton() const { return _send; }
    QRectF levelArea() const;

    // The drag steps (the mouse handlers call them).
    void dragBy(double dx);
    void endDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double _pulse() const;

    std::shared_ptr<VoiceRecordService> _service;
    std::function<void()> _onSend;
    std::function<void()> _onCancel;
    bool _isCancelling = false;
    double _dragOffset = 0.0;
    bool _dragging = false;
    double _lastX = 0.0;
    double _paintedAmplitude = -1.0;
    qint64 _pulseStart = 0;
    TimerHandle _pulseTimer;
    ui::Animator _cancelAnim; // 200 ms marker size and icon fade
    ui::Animator _hintAnim;   // 150 ms hint fade
    QAbstractButton *_send = nullptr;
    QMetaObject::Connection _stateConnection;
};

} // namespace lirune
