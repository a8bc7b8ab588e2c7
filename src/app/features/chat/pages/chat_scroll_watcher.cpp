/*
 * Turns each scroll event into up to three independent reactions to the list's position, sharing a
 * flag that keeps page loads from overlapping.
 */
#include "features/chat/pages/chat_scroll_watcher.h"

#include "features/chat/widgets/message_list/message_list_view.h"

namespace lirune {

ChatScrollWatcher::ChatScrollWatcher(MessageListView &list, std::function<QCoro::Task<void>()> loadMore,
                                     Composer composer)
    : _list(list), _loadMore(std::move(loadMore)), _composer(std::move(composer)) {}

void ChatScrollWatcher::onScroll() {
    // Offset 200 keeps the button hidden and 201 shows it; listeners hear only the flips.
    const bool show = _list.offset() > kJumpButtonAbove;
    if (show != _showScrollToBottom) {
        _showScrollToBottom = show;
        _showChanged.notify(show);
    }
    if (_composer.hasFocus && _composer.hasFocus()) {
        auto alive = _lifetime.guard();
        _scrollUnfocusTimer = scheduler().singleShot(kUnfocusMs, [this, alive] {
            if (!alive) return;
            if (_composer.hasFocus && _composer.hasFocus() && _composer.unfocus) _composer.unfocus();
        });
    }
    // With a maxOffset of 2000, offset 1501 leaves 499 and loads, while 1500 leaves exactly 500
    // and does not.
    if (_list.isAttached() && !_isLoadingMore && _list.maxOffset() - _list.offset() < kLoadMoreWithin)
        _loadMoreMessages();
}

QCoro::Task<void> ChatScrollWatcher::_loadMoreMessages() {
    if (_isLoadingMore || !_loadMore) co_return;
    _isLoadingMore = true;
    auto alive = _lifetime.guard();
    auto loading = _loadMore();
    co_await std::move(loading);
    // The watcher can be destroyed during the load, so this check comes before the flag is
    // touched.
    if (!alive) co_return;
    _isLoadingMore = false;
}

} // namespace lirune
