/*
 * Stacks overlay widgets as full-size children of one host widget, which of() finds through a
 * property on the host. From back to front come the entries in order of insertion, the topmost
 * entry and the cover. While a page given to coverWith() lives, the entries lie under the host's
 * child that holds it; when the page is destroyed, raiseAll() lifts them again.
 */
#include "core/ui/overlay_host.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace lirune::ui {
namespace {
constexpr const char *kHostProperty = "_lirune_overlay_host";
}

OverlayHost::OverlayHost(QWidget *host) : QObject(host), _host(host) {
    host->setProperty(kHostProperty, QVariant::fromValue<QObject *>(this));
    host->installEventFilter(this);
}

OverlayHost::~OverlayHost() {
    if (_host) _host->setProperty(kHostProperty, QVariant());
}

OverlayHost *OverlayHost::of(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHostProperty);
        if (v.isValid()) return static_cast<OverlayHost *>(v.value<QObject *>());
    }
    return nullptr;
}

void OverlayHost::insert(QWidget *entry) {
    if (!_host || !entry) return;
    _entries.removeAll(nullptr);
    entry->setParent(_host);
    entry->setGeometry(_host->rect());
    _entries.append(entry);
    entry->show();
    if (_pageCover) lowerEntries();
    else {
        entry->raise();
        if (_topmost && _topmost != entry) _topmost->raise();
    }
    if (_cover) _cover->raise();
}

// _topmost is set first so that insert() does not raise the former topmost entry over this one;
// that one stays on as an ordinary entry.
void OverlayHost::insertTopmost(QWidget *entry) {
    _topmost = entry;
    insert(entry);
}

void OverlayHost::raiseAll() {
    _entries.removeAll(nullptr);
    if (_pageCover) lowerEntries();
    else {
        for (const auto &e : _entries) e->raise();
        if (_topmost) _topmost->raise();
    }
    if (_cover) _cover->raise();
}

void OverlayHost::setCover(QWidget *cover) {
    _cover = cover;
    if (!_host || !cover) return;
    cover->setParent(_host);
    cover->setGeometry(_host->rect());
    cover->show();
    cover->raise();
}

void OverlayHost::coverWith(QWidget *page) {
    if (!_host || !page) return;
    // Otherwise the end of an earlier page would lift the entries over the new one.
    QObject::disconnect(_coverGone);
    _pageCover = page;
    _coverGone = QObject::connect(page, &QObject::destroyed, this, [this] {
        _pageCover.clear();
        raiseAll();
    });
    lowerEntries();
}

void OverlayHost::lowerEntries() {
    // The host's child that holds the cover (the page stack) goes above every entry.
    QWidget *stack = _pageCover;
    while (stack && stack->parentWidget() != _host) stack = stack->parentWidget();
    if (!stack) return;
    _entries.removeAll(nullptr);
    // Each call puts its entry directly beneath the stack, so a later one lands above an earlier
    // one and the order is kept: A, then B, gives A, B, stack. The topmost entry therefore goes
    // last.
    for (const auto &e : _entries) {
        if (e != stack) e->stackUnder(stack);
    }
    if (_topmost && _topmost != stack) _topmost->stackUnder(stack);
    if (_cover) _cover->raise();
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _host && event->type() == QEvent::Resize) {
        _entries.removeAll(nullptr);
        for (const auto &e : _entries) e->setGeometry(_host->rect());
        if (_cover) _cover->setGeometry(_host->rect());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lirune::ui
