/*
 * Lends the slot's whole area to a borrowed video view until another replaces it.
 */
#include "features/call/widgets/video_view_slot.h"

namespace lirune {

VideoViewSlot::VideoViewSlot(QWidget *parent) : QWidget(parent) {}

VideoViewSlot::~VideoViewSlot() { setView(nullptr); }

void VideoViewSlot::setView(QWidget *view) {
    if (_view == view) return;
    // A view since reparented elsewhere is left alone, neither hidden nor unparented.
    if (_view && _view->parentWidget() == this) {
        _view->hide();
        _view->setParent(nullptr);
    }
    _view = view;
    if (!_view) return;
    _view->setParent(this);
    _view->setGeometry(rect());
    _view->show();
}

void VideoViewSlot::resizeEvent(QResizeEvent *) {
    if (_view) _view->setGeometry(rect());
}

} // namespace lirune
