#pragma once

#include "core/platform/platform_plugin.h"

class QWidget;

namespace lirune::platform {

// Live views of the local camera for the call views.
class CameraPreview : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "camera_preview";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::RtcWrapper; }

    // A widget showing the default camera while it lives (the caller owns
    // it), or nullptr when the system has no camera.
    virtual QWidget *createPreview() = 0;
};

} // namespace lirune::platform
