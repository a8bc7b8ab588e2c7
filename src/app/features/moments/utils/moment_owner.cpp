#include "features/moments/utils/moment_owner.h"

#include "core/services/api/auth_service.h"
#include "features/moments/providers/moment.h"

namespace lirune {

bool isOwnMoment(const Moment &moment, const std::optional<User> &user) {
    if (!user || moment.userId.isEmpty()) return false;
    return moment.userId == user->id || moment.userId == user->uuid;
}

bool isOwnMoment(const Moment &moment) {
    AppContainer *c = AppContainer::current();
    if (!c) return false;
    return isOwnMoment(moment, c->read(authServiceProvider)->state().user);
}

} // namespace lirune
