#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver {
namespace {

// Calls are signalled elsewhere; ending one that this server never started is accepted.
HttpResponse endCall(RequestContext &ctx) {
    ctx.optStr("call_id");
    ctx.optStr("reason");
    ctx.optInt("duration");
    return okResponse();
}

} // namespace

void registerCallEndpoints(Router &r) { r.post(QStringLiteral("/call/end"), endCall); }

} // namespace lirune::testserver
