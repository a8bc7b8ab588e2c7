/*
 * Reduces the navigator's top route to one name and pushes a new incoming-call page only if that
 * name is neither call route.
 */
#include "features/call/call_navigation.h"

#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "features/call/pages/incoming_call_page.h"

namespace lirune {

std::optional<QString> CallNavigation::_topRouteName(const ui::Navigator &navigator) {
    const ui::RouteSettings *top = navigator.topSettings();
    if (!top) return std::nullopt;
    // The path is tested before the name, so the call page is recognised even with an empty name.
    if (top->matchedLocation == QLatin1String(kCallRoute)) return QString::fromLatin1(kCallRoute);
    if (top->name.isEmpty()) return std::nullopt;
    return top->name;
}

void CallNavigation::openIncomingCallPage(ui::Navigator &navigator, const CallInfo &call) {
    const auto top = _topRouteName(navigator);
    // Only the top route counts; no top name at all also lets the push go ahead.
    if (top && (*top == QLatin1String(kIncomingCallRoute) || *top == QLatin1String(kCallRoute))) return;
    const QString route = QString::fromLatin1(kIncomingCallRoute);
    auto *page = new IncomingCallPage(call);
    (void)navigator.push(page, ui::PageKind::fade, ui::RouteSettings{route, route, route, route});
    // Answer and decline stay within reach: the page lies above open sheets,
    // dialogs and menus until it goes.
    if (auto *overlay = ui::OverlayHost::of(&navigator)) overlay->coverWith(page);
}

} // namespace lirune
