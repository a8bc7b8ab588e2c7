#pragma once

#include <optional>

namespace lirune {

struct Moment;
struct User;

// Whether the signed-in user wrote the moment: its author id equals the
// user's numeric id (as text) or uuid. Nobody owns anything signed out.
bool isOwnMoment(const Moment &moment, const std::optional<User> &user);
// The same against the running application's sign-in state.
bool isOwnMoment(const Moment &moment);

} // namespace lirune
