#include "features/moments/providers/moment_provider.h"

#include "core/services/api/api_client.h"

namespace lirune {

const Provider<MomentNotifier> momentProvider{
    "momentProvider", [](AppContainer &c) { return makeQObject<MomentNotifier>(c.read(apiClientProvider)); }};

void MomentNotifier::reset() {
    _page = 1;
    _state = MomentState{};
    Q_EMIT stateChanged();
}

} // namespace lirune
