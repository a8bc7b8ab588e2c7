#pragma once

#include "core/services/call/call_models.h"

#include <optional>

namespace lirune::ui {
class Navigator;
}

namespace lirune {

// Opens the incoming-call page over the navigator's pages.
class CallNavigation {
public:
    static constexpr const char *kIncomingCallRoute = "/incoming_call";
    static constexpr const char *kCallRoute = "/call";

    // Pushes the incoming-call page for `call` unless it, or the call page,
    // is the top route already.
    static void openIncomingCallPage(ui::Navigator &navigator, const CallInfo &call);
    // The name of the top route (the call page is known by its path), or none.
    static std::optional<QString> _topRouteName(const ui::Navigator &navigator);
};

} // namespace lirune
