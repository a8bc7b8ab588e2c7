/*
 * Connects viewport input to a pull-to-refresh and draws its state. The event filter turns wheel
 * and mouse events into wheel(), dragTo() and release() calls, and the indicator widget reads the
 * resulting distance when it paints. The two share nothing but the pull object, and neither
 * requests a repaint, so the pull's own repaint callback has to update the indicator.
 */
#include "core/ui/pull_indicator.h"

#include "core/ui/pull_to_refresh.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace lirune::ui {

// Keeps a reference to the caller's unique_ptr, so the pull may be created or replaced later, but
// that pointer variable must outlive the widget.
PullIndicator::PullIndicator(const std::unique_ptr<PullToRefresh> &pull, QSize size, double maxDrop,
                             std::function<QColor()> arc, std::function<QColor()> disc, QWidget *parent)
    : QWidget(parent), _pull(pull), _maxDrop(maxDrop), _arc(std::move(arc)), _disc(std::move(disc)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size);
}

void PullIndicator::paintEvent(QPaintEvent *) {
    if (!_pull || !_pull->isVisible()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _pull->paint(p, QPointF(width() / 2.0, 8 + std::min(_pull->pullDistance(), _maxDrop)), _arc(), _disc());
}

PullGestureFilter::PullGestureFilter(PullToRefresh &pull) : _pull(pull) {}

PullGestureFilter::~PullGestureFilter() = default;

void PullGestureFilter::watch(QWidget *viewport, std::function<bool()> atTop) {
    _watched.emplace_back(viewport, std::move(atTop));
    viewport->installEventFilter(this);
    // A view rebuilt with its page is watched anew: the old one is forgotten
    // (a later view at the same address must not inherit its entry).
    connect(viewport, &QObject::destroyed, this, [this](QObject *gone) {
        std::erase_if(_watched, [gone](const auto &w) { return w.first == gone; });
    });
}

bool PullGestureFilter::eventFilter(QObject *watched, QEvent *event) {
    // One filter serves several viewports, so the entry is looked up by the address of the event's
    // receiver.
    const auto it = std::find_if(_watched.begin(), _watched.end(), [watched](const auto &w) { return w.first == watched; });
    if (it == _watched.end()) return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *w = static_cast<QWheelEvent *>(event);
        // A usual wheel notch of 120 gives 60 pixels here, which the pull halves to 30, so three
        // notches reach 90 and pass the threshold of 80.
        if (it->second() && w->angleDelta().y() > 0) {
            _pull.wheel(w->angleDelta().y() / 2.0);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (it->second()) _pressY = static_cast<QMouseEvent *>(event)->position().y();
        break;
    case QEvent::MouseMove:
        // Passes the whole distance from the press, not the step since the last move; a pointer
        // above the press point counts as 0.
        if (_pressY) _pull.dragTo(std::max(0.0, static_cast<QMouseEvent *>(event)->position().y() - *_pressY));
        break;
    case QEvent::MouseButtonRelease:
        if (_pressY) {
            _pressY.reset();
            _pull.release();
        }
        break;
    default: break;
    }
    return false;
}

} // namespace lirune::ui
