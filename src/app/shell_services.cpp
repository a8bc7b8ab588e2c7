#include "shell_services.h"

#include "core/router/route_stand_in_page.h"
#include "core/ui/navigator.h"

namespace lirune {

void ShellServices::openIncomingCallPage(ui::Navigator &navigator, const IncomingCallInfo &call) {
    // SCAFFOLDING until the call pages exist: a stand-in incoming-call page,
    // pushed unless the incoming-call or call page is on top.
    const ui::RouteSettings *top = navigator.topSettings();
    if (top && (top->name == QLatin1String("/incoming_call") || top->matchedLocation == QLatin1String("/call"))) return;
    auto *page = new router::RouteStandInPage(
        QStringLiteral("incomingCall"),
        {QStringLiteral("callId: %1").arg(call.callId), QStringLiteral("peer: ") + call.peerName,
         call.isVideo ? QStringLiteral("video") : QStringLiteral("voice")});
    (void)navigator.push(page, ui::PageKind::fade,
                         ui::RouteSettings{QStringLiteral("/incoming_call"), QStringLiteral("/incoming_call"),
                                           QStringLiteral("/incoming_call"), QString()});
}

const Provider<ShellServices> shellServicesProvider{"shellServicesProvider",
                                                    [](AppContainer &) { return std::make_shared<ShellServices>(); }};

} // namespace lirune
