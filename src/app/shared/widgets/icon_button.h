#pragma once

#include "shared/widgets/line_icons.h"

#include <QAbstractButton>
#include <QColor>

namespace lirune {

// A 48 × 48 button with one line icon (24 px) and a round highlight under
// the pointer or the keyboard focus: back arrows and close buttons of top bars.
class IconButton final : public QAbstractButton {
public:
    IconButton(LineIcon icon, QWidget *parent = nullptr);
    // The icon's colour; invalid: the top bar's icon colour of the theme.
    void setIconColor(const QColor &color);
    // The icon's side in pixels (24 unless set).
    void setIconSize(int pixels);
    void setLineIcon(LineIcon icon);
    LineIcon lineIcon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineIcon _icon;
    QColor _color;
    int _iconSize = 24;
};

} // namespace lirune
