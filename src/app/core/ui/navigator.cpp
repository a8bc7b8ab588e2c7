/*
 * Keeps a stack of pages with the top one shown, and animates changes by drawing still pictures of
 * two pages over the real ones. push(), pop(), replaceTop() and setPages() first end a running
 * transition, then change the stack and either give a closing step to runTransition() or run it at
 * once. The step waits in _afterTransition until finishTransition() runs it, and there the leaving
 * pages are deleted. A swipe-back uses the same layer and closing step, but the pointer sets the
 * animation's value until release.
 */
#include "core/ui/navigator.h"

#include "core/ui/animation.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace lirune::ui {

PageTiming pageTiming(PageKind kind) {
    switch (kind) {
    case PageKind::slide:
    case PageKind::modal: return {400, 400};
    case PageKind::fade:
    case PageKind::none: return {300, 300};
    case PageKind::call: return {350, 300};
    }
    return {300, 300};
}

// Draws the two snapshots of a running transition above the page stack. It
// covers the navigator and takes the pointer, so nothing below reacts while
// pages move; during a swipe-back it follows the pointer.
class TransitionLayer final : public QWidget {
public:
    explicit TransitionLayer(Navigator *nav) : QWidget(nav), _nav(nav) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
        _anim.onTick([this] { update(); });
        _anim.onFinished([this](bool) { _nav->finishTransition(); });
    }

    // `abovePage` is the page to report once it is seen, null for one that leaves or is swiped. An
    // interactive start stands at 1.0, the page fully in, and waits for swipeMoved() to change the
    // value.
    void start(QPixmap below, QPixmap above, QWidget *abovePage, PageKind kind, bool forward, bool interactive) {
        _below = std::move(below);
        _above = std::move(above);
        _abovePage = abovePage;
        _kind = kind;
        _firstFrame = true;
        const PageTiming t = pageTiming(kind);
        _anim.setDuration(t.forwardMs, t.reverseMs);
        switch (kind) {
        case PageKind::slide:
        case PageKind::modal: _anim.setCurves(curves::easeOutCubic, curves::easeInCubic); break;
        case PageKind::fade:
        case PageKind::none: _anim.setCurves(curves::easeInOut); break;
        case PageKind::call: _anim.setCurves(curves::easeOutCubic, curves::easeInCubic); break;
        }
        setGeometry(_nav->rect());
        show();
        raise();
        if (interactive) _anim.setValue(1.0);
        else if (forward) _anim.forward(0.0);
        else _anim.reverse(1.0);
    }

    void stop() {
        _anim.stop();
        hide();
        _below = QPixmap();
        _above = QPixmap();
        _abovePage = nullptr;
    }

    bool active() const { return isVisible(); }
    Animator &animator() { return _anim; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const double v = _anim.curved();
        const double w = width(), h = height();
        switch (_kind) {
        case PageKind::slide: {
            p.fillRect(rect(), Qt::black);
            // The page below moves a third as far as the one above: with w = 900 and v = 0.5 it is
            // drawn at x = -150, under black of alpha 12, while the upper page stands at x = 450.
            p.drawPixmap(QPointF(-v * w / 3.0, 0), _below);
            p.fillRect(rect(), QColor(0, 0, 0, int(24 * v)));
            const double x = (1.0 - v) * w;
            QLinearGradient shadow(x - 14, 0, x, 0);
            shadow.setColorAt(0, QColor(0, 0, 0, 0));
            shadow.setColorAt(1, QColor(0, 0, 0, int(40 * v)));
            p.fillRect(QRectF(x - 14, 0, 14, h), shadow);
            p.drawPixmap(QPointF(x, 0), _above);
            break;
        }
        case PageKind::modal:
            p.drawPixmap(QPointF(0, 0), _below);
            p.drawPixmap(QPointF(0, (1.0 - v) * h), _above);
            break;
        case PageKind::fade:
        case PageKind::none:
            p.drawPixmap(QPointF(0, 0), _below);
            p.setOpacity(v);
            p.drawPixmap(QPointF(0, 0), _above);
            break;
        case PageKind::call:
            p.drawPixmap(QPointF(0, 0), _below);
            p.setOpacity(v);
            p.drawPixmap(QPointF(0, (1.0 - v) * 0.15 * h), _above);
            break;
        }
        // At v = 0 nothing of the entering page is visible yet, so the report waits for a later
        // frame.
        if (_firstFrame && _abovePage && v > 0.0) {
            _firstFrame = false;
            _nav->reportShown(_abovePage);
        }
    }

