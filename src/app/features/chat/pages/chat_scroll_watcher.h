#pragma once

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/scheduler.h"

#include <QCoroTask>
#include <functional>

namespace lirune {

class MessageListView;

// What the conversation screen does on every scroll of its message list:
// the jump-to-newest button shows while the list is more than 200 px from
// its newest end, the composer loses focus 300 ms after scrolling while it
// has it, and within 500 px of the oldest end one older page is loaded at a
// time (scroll events during that load start none).
class ChatScrollWatcher {
public:
    static constexpr qint64 kJumpButtonAbove = 200;
    static constexpr qint64 kLoadMoreWithin = 500;
    static constexpr qint64 kUnfocusMs = 300;

    struct Composer {
        std::function<bool()> hasFocus;
        std::function<void()> unfocus;
    };

    ChatScrollWatcher(MessageListView &list, std::function<QCoro::Task<void>()> loadMore, Composer composer);

    // The list's scroll handler (_onScroll).
    void onScroll();
    bool showScrollToBottom() const { return _showScrollToBottom; }
    bool isLoadingMore() const { return _isLoadingMore; }
    [[nodiscard]] Listeners<bool>::Subscription onShowScrollToBottomChanged(std::function<void(bool)> fn) {
        return _showChanged.add(std::move(fn));
    }

private:
    QCoro::Task<void> _loadMoreMessages();

    MessageListView &_list;
    std::function<QCoro::Task<void>()> _loadMore;
    Composer _composer;
    bool _showScrollToBottom = false;
    bool _isLoadingMore = false;
    TimerHandle _scrollUnfocusTimer;
    Listeners<bool> _showChanged;
    Lifetime _lifetime;
};

} // namespace lirune
