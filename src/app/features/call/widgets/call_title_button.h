#pragma once

#include "features/call/widgets/call_icons.h"

#include <QAbstractButton>

namespace lirune {

// A title-bar button of the call views: a white icon at `restAlpha` on a
// clear background; while hovered the close button turns red with a white
// icon and the others get a faint white background.
class CallTitleButton final : public QAbstractButton {
public:
    CallTitleButton(CallIcon icon, bool isClose, QSize size, int iconSize, int restAlpha, QWidget *parent);

    CallIcon callIcon() const { return _icon; }
    bool isClose() const { return _isClose; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CallIcon _icon;
    bool _isClose;
    int _iconSize;
    int _restAlpha;
};

} // namespace lirune
