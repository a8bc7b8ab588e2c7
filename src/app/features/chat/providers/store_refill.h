#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"

namespace lirune {

// When the local store was found damaged and replaced by an empty one, what
// the pages show is fetched from the server again and stored, as at a start:
// the chat list and the newest page of every message list still alive (the
// contact list refills itself). Lists not loaded yet load as usual when they
// are first shown.
class StoreRefill {
public:
    explicit StoreRefill(AppContainer &container);

private:
    Listeners<>::Subscription _replaced;
};

// Built with the chat list, and kept as long as the container.
extern const Provider<StoreRefill> storeRefillProvider;

} // namespace lirune
