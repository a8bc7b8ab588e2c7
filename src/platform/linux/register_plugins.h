#pragma once

namespace lirune::platform {
class PlatformRegistry;
}

namespace lirune::linux_platform {

// Registers the Linux plug-ins with the registry, in the shell's fixed order.
void registerGeneratedPlugins(platform::PlatformRegistry &registry);

} // namespace lirune::linux_platform
