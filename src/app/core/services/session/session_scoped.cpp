/*
 * Collects drops registered by static objects and runs them later: endSession by ascending step,
 * changeAccount in order of registration.
 */
#include "core/services/session/session_scoped.h"

#include "core/di/app_container.h"

#include <map>
#include <vector>

namespace lirune::session {
namespace {

// Function-local, so a registration from another source file's static initialisation finds the map
// already constructed.
std::multimap<EndStep, Drop> &endSteps() {
    static std::multimap<EndStep, Drop> steps;
    return steps;
}

std::vector<Drop> &accountDrops() {
    static std::vector<Drop> drops;
    return drops;
}

} // namespace

EndOfSession::EndOfSession(EndStep step, Drop drop) { endSteps().emplace(step, std::move(drop)); }

AccountChange::AccountChange(Drop drop) { accountDrops().push_back(std::move(drop)); }

void endSession(AppContainer &container) {
    for (const auto &[step, drop] : endSteps()) drop(container);
}

void changeAccount(AppContainer &container) {
    for (const Drop &drop : accountDrops()) drop(container);
}

} // namespace lirune::session
