#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace lirune::ui {

// The layer above every page of a window: toasts, message bars, dialogs,
// bottom sheets and other floating views are children of the host widget,
// kept above the pages and resized with it. An entry that does not take the
// pointer sets Qt::WA_TransparentForMouseEvents itself.
//
// The root view installs one host on itself; any widget inside finds it with
// OverlayHost::of(widget).
class OverlayHost final : public QObject {
public:
    explicit OverlayHost(QWidget *host);
    ~OverlayHost() override;

    // The host of the window that holds `context`, or nullptr.
    static OverlayHost *of(const QWidget *context);

    QWidget *widget() const { return _host; }
    // Puts `entry` on top of the layer, covering the whole host.
    void insert(QWidget *entry);
    // Puts `entry` above every entry, now and after later inserts.
    void insertTopmost(QWidget *entry);
    // Keeps the stacking order after pages changed below the layer.
    void raiseAll();
    // Lays `page`, a full-window page of the host's page stack, above the
    // whole layer while it lives: every entry, and any inserted meanwhile,
    // lies below the page stack until `page` is destroyed.
    void coverWith(QWidget *page);
    bool isCovered() const { return !_pageCover.isNull(); }
    // Puts `cover` above everything, the topmost entry and a covering page
    // included, until it is removed or another cover (or none) is set.
    void setCover(QWidget *cover);
    QWidget *cover() const { return _cover; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lowerEntries();
    QPointer<QWidget> _host;
    QPointer<QWidget> _pageCover;
    QMetaObject::Connection _coverGone;
    QList<QPointer<QWidget>> _entries;
    QPointer<QWidget> _topmost;
    QPointer<QWidget> _cover;
};

} // namespace lirune::ui
