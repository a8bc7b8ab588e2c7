/*
 * Queues text bars per window and shows them one by one at the bottom. show() appends to the queue
 * stored on the overlay host, and showNext() creates a view that fades in, waits for its timer and
 * fades out. The end of that fade calls finished(), which releases the view and starts the next
 * one. A view covers the whole window, but its mask cuts it down to the bar.
 */
#include "core/ui/message_bar.h"

#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <deque>

namespace lirune::ui {
namespace {

struct Pending {
    QString text;
    MessageBarOptions options;
};

class BarView;

// One queue per window, kept on the overlay host widget.
class BarQueue final : public QObject {
public:
    explicit BarQueue(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("messageBarQueue")); }
    static BarQueue *of(OverlayHost *host, bool create) {
        // Looked up by object name among the direct children, so the queue is found again on later
        // calls and is destroyed with the host widget.
        auto *q = host->widget()->findChild<BarQueue *>(QStringLiteral("messageBarQueue"), Qt::FindDirectChildrenOnly);
        if (!q && create) q = new BarQueue(host->widget());
        return q;
    }
    void enqueue(OverlayHost *host, Pending p);
    void showNext();
    void finished(BarView *view);
    void clear();

    QPointer<OverlayHost> host;
    std::deque<Pending> pending;
    QPointer<BarView> current;
};

class BarView final : public QWidget {
public:
    BarView(BarQueue *queue, Pending p) : _queue(queue), _text(p.text) {
        setObjectName(QStringLiteral("messageBar"));
        const auto &theme = theme::AppTheme::active();
        // QColor is invalid by default, so a caller who sets no background gets the theme's.
        _background = p.options.background.isValid() ? p.options.background : theme.snackBar.background;
        // Only the bar itself takes the pointer; the rest of the window stays usable.
        setAttribute(Qt::WA_NoSystemBackground);
        _bar = new QWidget(this);
        _bar->setAttribute(Qt::WA_TranslucentBackground);
        auto *row = new QHBoxLayout(_bar);
        row->setContentsMargins(16, 14, 8, 14);
        auto *label = new QLabel(p.text, _bar);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(theme.snackBar.text.font());
        label->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
        row->addWidget(label, 1);
        if (!p.options.actionLabel.isEmpty()) {
            auto *button = new QPushButton(p.options.actionLabel, _bar);
            button->setFlat(true);
            auto action = p.options.action;
            QObject::connect(button, &QPushButton::clicked, button, [this, action] {
                if (action) action();
                hideNow();
            });
            row->addWidget(button);
        } else {
            row->addSpacing(8);
        }
        _fade.setDuration(MessageBar::kAnimationMs);
        _fade.setCurves(curves::fastOutSlowIn);
        _fade.onTick([this] { placeBar(); });
        // The end of the fade in needs no action, as the hide timer then decides. The end of the
        // fade out hands control back to the queue.
        _fade.onFinished([this](bool forward) {
            if (!forward) _queue->finished(this);
        });
        _duration = p.options.durationMs;
    }

    void start() {
        placeBar();
        _fade.forward(0.0);
        // Counted from the start of the fade in: with 4000 ms the bar is fully visible for about
        // 3750 ms before it begins to hide.
        _hideTimer = scheduler().singleShot(_duration, [this] { hideNow(); });
    }

    void hideNow() {
        _hideTimer.cancel();
        // The timer, the action button and hideCurrent() can all ask for this, and a repeated
        // request must not restart the fade. Hiding during the fade in starts from the value
        // reached: at 0.4 it takes 100 of the 250 ms.
        if (_hiding) return;
        _hiding = true;
        _fade.reverse();
    }

    QString text() const { return _text; }

    // The view covers the window but lets the pointer through outside the bar.
    bool hitBar(const QPoint &p) const { return _bar->geometry().contains(p); }

protected:
    void resizeEvent(QResizeEvent *) override { placeBar(); }
    void paintEvent(QPaintEvent *) override {
        const double v = _fade.curved();
        if (v <= 0.0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(v);
        QPainterPath path;
        path.addRoundedRect(QRectF(_bar->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, _background);
        // On the dark theme's black pages the bar's own near-black needs an
        // edge to read as a bar in front of the page.
        if (theme::AppTheme::isDark()) p.strokePath(path, QPen(theme::AppTheme::active().divider.color, 1));
    }

private:
    void placeBar() {
        // Centred and no wider than a desktop reads comfortably, so that it
        // does not lie over the navigation rail of a wide window.
        const int margin = 15;
        // A 1000 px window allows 970, which is cut to 560; a 400 px window gives 370.
        const int w = std::clamp(width() - 2 * margin, 100, MessageBar::kMaxWidth);
        _bar->setFixedWidth(w);
        // The label wraps, so the height depends on the width chosen above. A layout without such
        // a height returns -1, and the size hint is used instead.
        const int h = _bar->layout()->heightForWidth(w) > 0 ? _bar->layout()->heightForWidth(w) : _bar->sizeHint().height();
        const double v = _fade.curved();
        // The bar rises by 12 px as it fades in and comes to rest 10 px above the bottom edge.
        const int y = height() - 10 - h + int((1.0 - v) * 12);
        _bar->setGeometry((width() - w) / 2, y, w, h);
        _bar->setVisible(v > 0.0);
        // The mask limits both painting and pointer input, so it has to follow the bar whenever
        // its geometry changes.
        setMask(QRegion(_bar->geometry()));
        update();
    }

    BarQueue *_queue;
    QString _text;
    QColor _background;
    QWidget *_bar = nullptr;
    Animator _fade;
    TimerHandle _hideTimer;
    int _duration = 4000;
    bool _hiding = false;
};

void BarQueue::enqueue(OverlayHost *h, Pending p) {
    host = h;
    pending.push_back(std::move(p));
    // While a bar is on screen the new one just waits; finished() will pick it up.
    if (!current) showNext();
}

void BarQueue::showNext() {
    if (current || pending.empty() || !host) return;
    Pending p = std::move(pending.front());
    pending.pop_front();
    auto *view = new BarView(this, std::move(p));
    current = view;
    host->insert(view);
    view->start();
}

void BarQueue::finished(BarView *view) {
    // Cleared before showNext(), which does nothing while a bar is current. The view is deleted
    // later because this call comes from its own animator's callback.
    if (current == view) current = nullptr;
    view->deleteLater();
    showNext();
}

void BarQueue::clear() {
    // Deleting the view directly bypasses finished(), so no waiting bar follows.
    pending.clear();
    if (current) delete current.data();
    current = nullptr;
}

BarQueue *queueFor(QWidget *context, bool create) {
    OverlayHost *host = OverlayHost::of(context);
    return host ? BarQueue::of(host, create) : nullptr;
}

} // namespace

void MessageBar::show(QWidget *context, const QString &text, MessageBarOptions options) {
    OverlayHost *host = OverlayHost::of(context);
    if (!host) return;
    BarQueue::of(host, true)->enqueue(host, Pending{text, std::move(options)});
}

void MessageBar::hideCurrent(QWidget *context) {
    // Asking without creating: a window that has shown no bar gets no queue from this call.
    if (auto *q = queueFor(context, false); q && q->current) q->current->hideNow();
}

void MessageBar::clear(QWidget *context) {
    if (auto *q = queueFor(context, false)) q->clear();
}

QString MessageBar::currentText(QWidget *context) {
    auto *q = queueFor(context, false);
    return q && q->current ? q->current->text() : QString();
}

} // namespace lirune::ui
