#pragma once

#include "core/async/listeners.h"
#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <QList>

namespace lirune::platform {

enum class ConnectivityKind { none, wifi, ethernet, mobile, vpn, bluetooth, other };

// The network connectivity of the machine: the kinds of connection that are
// up right now, and a report whenever they change.
class Connectivity : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "connectivity";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::Connectivity; }

    using Kinds = QList<ConnectivityKind>;
    virtual QCoro::Task<Kinds> check() = 0;
    [[nodiscard]] Listeners<Kinds>::Subscription onChanged(std::function<void(Kinds)> fn) {
        return _changed.add(std::move(fn));
    }

    static bool isOnline(const Kinds &kinds) {
        for (auto k : kinds)
            if (k != ConnectivityKind::none) return true;
        return false;
    }

protected:
    void reportChanged(const Kinds &kinds) { _changed.notify(kinds); }

private:
    Listeners<Kinds> _changed;
};

} // namespace lirune::platform
