#pragma once

#include "core/platform/hot_keys.h"

#include <QHash>
#include <QObject>
#include <QPair>

namespace lirune::linux_platform {

// Hot keys for the application's own windows: an application-wide event
// filter sees each key press before the focused view (a text field too) and
// runs the hot key registered for it. Keys pressed in other programs never
// reach it.
class WindowHotKeys final : public QObject, public platform::HotKeys {
public:
    WindowHotKeys();
    ~WindowHotKeys() override;

    QCoro::Task<platform::HotKeyResult> registerHotKey(platform::HotKey hotKey, std::function<void()> keyDown) override;
    QCoro::Task<void> unregisterAll() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Combo = QPair<int, int>; // key, modifiers
    void updateFilter();
    QHash<Combo, std::function<void()>> _keys;
    bool _filtering = false;
};

} // namespace lirune::linux_platform
