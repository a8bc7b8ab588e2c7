#pragma once

#include "core/platform/platform_plugin.h"

namespace lirune::platform {

// Keeps the display from sleeping (the screen saver inhibited) while enabled.
class KeepAwake : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "keep_awake";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::KeepAwake; }

    // Idempotent: enabling twice inhibits once; disabling lifts it.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

} // namespace lirune::platform
