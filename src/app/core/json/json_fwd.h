#pragma once

// Forward declaration of the project's JSON type, for headers that only name
// it (parameters and return values); the full library stays in json.h.
#include <nlohmann/json_fwd.hpp>

namespace lirune {

using Json = nlohmann::ordered_json;

} // namespace lirune
