#pragma once

#include "features/call/widgets/call_icons.h"

#include <QAbstractButton>
#include <QColor>

namespace lirune {

// A round call control with its label below: plain (faint white circle,
// white icon), highlighted (white circle, dark icon) or red (hang up).
// `rounded` draws a rounded square instead of a circle.
class CallControlButton final : public QAbstractButton {
public:
    CallControlButton(int diameter, QWidget *parent = nullptr);

    void set(CallIcon icon, const QString &label, bool highlighted, bool red = false);
    void setRounded(bool rounded) { _rounded = rounded; update(); }
    // A fill of its own (white icon), in place of the plain faint one.
    void setFill(const QColor &fill) { _fill = fill; update(); }
    // A soft glow of the fill's colour around the disc.
    void setGlow(bool glow) { _glow = glow; updateGeometry(); update(); }
    CallIcon callIcon() const { return _icon; }
    bool isHighlighted() const { return _highlighted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static constexpr int kGlow = 8;
    int _diameter;
    CallIcon _icon = CallIcon::phone;
    bool _highlighted = false;
    bool _red = false;
    bool _rounded = false;
    bool _glow = false;
    QColor _fill;
};

} // namespace lirune
