#include "features/moments/providers/moment_provider.h"

#include "core/services/api/api_client.h"
#include "core/services/session/session_scoped.h"

namespace lirune {

const Provider<MomentNotifier> momentProvider{"momentProvider", [](AppContainer &c) {
                                                  return makeQObject<MomentNotifier>(c.read(apiClientProvider), c);
                                              }};
// A feed never built is in its initial state already; building one here
// would start its push handlers during the teardown.
const session::EndOfSession momentsEnd{session::EndStep::moments, [](AppContainer &c) {
                                           if (auto moments = c.peek(momentProvider)) moments->reset();
                                       }};


MomentById::MomentById(std::shared_ptr<MomentNotifier> notifier, QString momentId)
    : _notifier(std::move(notifier)), _id(std::move(momentId)) {
    _present = _notifier->state().find(_id) != nullptr;
    connect(_notifier.get(), &MomentNotifier::momentChanged, this, [this](const QString &id) {
        if (id != _id) return;
        _present = true;
        Q_EMIT changed();
    });
    // A moment that left the feed is a change too (the value becomes none).
    connect(_notifier.get(), &MomentNotifier::structureChanged, this, [this] {
        if (!_present || _notifier->state().find(_id)) return;
        _present = false;
        Q_EMIT changed();
    });
}

std::optional<Moment> MomentById::value() const {
    if (const Moment *m = _notifier->state().find(_id)) return *m;
    return std::nullopt;
}

const Family<MomentById, QString> momentByIdProvider{
    "momentByIdProvider",
    [](AppContainer &c, const QString &id) { return makeQObject<MomentById>(c.read(momentProvider), id); },
    KeepAlive::none()};

MomentsStructure::MomentsStructure(std::shared_ptr<MomentNotifier> notifier) : _notifier(std::move(notifier)) {
    connect(_notifier.get(), &MomentNotifier::structureChanged, this, &MomentsStructure::changed);
}

const Provider<MomentsStructure> momentsStructureProvider{
    "momentsStructureProvider", [](AppContainer &c) { return makeQObject<MomentsStructure>(c.read(momentProvider)); }};

} // namespace lirune
