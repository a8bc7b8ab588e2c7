#pragma once

#include "core/platform/keep_awake.h"

#include <QString>
#include <memory>

namespace lirune::linux_platform {

// Keeps the display awake over org.freedesktop.ScreenSaver: Inhibit while
// enabled, UnInhibit with the cookie it gave. Without a screen saver on the
// bus nothing happens.
class DbusScreenSaver final : public platform::KeepAwake {
public:
    explicit DbusScreenSaver(QString appName);
    ~DbusScreenSaver() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return _enabled; }

private:
    struct State;
    QString _appName;
    bool _enabled = false;
    std::shared_ptr<State> _state; // shared with replies still on their way
};

} // namespace lirune::linux_platform
