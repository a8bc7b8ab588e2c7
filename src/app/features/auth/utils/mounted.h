#pragma once

#include "core/ui/navigator.h"

#include <QWidget>

namespace lirune::auth {

// Whether a view is still part of a page on its navigator's stack: not
// deleted, and its page not popped or replaced. A view outside any
// navigator counts as mounted while it exists.
inline bool isMounted(const QWidget *view) {
    if (!view) return false;
    const ui::Navigator *nav = ui::Navigator::of(view);
    if (!nav) return true;
    const QWidget *page = view;
    while (page && page->parentWidget() != nav) page = page->parentWidget();
    return page && nav->contains(page);
}

} // namespace lirune::auth
