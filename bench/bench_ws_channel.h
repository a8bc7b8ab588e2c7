#pragma once

#include "core/services/api/ws_channel.h"

#include <memory>
#include <optional>

namespace lirune::bench {

// A WebSocket channel that opens at once and lets a benchmark deliver frames
// through the slot's text callback (the service's own receiving path).
class BenchChannel final : public WSChannel {
public:
    explicit BenchChannel(Listener *slot) : _slot(slot) {}
    void open(const QString &, Listener listener) override {
        *_slot = std::move(listener);
        if (auto fn = _slot->opened) fn();
    }
    std::optional<QString> sendText(const QString &) override { return std::nullopt; }
    void detach() override { *_slot = Listener{}; }
    QCoro::Task<std::optional<QString>> close() override { co_return std::nullopt; }

private:
    Listener *_slot;
};

} // namespace lirune::bench
