/*
 * One animator drives the whole life of a viewer: the constructor starts its fade in, close()
 * plays it backward, and the finish callback tells the two runs apart by direction, deleting the
 * widget after the backward one. Zoom and page changes only alter state that subclasses share.
 * applyZoom() asks for a repaint itself, while makeCurrent() leaves that to its caller.
 */
#include "features/chat/widgets/message_bubble/paged_viewer.h"

#include "core/ui/animation.h"

#include <QKeyEvent>

namespace lirune {

PagedViewer::PagedViewer(QWidget *host, Limits limits, int current)
    : QWidget(host), _current(current), _limits(limits), _fade(std::make_unique<ui::Animator>()) {
    setFocusPolicy(Qt::StrongFocus);
    _fade->setDuration(_limits.fadeMs);
    _fade->onTick([this] { update(); });
    _fade->onFinished([this](bool forward) {
        if (!forward) deleteLater();
        else openingDone();
    });
    _fade->forward(0);
}

PagedViewer::~PagedViewer() = default;

void PagedViewer::close() {
    // A second Escape during the fade out stops here, before the hook could run again.
    if (_closing) return;
    _closing = true;
    aboutToClose();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _fade->reverse();
}

void PagedViewer::applyZoom(double zoom) {
    _zoom = std::clamp(zoom, _limits.minZoom, _limits.maxZoom);
    if (_zoom == 1.0) _pan = {};
    update();
}

bool PagedViewer::makeCurrent(int index) {
    if (index == _current) return false;
    _current = index;
    _zoom = 1;
    _pan = {};
    return true;
}

double PagedViewer::fadeOpacity() const { return _fade->curved(); }

double PagedViewer::transitionValue() const { return _fade->value(); }

void PagedViewer::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Left: turnPage(-1); break;
    case Qt::Key_Right: turnPage(1); break;
    default: QWidget::keyPressEvent(e); break;
    }
}

} // namespace lirune
