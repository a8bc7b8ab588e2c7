/*
 * Builds the single registry on the first instance() call.
 */
#include "core/platform/platform_registry.h"

namespace lirune::platform {

PlatformRegistry &PlatformRegistry::instance() {
    static PlatformRegistry registry;
    return registry;
}

} // namespace lirune::platform