public:
    bool swiping = false;

private:
    Navigator *_nav;
    Animator _anim;
    QPixmap _below;
    QPixmap _above;
    QWidget *_abovePage = nullptr;
    PageKind _kind = PageKind::slide;
    bool _firstFrame = false;
};

namespace {
constexpr const char *kNavigatorProperty = "_lirune_navigator";

// Size and show() come before the grab so that the picture has the current layout. The page then
// stays shown under the layer until showOnlyTop() hides it or the closing step discards it.
QPixmap snapshot(QWidget *page, const QSize &size) {
    if (!page) return QPixmap();
    page->setGeometry(QRect(QPoint(0, 0), size));
    if (!page->isVisible()) page->show(); // lays the page out; the layer above hides it
    return page->grab();
}
} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
    setProperty(kNavigatorProperty, true);
    _layer = new TransitionLayer(this);
}

// The waiting closing step is dropped, not run, since the navigator is going away. The entries are
// moved out before their results complete, so code reacting to a result finds an empty stack.
Navigator::~Navigator() {
    if (_watchingSwipe) qApp->removeEventFilter(this);
    _afterTransition = nullptr;
    // Results still awaited answer "nothing".
    auto stack = std::move(_stack);
    _stack.clear();
    for (auto &e : stack) {
        if (e.result) e.result->complete(QVariant());
    }
}

Navigator *Navigator::of(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (w->property(kNavigatorProperty).isValid()) return static_cast<Navigator *>(const_cast<QWidget *>(w));
    }
    return nullptr;
}

Navigator::Entry Navigator::makeEntry(QWidget *page, PageKind kind, RouteSettings settings) {
    Entry e;
    e.page = page;
    e.kind = kind;
    e.settings = std::move(settings);
    e.result = std::make_shared<Completer<QVariant>>();
    adopt(page);
    return e;
}

void Navigator::adopt(QWidget *page) {
    if (!page) return;
    const bool wasHidden = page->isHidden();
    page->setParent(this);
    page->setGeometry(rect());
    // The explicit hide() matters even for a page not on screen: Qt would otherwise show a new
    // child together with its parent.
    if (wasHidden || !page->isVisible()) page->hide();
    page->installEventFilter(this);
}

SharedFuture<QVariant> Navigator::push(QWidget *page, PageKind kind, RouteSettings settings) {
    // Runs the closing step of the previous transition, which runTransition() would otherwise
    // overwrite, so that a page popped earlier would never be deleted.
    finishTransition();
    QWidget *below = topPage();
    _stack.push_back(makeEntry(page, kind, std::move(settings)));
    auto future = _stack.back().result->future();
    if (below && kind != PageKind::none && isVisible()) runTransition(below, page, kind, true, [this] { showOnlyTop(); });
    else showOnlyTop();
    changed();
    return future;
}

// The entry is off the stack before its result completes, so code reacting to the result already
// sees the page below as the top.
bool Navigator::pop(const QVariant &result) {
    if (!canPop()) return false;
    finishTransition();
    Entry top = std::move(_stack.back());
    _stack.pop_back();
    QWidget *below = topPage();
    // The pusher hears the result first; the page leaves afterwards.
    if (top.result) top.result->complete(result);
    auto done = [this, top]() mutable {
        discard(top);
        showOnlyTop();
    };
    if (top.page && top.kind != PageKind::none && isVisible() && below) runTransition(below, top.page, top.kind, false, done);
    else done();
    changed();
    return true;
}

void Navigator::replaceTop(QWidget *page, PageKind kind, RouteSettings settings) {
    if (_stack.empty()) {
        push(page, kind, std::move(settings));
        return;
    }
    finishTransition();
    Entry old = std::move(_stack.back());
    _stack.back() = makeEntry(page, kind, std::move(settings));
    if (old.result) old.result->complete(QVariant());
    auto done = [this, old]() mutable {
        discard(old);
        showOnlyTop();
    };
    if (old.page && kind != PageKind::none && isVisible()) runTransition(old.page, page, kind, true, done);
    else done();
    changed();
}

