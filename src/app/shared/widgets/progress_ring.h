#pragma once

#include "core/async/scheduler.h"

#include <QColor>
#include <QWidget>

namespace lirune {

// An indeterminate progress ring. It turns only while it is on screen; a
// hidden ring holds no timer.
class ProgressRing final : public QWidget {
public:
    explicit ProgressRing(int diameter = 32, QColor color = {}, double lineWidth = 3, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    bool isSpinning() const { return _timer.isActive(); }

    // Draws a ring at the scheduler's current angle (for painters without a widget).
    static void paint(QPainter &p, const QRectF &box, const QColor &color, double lineWidth);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _color;
    double _lineWidth;
    TimerHandle _timer;
};

} // namespace lirune
