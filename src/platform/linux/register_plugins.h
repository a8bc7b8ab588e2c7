#pragma once

class QWidget;

namespace lirune::platform {
class PlatformRegistry;
}

namespace lirune::linux_platform {

// Registers the Linux plug-ins with the registry, in the shell's fixed order.
// `window` is the application's main window; without one, window control
// registers as unavailable.
void registerGeneratedPlugins(platform::PlatformRegistry &registry, QWidget *window = nullptr);

} // namespace lirune::linux_platform