// Only the old top and the new top take part in the animation. Pass no widget of the old stack
// again: the closing step discards every old entry and would delete it.
void Navigator::setPages(std::vector<PageSpec> pages) {
    finishTransition();
    std::vector<Entry> old = std::move(_stack);
    _stack.clear();
    for (auto &spec : pages) _stack.push_back(makeEntry(spec.page, spec.kind, std::move(spec.settings)));
    QWidget *oldTop = old.empty() ? nullptr : old.back().page.data();
    for (auto &e : old) {
        if (e.result) e.result->complete(QVariant());
    }
    auto done = [this, old = std::move(old)]() mutable {
        for (auto &e : old) discard(e);
        showOnlyTop();
    };
    if (oldTop && !_stack.empty() && _stack.back().kind != PageKind::none && isVisible())
        runTransition(oldTop, topPage(), _stack.back().kind, true, std::move(done));
    else done();
    changed();
}

bool Navigator::contains(const QWidget *page) const {
    return page && std::any_of(_stack.begin(), _stack.end(), [page](const Entry &e) { return e.page == page; });
}

bool Navigator::isTransitioning() const { return _layer->active(); }

void Navigator::runTransition(QWidget *below, QWidget *above, PageKind kind, bool forward, std::function<void()> after) {
    // Drawing into a snapshot is not on screen yet: the layer reports the
    // page when it draws its first frame.
    _snapshotting = true;
    QPixmap belowPix = snapshot(below, size());
    QPixmap abovePix = snapshot(above, size());
    _snapshotting = false;
    _afterTransition = std::move(after);
    // A leaving page is passed as null, so it is not reported. The page uncovered beneath it, if
    // never reported before, is reported by eventFilter() when it paints after the layer has gone.
    _layer->start(std::move(belowPix), std::move(abovePix), forward ? above : nullptr, kind, forward, false);
}

// Called at the animation's end, and early when the stack is about to change or the size does. The
// step is taken out of the member before it runs, so a nested call cannot run it twice. During an
// unreleased swipe the step is just showOnlyTop(), which leaves the page in place.
void Navigator::finishTransition() {
    if (!_layer->active()) return;
    _layer->swiping = false;
    _layer->stop();
    if (auto after = std::exchange(_afterTransition, nullptr)) after();
}

void Navigator::showOnlyTop() {
    QWidget *top = topPage();
    for (auto &e : _stack) {
        if (!e.page) continue;
        if (e.page == top) {
            e.page->setGeometry(rect());
            e.page->show();
            e.page->raise();
        } else {
            e.page->hide();
        }
    }
    _layer->raise();
    updateSwipeWatch();
}

// deleteLater() lets a page be popped from its own event handler, as the widget lives on until
// control returns to the event loop. A result already completed is left alone.
void Navigator::discard(Entry &entry) {
    if (entry.page) {
        entry.page->removeEventFilter(this);
        entry.page->hide();
        entry.page->deleteLater();
        entry.page = nullptr;
    }
    if (entry.result && !entry.result->isCompleted()) entry.result->complete(QVariant());
}

void Navigator::reportShown(QWidget *page) {
    for (auto &e : _stack) {
        if (e.page == page && !e.shownReported) {
            e.shownReported = true;
            // Told once the frame being drawn now is done and on screen.
            QPointer<QWidget> shown(page);
            QMetaObject::invokeMethod(
                this,
                [this, shown] {
                    if (shown && contains(shown)) _pageShown.notify(shown.data());
                },
                Qt::QueuedConnection);
            return;
        }
    }
}

void Navigator::changed() { _changed.notify(); }

void Navigator::resizeEvent(QResizeEvent *) {
    // Covered pages keep their old size until snapshot() or showOnlyTop() sets it. A running
    // transition ends because its pictures have the old size.
    if (QWidget *top = topPage()) top->setGeometry(rect());
    if (_layer->active()) finishTransition();
}

