#include "core/ui/frame_ticker.h"

#include <algorithm>

namespace lirune::ui {

FrameTicker &FrameTicker::shared() {
    static FrameTicker ticker;
    return ticker;
}

void FrameTicker::Subscription::reset() {
    if (auto *owner = std::exchange(_owner, nullptr)) owner->remove(_id);
}

FrameTicker::Subscription FrameTicker::subscribe(std::function<void()> onFrame) {
    const quint64 id = ++_nextId;
    _slots.push_back({id, std::move(onFrame)});
    // A timer of a scheduler that went away (tests swap schedulers) is not active either.
    if (!_timer.isActive()) _timer = scheduler().periodic(kFrameMs, [this] { tick(); });
    return Subscription(this, id);
}

void FrameTicker::remove(quint64 id) {
    std::erase_if(_slots, [id](const Slot &s) { return s.id == id; });
    if (_slots.empty()) _timer.cancel();
}

void FrameTicker::tick() {
    // Callbacks may subscribe or unsubscribe: run over the ids of this tick.
    std::vector<quint64> ids;
    ids.reserve(_slots.size());
    for (const Slot &s : _slots) ids.push_back(s.id);
    for (quint64 id : ids) {
        auto it = std::find_if(_slots.begin(), _slots.end(), [id](const Slot &s) { return s.id == id; });
        if (it == _slots.end()) continue;
        auto fn = it->fn;
        fn();
    }
}

} // namespace lirune::ui
