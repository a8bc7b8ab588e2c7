#pragma once

#include "core/platform/rtc_engine.h"

namespace lirune::linux_platform {

// Makes call engines from the engine module, which is loaded next to
// libApp.so when the first engine is made. Without the module, each engine
// it makes fails to initialise with the engine's "not initialised" code.
class ModuleRtcEngineFactory final : public platform::RtcEngineFactory {
public:
    std::shared_ptr<platform::RtcEngine> createEngine() override;
};

} // namespace lirune::linux_platform