// A filter on the application sees the events of every object, so it is installed only while a
// slide page has another below it. A filter on the page would not do, since presses go to its
// child widgets.
void Navigator::updateSwipeWatch() {
    const bool want = canPop() && _stack.back().kind == PageKind::slide;
    if (want == _watchingSwipe) return;
    _watchingSwipe = want;
    _swipeCandidate = false;
    if (want) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

bool Navigator::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
        // Paint events of the window itself come here too: compare as objects,
        // the watched one need not be a widget.
        for (auto &e : _stack) {
            if (static_cast<QObject *>(e.page) == watched && !e.shownReported && !_layer->active() && !_snapshotting) {
                reportShown(e.page);
                break;
            }
        }
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    if (_layer->swiping) {
        // The swipe owns the pointer until it is released, whichever widget
        // the window system hands the events to.
        auto *me = static_cast<QMouseEvent *>(event);
        const int dx = std::max(0, mapFromGlobal(me->globalPosition().toPoint()).x() - _pressPos.x());
        if (type == QEvent::MouseMove) {
            const qint64 now = scheduler().nowMs();
            // The speed of the last move alone: 12 px in 8 ms give 1500 px/s. Moves within the
            // same millisecond keep the former speed, which avoids a division by zero.
            if (now > _swipeLastMs) _swipeVelocity = double(dx - _swipeLastDx) * 1000.0 / double(now - _swipeLastMs);
            _swipeLastMs = now;
            _swipeLastDx = dx;
            swipeMoved(dx);
        } else if (type == QEvent::MouseButtonRelease) {
            _layer->swiping = false;
            swipeReleased(_swipeVelocity);
        }
        return true;
    }
    if (!_watchingSwipe || _layer->active()) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    QWidget *top = topPage();
    if (!w || !top || (w != top && !top->isAncestorOf(w))) return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint pos = mapFromGlobal(me->globalPosition().toPoint());
    if (type == QEvent::MouseButtonPress) {
        if (me->button() == Qt::LeftButton && pos.x() >= 0 && pos.x() < kSwipeEdge) {
            _swipeCandidate = true;
            _pressPos = pos;
            _pressTarget = w;
        }
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        _swipeCandidate = false;
        return false;
    }
    if (!_swipeCandidate || !(me->buttons() & Qt::LeftButton)) return false;
    const int dx = pos.x() - _pressPos.x();
    const int dy = pos.y() - _pressPos.y();
    // dx = 12 with dy = 5 begins the swipe (12 > 10); with dy = 6 it does not yet, but the press
    // stays a candidate.
    if (dx > 8 && dx > 2 * std::abs(dy)) {
        _swipeCandidate = false;
        // The widget under the press gets a release far outside itself, so
        // it forgets the press without acting on it.
        if (QWidget *target = _pressTarget) {
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &cancel);
        }
        // Has to follow the release sent above: sendEvent() passes through this filter again, and
        // with `swiping` already set that release would be swallowed and taken for the end of the
        // swipe.
        beginSwipe();
        swipeMoved(dx);
        return true;
    }
    if (std::abs(dy) > 8 || dx < -8) _swipeCandidate = false;
    return false;
}

// The page stays on the stack while it is swiped; swipeReleased() takes it off. The closing step
// set here suits a swipe that is given up, and a completed one replaces it.
void Navigator::beginSwipe() {
    if (!canPop()) return;
    QWidget *above = _stack.back().page;
    QWidget *below = _stack[_stack.size() - 2].page;
    _snapshotting = true;
    QPixmap abovePix = snapshot(above, size());
    QPixmap belowPix = snapshot(below, size());
    _snapshotting = false;
    _afterTransition = [this] { showOnlyTop(); };
    _layer->start(std::move(belowPix), std::move(abovePix), nullptr, PageKind::slide, false, true);
    _swipeLastMs = scheduler().nowMs();
    _swipeLastDx = 0;
    _swipeVelocity = 0.0;
    _layer->swiping = true;
}

void Navigator::swipeMoved(int dx) {
    const double w = std::max(1, width());
    // 1 is fully in and 0 fully out: 90 px on a width of 360 give 0.75.
    _layer->animator().setValue(1.0 - std::clamp(double(dx) / w, 0.0, 1.0));
    _layer->update();
}

void Navigator::swipeReleased(double velocity) {
    const double value = _layer->animator().value();
    // Above 700 px/s the page leaves from any distance. Otherwise it must be more than half out
    // and not moving back at 300 px/s or faster. On a width of 400, 240 px give 0.4: let go at
    // rest it leaves, at -350 px/s it returns.
    const bool commit = velocity > 700.0 || (velocity > -300.0 && value < 0.5);
    if (commit) {
        // The page leaves: take it off the stack now, drop it when the
        // animation has ended.
        Entry top = std::move(_stack.back());
        _stack.pop_back();
        auto completer = top.result;
        _afterTransition = [this, top]() mutable {
            discard(top);
            showOnlyTop();
        };
        _layer->animator().reverse();
        // Listeners hear of the change before the pusher gets its result, the other way round from
        // pop().
        changed();
        if (completer) completer->complete(QVariant());
    } else {
        _layer->animator().forward();
    }
}

} // namespace lirune::ui
