#pragma once

#include "core/async/listeners.h"
#include "core/platform/platform_plugin.h"

namespace lirune::platform {

enum class LifecycleState { resumed, inactive, paused, detached };

// The application's lifecycle as the window system reports it: resumed while
// a window is active, paused while the application is hidden.
class AppLifecycle : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "app_lifecycle";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::AppLifecycle; }

    virtual LifecycleState current() const = 0;
    [[nodiscard]] Listeners<LifecycleState>::Subscription onChanged(std::function<void(LifecycleState)> fn) {
        return _changed.add(std::move(fn));
    }

protected:
    void reportChanged(LifecycleState s) { _changed.notify(s); }

private:
    Listeners<LifecycleState> _changed;
};

} // namespace lirune::platform
