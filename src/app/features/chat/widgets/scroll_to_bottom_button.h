#pragma once

#include "core/ui/animation.h"

#include <QAbstractButton>

namespace lirune {

// The jump-to-newest button: a 40 px circle with a downward arrow in the
// accent colour and a light shadow, scaling in over 200 ms when shown.
class ScrollToBottomButton final : public QAbstractButton {
public:
    static constexpr int kSize = 40;
    static constexpr int kShadow = 6; // room for the shadow around the circle
    explicit ScrollToBottomButton(QWidget *parent = nullptr);
    void setDark(bool dark);
    // Shows with the scale-in, or hides at once.
    void setShown(bool shown);
    double scale() const { return _scale.curved(); }
    // The square inside the circle while it rests at full size (nothing under
    // it shows through); empty while it scales in.
    QRect opaqueRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _dark = false;
    ui::Animator _scale;
};

} // namespace lirune
