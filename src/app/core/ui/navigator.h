#pragma once

#include "core/async/listeners.h"
#include "core/async/shared_future.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

namespace lirune::ui {

// How a page enters and leaves the stack.
enum class PageKind {
    slide, // iOS-style: slides in from the right over the page below; swipe from the left edge goes back
    modal, // full-screen dialog: slides up from the bottom; no swipe-back
    fade,  // cross-fade, 300 ms each way
    none,  // shown and removed at once
    call,  // rises from 15 % below its place while fading in (350 ms in, 300 ms out)
};

struct PageTiming {
    qint64 forwardMs;
    qint64 reverseMs;
};
PageTiming pageTiming(PageKind kind);

// What a route tells about itself (name, the location it shows).
struct RouteSettings {
    QString name;
    QString location;        // full location: path and query
    QString matchedLocation; // the path the route matched, without query
    QString pageKey;         // unique per shown route
};

struct PageSpec {
    QWidget *page = nullptr;
    PageKind kind = PageKind::slide;
    RouteSettings settings;
};

class TransitionLayer;

// A stack of pages with animated transitions. Covered pages stay alive
// (hidden, keeping their state) until popped. Results of pushed pages come
// back through the future of push(); a page removed without pop() (replaced,
// or the whole stack replaced) answers an invalid QVariant.
//
// Transitions draw snapshots of the two pages involved on a layer above the
// stack: no page repaints during the animation, nothing runs afterwards.
class Navigator final : public QWidget {
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `context` (the nearest one above it), or nullptr.
    static Navigator *of(const QWidget *context);

    SharedFuture<QVariant> push(QWidget *page, PageKind kind, RouteSettings settings = {});
    // Pops the top page (not the last one). False when there is nothing to pop.
    bool pop(const QVariant &result = {});
    bool canPop() const { return _stack.size() > 1; }
    // Puts `page` in place of the top page, entering with its own kind.
    void replaceTop(QWidget *page, PageKind kind, RouteSettings settings = {});
    // Replaces the whole stack; the new top enters with its kind over the old top.
    void setPages(std::vector<PageSpec> pages);

    int depth() const { return int(_stack.size()); }
    const RouteSettings &settingsAt(int index) const { return _stack.at(size_t(index)).settings; }
    PageKind kindAt(int index) const { return _stack.at(size_t(index)).kind; }
    QWidget *pageAt(int index) const { return _stack.at(size_t(index)).page; }
    QWidget *topPage() const { return _stack.empty() ? nullptr : _stack.back().page.data(); }
    const RouteSettings *topSettings() const { return _stack.empty() ? nullptr : &_stack.back().settings; }

    // Whether `page` is on the stack (a popped page leaving on an animation is not).
    bool contains(const QWidget *page) const;

    bool isTransitioning() const;
    // Ends a running transition at once (its end state).
    void finishTransition();

    // Told after every change of the stack.
    [[nodiscard]] Listeners<>::Subscription onChanged(std::function<void()> fn) { return _changed.add(std::move(fn)); }
    // Told the first time a page is drawn on screen (also inside a transition).
    [[nodiscard]] Listeners<QWidget *>::Subscription onPageShown(std::function<void(QWidget *)> fn) {
        return _pageShown.add(std::move(fn));
    }

    // Width of the left edge where a swipe-back starts.
    static constexpr int kSwipeEdge = 20;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TransitionLayer;
    struct Entry {
        QPointer<QWidget> page;
        PageKind kind = PageKind::slide;
        RouteSettings settings;
        std::shared_ptr<Completer<QVariant>> result;
        bool shownReported = false;
    };
    Entry makeEntry(QWidget *page, PageKind kind, RouteSettings settings);
    void adopt(QWidget *page);
    // Animates `above` entering over `below` (forward) or leaving (reverse);
    // `after` runs when the animation ends.
    void runTransition(QWidget *below, QWidget *above, PageKind kind, bool forward, std::function<void()> after);
    void showOnlyTop();
    void discard(Entry &entry);
    void reportShown(QWidget *page);
    void updateSwipeWatch();
    void beginSwipe();
    void swipeMoved(int dx);
    void swipeReleased(double velocity);
    void changed();

    std::vector<Entry> _stack;
    TransitionLayer *_layer = nullptr;
    std::function<void()> _afterTransition;
    bool _watchingSwipe = false;
    bool _snapshotting = false;
    QPointer<QWidget> _pressTarget;
    QPoint _pressPos;
    bool _swipeCandidate = false;
    qint64 _swipeLastMs = 0;
    int _swipeLastDx = 0;
    double _swipeVelocity = 0.0; // px/s, positive to the right
    Listeners<> _changed;
    Listeners<QWidget *> _pageShown;
};

} // namespace lirune::ui
