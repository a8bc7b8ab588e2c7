#pragma once

#include "core/platform/platform_plugin.h"

#include <cstring>
#include <vector>

namespace lirune::platform {

// The plug-in registry: filled by the executable (or a test) in order, read
// by App. Header-only on purpose (see platform_plugin.h).
class PlatformRegistry {
public:
    // A later registration of the same kind replaces the earlier one (tests
    // swap in fakes) but keeps its place in the order.
    void registerPlugin(std::shared_ptr<PlatformPlugin> plugin) {
        for (auto &p : _plugins) {
            if (p->kind() == plugin->kind()) {
                p = std::move(plugin);
                return;
            }
        }
        _plugins.push_back(std::move(plugin));
    }

    // The implementation of interface T, or nullptr when the kind is missing
    // or registered as unavailable.
    template <typename T>
    T *get() const {
        for (const auto &p : _plugins) {
            if (std::strcmp(p->interfaceName(), T::kInterface) == 0) return static_cast<T *>(p.get());
        }
        return nullptr;
    }

    const std::vector<std::shared_ptr<PlatformPlugin>> &plugins() const { return _plugins; }
    void clear() { _plugins.clear(); }

    // The registry of this process, owned by App; the executable reaches it
    // through App's entry point and never calls this.
    static PlatformRegistry &instance();

private:
    std::vector<std::shared_ptr<PlatformPlugin>> _plugins;
};

inline PlatformRegistry &registry() { return PlatformRegistry::instance(); }

} // namespace lirune::platform
