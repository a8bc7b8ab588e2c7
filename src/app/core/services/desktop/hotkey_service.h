#pragma once

#include "core/platform/hot_keys.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <functional>

namespace lirune {

// The application's six keyboard shortcuts, Ctrl with a key, active while a
// window of the application has the focus:
//
//   "new_chat"   Ctrl+N      onNewChat
//   "search"     Ctrl+K      onSearch
//   "settings"   Ctrl+,      onSettings
//   "next_chat"  Ctrl+Down   onNextChat
//   "prev_chat"  Ctrl+Up     onPrevChat
//   "close_chat" Ctrl+W      onCloseChat
//
// Each press logs "[Hotkey] Triggered: <name>" and runs its callback when one
// is set. The desktop home sets the callbacks while it is shown and clears
// them when it goes, so elsewhere the keys only log.
class HotkeyService {
public:
    static HotkeyService &instance();
    static void resetForTests();

    // Once per process: clears what an earlier run left registered, then
    // registers the six keys in the order above. A key that cannot be
    // registered is logged and skipped.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }

    std::function<void()> onNewChat;
    std::function<void()> onSearch;
    std::function<void()> onSettings;
    std::function<void()> onNextChat;
    std::function<void()> onPrevChat;
    std::function<void()> onCloseChat;

    QStringList registeredNames() const { return _registered.keys(); }
    QSet<QString> failedNames() const { return _failed; }

private:
    HotkeyService() = default;
    using Callback = std::function<void()> HotkeyService::*;
    QCoro::Task<void> _registerHotkey(QString name, platform::HotKey hotKey, Callback callback);

    bool _initialized = false;
    QMap<QString, platform::HotKey> _registered;
    QSet<QString> _failed;
};

} // namespace lirune
